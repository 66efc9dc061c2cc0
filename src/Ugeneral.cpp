#include "Ugeneral.h"

#include "form.h"
#include "totals.h"
#include "ui_Ugeneral.h"
#include "user_locale.h"

#include <QShowEvent>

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

bool TGeneralForm::event(QEvent *event)
{
    if (m_framePending && (event->type() == QEvent::Move || event->type() == QEvent::Resize)
        && frameGeometry().size() != size()) {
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
    m_lastLoad = LoadResult::NoFile;
    if (currency == 0 || currency == 1)
        m_lastLoad = LoadDenominationFile(currency, list);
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
