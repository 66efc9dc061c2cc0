#include "Ugeneral.h"

#include "Uabout.h"
#include "form.h"
#include "input_box.h"
#include "totals.h"
#include "ui_Ugeneral.h"
#include "user_locale.h"

#include <QCloseEvent>
#include <QScopeGuard>
#include <QShowEvent>

#include <optional>

TGeneralForm *GeneralForm = nullptr;

namespace {
// The window's size with its frame, as the form description gives it.
constexpr QSize kOuterSize(282, 394);
} // namespace

TGeneralForm::TGeneralForm(QWidget *parent)
    : QWidget(parent)
    , m_ui(std::make_unique<Ui::TGeneralForm>())
{
    // The font first, so that the controls are made with it and the default font is never
    // loaded: finding a font is most of the cost of building the window.
    setFont(formFont(QStringLiteral("MS Sans Serif"), 11));
    m_ui->setupUi(this);
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint
        | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    m_ui->ListMoney->setKeyColumnWidth(150);
    // The description's one line "=": an entry whose key and value are both empty.
    m_ui->ListMoney->strings().insertRow(QString(), QString(), true);

    connect(
        m_ui->Money, &RadioGroup::itemClicked, this, guarded([this] { MoneyClick(m_ui->Money); }));
    connect(m_ui->Calculate, &QToolButton::clicked, this,
        guarded([this] { CalculateClick(m_ui->Calculate); }));
    m_ui->ListMoney->setOnKeyPress(
        guarded([this](QObject *sender, QChar &key) { ListMoneyKeyPress(sender, key); }));
    connect(m_ui->Add, &QToolButton::clicked, this, guarded([this] { AddClick(m_ui->Add); }));
    connect(
        m_ui->Delete, &QToolButton::clicked, this, guarded([this] { DeleteClick(m_ui->Delete); }));
    connect(m_ui->About, &QToolButton::clicked, this, guarded([this] { AboutClick(m_ui->About); }));
}

TGeneralForm::~TGeneralForm() = default;

void TGeneralForm::showEvent(QShowEvent *event)
{
    if (!event->spontaneous() && !m_shown) {
        m_shown = true;
        guarded([this] { FormShow(this); })();
        fitOuterSize();
        centreOnScreen(this);
        m_ui->ListMoney->setFocus(Qt::OtherFocusReason);
    }
    QWidget::showEvent(event);
}

void TGeneralForm::closeEvent(QCloseEvent *event)
{
    CloseAction action = CloseAction::Hide;
    guarded([&] { FormClose(this, action); })();
    if (action == CloseAction::None)
        event->ignore();
    else
        event->accept();
}

bool TGeneralForm::event(QEvent *event)
{
    // The window manager tells the frame's extents after it has mapped the window, often only
    // by the time it activates it.
    const bool mayKnowFrame = event->type() == QEvent::Move || event->type() == QEvent::Resize
        || event->type() == QEvent::WindowActivate || event->type() == QEvent::ActivationChange;
    if (m_framePending && mayKnowFrame && frameGeometry().size() != size()) {
        m_framePending = false;
        fitOuterSize();
        centreOnScreen(this);
    }
    return QWidget::event(event);
}

void TGeneralForm::fitOuterSize()
{
    const QSize frame = frameGeometry().size() - size();
    m_framePending = frame.isNull();
    resize(kOuterSize - frame);
}

void TGeneralForm::MoneyClick(QObject *)
{
    ValueList &list = m_ui->ListMoney->strings();
    list.clear();
    m_ui->ListMoney->setTitleCaptions({QStringLiteral("Номинал"), QStringLiteral("Кол-во,шт")});
    const int currency = m_ui->Money->itemIndex();
    m_known.clear();
    m_lastLoad = LoadResult::NoCurrency;
    if (currency == 0 || currency == 1)
        m_lastLoad = LoadDenominationFile(currency, list, &m_known);
}

void TGeneralForm::CalculateClick(QObject *)
{
    const QChar separator = decimalSeparator();
    m_ui->eCalculate->setText(
        FormatTotal(CalculateTotal(m_ui->ListMoney->strings(), separator), separator));
}

void TGeneralForm::FormShow(QObject *sender)
{
    MoneyClick(sender);
}

void TGeneralForm::ListMoneyKeyPress(QObject *, QChar &key)
{
    const bool digit = key >= QLatin1Char('0') && key <= QLatin1Char('9');
    if (!digit && key != QChar(8))
        key = QChar(0);
}

void TGeneralForm::AddClick(QObject *)
{
    const std::optional<QString> text
        = InputBox::getText(this, QStringLiteral("Ввод нового номинала"),
            QStringLiteral("Введите значение номинала (допускается цифры и запятая)"),
            QStringLiteral("0"));
    // A cancelled box and an empty text add nothing: neither a row nor a line in the file.
    if (!text || text->isEmpty())
        return;
    m_ui->ListMoney->insertRow(*text, QStringLiteral("0"), true);
    const int currency = m_ui->Money->itemIndex();
    if (currency == 0 || currency == 1)
        AppendDenomination(currency, *text, &m_known);
}

void TGeneralForm::DeleteClick(QObject *)
{
    ValueListEditor *grid = m_ui->ListMoney;
    // The blank row of an empty list is never deleted, nor a sole entry without a denomination.
    if (grid->rowCount() != 2 || !grid->cell(0, 1).isEmpty())
        grid->deleteRow(grid->currentRow());
}

void TGeneralForm::AboutClick(QObject *)
{
    AboutForm = new TAboutForm(this);
    // Destroyed however the modal display ends; AboutForm turns null with it, so a window that
    // its owner took along is not destroyed twice.
    const auto destroy = qScopeGuard([] { delete AboutForm.data(); });
    execModal(AboutForm);
}

void TGeneralForm::FormClose(QObject *, CloseAction &)
{
    const int currency = m_ui->Money->itemIndex();
    if (currency != 0 && currency != 1)
        return;
    // The list is not the file's content when the file could not be read, or when the window
    // closes before it was ever shown and loaded: writing it would throw the denominations away.
    if (m_lastLoad == LoadResult::Unreadable || m_lastLoad == LoadResult::NotLoaded)
        return;
    SaveDenominationFile(currency, m_ui->ListMoney->strings(), &m_known);
}
