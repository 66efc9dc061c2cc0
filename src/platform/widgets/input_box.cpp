#include "input_box.h"

#include "cp1251.h"
#include "form.h"
#include "list_format.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QVBoxLayout>
#include <QValidator>

namespace {

QString tooLong()
{
    return QStringLiteral("Номинал может содержать не более %1 знаков").arg(InputBox::maxLength);
}

// Each refusal names its reason, which the box shows.
class DenominationValidator : public QValidator
{
public:
    using QValidator::QValidator;

    State validate(QString &input, int & /*pos*/) const override
    {
        m_refusal = refusal(input);
        return m_refusal.isEmpty() ? Acceptable : Invalid;
    }

    // Why the text last validated was refused.
    QString lastRefusal() const { return m_refusal; }

    static QString refusal(const QString &input)
    {
        // A line edit takes line breaks and other control characters from the clipboard. The box
        // holds one line, and a stored Ctrl-Z would end the file for every later read.
        for (QChar c : input) {
            if (c.unicode() < 0x20 || c.unicode() == 0x7F)
                return QStringLiteral("Только одна строка, без управляющих знаков");
        }
        // The file would receive "?" instead.
        if (!fitsAnsi(input))
            return QStringLiteral("Такой знак нельзя сохранить в файле списка");
        // The list and the file's next load would end the denomination there.
        if (input.contains(QLatin1Char(kSplit)))
            return QStringLiteral("Знак «=» не может быть частью номинала");
        if (input.size() > InputBox::maxLength)
            return tooLong();
        return QString();
    }

private:
    mutable QString m_refusal;
};

} // namespace

InputBox::InputBox(
    const QString &caption, const QString &prompt, const QString &defaultText, QWidget *parent)
    : QDialog(parent)
    , m_prompt(new QLabel(this))
    , m_edit(new QLineEdit(this))
    , m_reason(new QLabel(this))
    , m_ok(new QPushButton(QStringLiteral("OK"), this))
    , m_cancel(new QPushButton(QStringLiteral("Отмена"), this))
{
    setWindowTitle(caption);

    // The prompt is the caller's text, shown as it is: never as markup, and with no buddy, whose
    // shortcut would swallow an "&".
    m_prompt->setTextFormat(Qt::PlainText);
    m_prompt->setText(prompt);

    // No length limit of the line edit itself: it would cut a long paste instead of refusing it.
    auto *validator = new DenominationValidator(m_edit);
    m_edit->setValidator(validator);
    m_edit->setAccessibleName(prompt);
    m_edit->setText(defaultText);
    m_edit->selectAll();
    m_edit->setMinimumWidth(fontMetrics().averageCharWidth() * 40);
    m_edit->installEventFilter(this);
    connect(m_edit, &QLineEdit::inputRejected, this, [this, validator] {
        // The line edit's own refusals come without a validation: only a length can cause them.
        const QString reason = validator->lastRefusal();
        showReason(reason.isEmpty() ? tooLong() : reason);
    });

    // Room for the reason from the start, so that the box keeps its size when one appears.
    m_reason->setTextFormat(Qt::PlainText);
    m_reason->setMinimumHeight(m_reason->fontMetrics().height());

    m_ok->setDefault(true);
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_prompt);
    layout->addWidget(m_edit);
    layout->addWidget(m_reason);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    m_edit->setFocus();
}

bool InputBox::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_edit || event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    // Every key takes the last reason away; a key that is refused in turn brings its own.
    showReason(QString());
    // The line edit drops some characters without a word before any validation: one outside the
    // basic plane comes as a pair of surrogates, which it does not take for printable.
    const QString typed = static_cast<QKeyEvent *>(event)->text();
    if (!typed.isEmpty() && typed.front().unicode() >= 0x20 && typed.front().unicode() != 0x7F) {
        const QString reason = DenominationValidator::refusal(typed);
        if (!reason.isEmpty()) {
            showReason(reason);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void InputBox::showReason(const QString &reason)
{
    if (!reason.isEmpty())
        beep();
    if (m_reason->text() == reason)
        return;
    m_reason->setText(reason);
    // Read out by a screen reader as the edit line's description, without a hover.
    m_edit->setAccessibleDescription(reason);
}

QString InputBox::text() const
{
    return m_edit->text();
}

std::optional<QString> InputBox::getText(
    QWidget *parent, const QString &caption, const QString &prompt, const QString &defaultText)
{
    // The parent may be destroyed while the box runs its own event loop, taking the box with it.
    QPointer<InputBox> box = new InputBox(caption, prompt, defaultText, parent);
    const auto cleanup = qScopeGuard([&box] { delete box; });
    const int result = execModal(box);
    if (!box || result != QDialog::Accepted)
        return std::nullopt;
    return box->text();
}
