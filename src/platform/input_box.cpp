#include "input_box.h"

#include "form.h"
#include "user_locale.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QVBoxLayout>
#include <QValidator>

namespace {

// A line edit takes line breaks and other control characters from the clipboard. The box holds
// one line, and a stored Ctrl-Z would end the file for every later read, hiding the lines after
// it; so such a paste is refused whole. A character that the file's code page cannot hold would
// reach the file as "?": it is refused as well, typed or pasted, so that what the list shows is
// what the file holds.
class OneLineValidator : public QValidator
{
public:
    using QValidator::QValidator;

    State validate(QString &input, int & /*pos*/) const override
    {
        for (QChar c : input) {
            if (c.unicode() < 0x20 || c.unicode() == 0x7F)
                return Invalid;
        }
        return fitsAnsi(input) ? Acceptable : Invalid;
    }
};

} // namespace

InputBox::InputBox(
    const QString &caption, const QString &prompt, const QString &defaultText, QWidget *parent)
    : QDialog(parent)
    , m_prompt(new QLabel(this))
    , m_edit(new QLineEdit(this))
    , m_ok(new QPushButton(QStringLiteral("OK"), this))
    , m_cancel(new QPushButton(QStringLiteral("Отмена"), this))
{
    setWindowTitle(caption);

    // The prompt is the caller's text, shown as it is: never as markup, and with no buddy, whose
    // shortcut would swallow an "&".
    m_prompt->setTextFormat(Qt::PlainText);
    m_prompt->setText(prompt);

    m_edit->setMaxLength(maxLength);
    m_edit->setValidator(new OneLineValidator(m_edit));
    m_edit->setText(defaultText);
    m_edit->selectAll();
    m_edit->setMinimumWidth(fontMetrics().averageCharWidth() * 40);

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
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    m_edit->setFocus();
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
