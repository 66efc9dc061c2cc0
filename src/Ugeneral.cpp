#include "Ugeneral.h"

#include "Uabout.h"
#include "busy_while_list_held.h"
#include "count_sheet.h"
#include "file_messages.h"
#include "form.h"
#include "guarded_handler.h"
#include "input_box.h"
#include "message.h"
#include "message_box.h"
#include "outdated_mark.h"
#include "print_dialog.h"
#include "printed_file.h"
#include "totals.h"
#include "ui_Ugeneral.h"
#include "user_locale.h"

#include <QAbstractItemModel>
#include <QAbstractScrollArea>
#include <QAction>
#include <QClipboard>
#include <QCloseEvent>
#include <QDateTime>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMimeData>
#include <QPrintDialog>
#include <QPrinter>
#include <QScopeGuard>
#include <QShowEvent>
#include <QTextDocument>
#include <QToolButton>

#include <optional>

namespace {
// The window's size with its frame, as the form description gives it.
constexpr QSize kOuterSize(282, 394);

const QString kOutdatedTotal = QStringLiteral("Итог устарел: нажмите «Калькуляция»");
const QString kOutdatedMarker = QStringLiteral("устарел");
// Each message of what a file operation did, one box after another.
void tell(const QStringList &messages)
{
    for (const QString &message : messages)
        showMessage(message);
}

void tell(const FileOutcome &outcome)
{
    tell(fileMessages(outcome));
}

} // namespace

TGeneralForm::TGeneralForm(QWidget *parent)
    : QWidget(parent)
    , m_ui(std::make_unique<Ui::TGeneralForm>())
{
    // The font first, so that the controls are made with it and the default font is never
    // loaded: finding a font is most of the cost of building the window.
    setFont(formFont(QStringLiteral("MS Sans Serif"), 11));
    m_ui->setupUi(this);
    m_outdatedMark
        = std::make_unique<OutdatedMark>(m_ui->eCalculate, kOutdatedMarker, kOutdatedTotal);
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint
        | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    m_ui->ListMoney->setKeyColumnWidth(150);
    // The list starts with one line "=": an entry whose key and value are both empty.
    m_ui->ListMoney->insertRow(QString(), QString());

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

    addButtonShortcut(m_ui->Calculate,
        {QKeySequence(Qt::Key_F9), QKeySequence(Qt::CTRL | Qt::Key_Return),
            QKeySequence(Qt::CTRL | Qt::Key_Enter)},
        QStringLiteral("F9 или Ctrl+Enter"), &TGeneralForm::CalculateClick);
    addButtonShortcut(m_ui->Add, {QKeySequence(Qt::CTRL | Qt::Key_N)}, QStringLiteral("Ctrl+N"),
        &TGeneralForm::AddClick);
    // Not Delete or Ctrl+Delete: the grid's own keys never delete a row.
    addButtonShortcut(m_ui->Delete, {QKeySequence(Qt::CTRL | Qt::Key_D)}, QStringLiteral("Ctrl+D"),
        &TGeneralForm::DeleteClick);
    addButtonShortcut(
        m_ui->About, {QKeySequence(Qt::Key_F1)}, QStringLiteral("F1"), &TGeneralForm::AboutClick);

    m_copySheet = new QAction(QStringLiteral("Копировать опись"), this);
    m_copySheet->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C));
    connect(
        m_copySheet, &QAction::triggered, this, guarded([this] { CopySheetClick(m_copySheet); }));
    m_printSheet = new QAction(QStringLiteral("Печать описи..."), this);
    m_printSheet->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    connect(m_printSheet, &QAction::triggered, this,
        guarded([this] { PrintSheetClick(m_printSheet); }));
    // Window actions: their shortcuts work wherever the focus is in the window, the count editor
    // included, which sees only the characters that are typed.
    addActions({m_copySheet, m_printSheet});
    m_sheetMenu = new QMenu(this);
    m_sheetMenu->setAccessibleName(QStringLiteral("Опись наличных"));
    m_sheetMenu->addActions({m_copySheet, m_printSheet});
    for (QWidget *control :
        {static_cast<QWidget *>(m_ui->ListMoney), static_cast<QWidget *>(m_ui->eCalculate)}) {
        control->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(control, &QWidget::customContextMenuRequested, this,
            [this, control](const QPoint &position) { showSheetMenu(control, position); });
    }

    // Every change of the rows, typed or made by a handler, may change the total.
    const QAbstractItemModel *rows = m_ui->ListMoney->model();
    connect(rows, &QAbstractItemModel::dataChanged, this, &TGeneralForm::outdateTotal);
    connect(rows, &QAbstractItemModel::rowsInserted, this, &TGeneralForm::outdateTotal);
    connect(rows, &QAbstractItemModel::rowsRemoved, this, &TGeneralForm::outdateTotal);
    connect(rows, &QAbstractItemModel::modelReset, this, &TGeneralForm::outdateTotal);
}

TGeneralForm::~TGeneralForm() = default;

void TGeneralForm::showEvent(QShowEvent *event)
{
    if (!event->spontaneous() && !m_shown) {
        m_shown = true;
        runGuarded([this] { FormShow(this); });
        fitOuterSize();
        centreOnScreen(this);
        m_ui->ListMoney->setFocus(Qt::OtherFocusReason);
    }
    QWidget::showEvent(event);
}

void TGeneralForm::closeEvent(QCloseEvent *event)
{
    CloseAction action = CloseAction::Hide;
    runGuarded([&] { FormClose(this, action); });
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
    // A Wayland compositor tells a client no frame extents, and a title bar that Qt draws itself
    // lies outside the client area: there the form's size is the client size, from the start.
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) {
        m_framePending = false;
        resize(kOuterSize);
        return;
    }
    const QSize frame = frameGeometry().size() - size();
    m_framePending = frame.isNull();
    resize(kOuterSize - frame);
}

void TGeneralForm::addButtonShortcut(QToolButton *button, const QList<QKeySequence> &keys,
    const QString &keyNames, void (TGeneralForm::*handler)(QObject *))
{
    auto *action = new QAction(button->accessibleName(), this);
    action->setShortcuts(keys);
    connect(action, &QAction::triggered, this,
        guarded([this, button, handler] { (this->*handler)(button); }));
    addAction(action);
    const QString hint
        = button->accessibleName() + QStringLiteral(" (") + keyNames + QLatin1Char(')');
    button->setToolTip(hint);
    button->setAccessibleDescription(hint);
}

CountSheet TGeneralForm::countSheet() const
{
    const Currency *currency = currencyAt(m_ui->Money->itemIndex());
    const QString name = currency ? QString::fromUtf8(currency->name) : QString();
    const QLocale locale = QLocale::system();
    return buildCountSheet(m_ui->ListMoney->strings(), name,
        locale.toString(QDateTime::currentDateTime(), QLocale::ShortFormat), decimalSeparator());
}

void TGeneralForm::showSheetMenu(QWidget *control, const QPoint &position)
{
    // A scroll area tells the position in its viewport.
    auto *grid = qobject_cast<QAbstractScrollArea *>(control);
    m_sheetMenu->popup((grid ? grid->viewport() : control)->mapToGlobal(position));
}

void TGeneralForm::outdateTotal()
{
    if (m_totalShown && !m_outdatedMark->shown())
        m_outdatedMark->show(true);
}

void TGeneralForm::MoneyClick(QObject *)
{
    // Also when neither list has a row to change: the total was of the other currency.
    outdateTotal();
    ValueListEditor *grid = m_ui->ListMoney;
    // Empty on screen first: a load that stops at the repair may take a while.
    grid->resetRows([](ValueList &list) { list.clear(); });
    grid->setTitleCaptions({QStringLiteral("Номинал"), QStringLiteral("Кол-во,шт")});
    const int currency = m_ui->Money->itemIndex();
    m_known.clear();
    m_lastLoad = FileResult::NoCurrency;
    if (currencyAt(currency)) {
        FileOutcome loaded;
        grid->resetRows(
            [&](ValueList &list) { loaded = LoadDenominationFile(currency, list, &m_known); });
        m_lastLoad = loaded.result;
        tell(loaded);
    }
}

void TGeneralForm::CalculateClick(QObject *)
{
    const QChar separator = decimalSeparator();
    m_ui->eCalculate->setText(
        FormatTotal(calculateTotal(m_ui->ListMoney->strings(), separator), separator));
    // Reached only when every row converted: a failure keeps the old total and its mark.
    m_totalShown = true;
    m_outdatedMark->show(false);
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
    m_ui->ListMoney->insertRow(*text, QStringLiteral("0"));
    const int currency = m_ui->Money->itemIndex();
    if (currencyAt(currency)) {
        FileOutcome added;
        {
            const BusyWhileListHeld busy;
            added = AppendDenomination(currency, *text, &m_known);
        }
        tell(added);
    }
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
    if (!currencyAt(currency))
        return;
    // The list is not the file's content when the file could not be read, or when the window
    // closes before it was ever shown and loaded: writing it would throw the denominations away.
    if (!m_lastLoad || *m_lastLoad == FileResult::Unreadable || *m_lastLoad == FileResult::CutShort)
        return;
    const auto save = [this, currency] {
        const BusyWhileListHeld busy;
        return SaveDenominationFile(currency, m_ui->ListMoney->strings(), &m_known);
    };
    // Closed on a signal or by the session, the messages are told and the window goes.
    if (!closeAskedByUser()) {
        tell(save());
        return;
    }
    // The user may free a file that another program holds and try again, rather than lose what
    // this session changed in the list. The box names the last thing the save had to say.
    for (;;) {
        const FileOutcome saved = save();
        const QStringList messages = fileMessages(saved);
        // A save that succeeded after putting a torn file right has news, not a failure.
        if (saved.result == FileResult::Done || messages.isEmpty()) {
            tell(messages);
            return;
        }
        const QString &failure = messages.constLast();
        const QString detail = QStringLiteral("Список номиналов не сохранён в файл %1. Если файл "
                                              "открыт в другой программе, закройте его там и "
                                              "нажмите «Повторить».")
                                   .arg(denominationFileName(currency));
        if (!askToRetry(failure, detail, QStringLiteral("Повторить"),
                QStringLiteral("Закрыть без сохранения")))
            return;
    }
}

void TGeneralForm::CopySheetClick(QObject *)
{
    // Built whole before the clipboard is touched: a row that fails leaves it as it was.
    const CountSheet sheet = countSheet();
    auto *data = new QMimeData;
    data->setText(countSheetText(sheet));
    data->setHtml(countSheetHtml(sheet));
    QGuiApplication::clipboard()->setMimeData(data);
}

void TGeneralForm::PrintSheetClick(QObject *)
{
    // A row that fails is reported before any dialog opens.
    const CountSheet sheet = countSheet();
    QPrinter printer;
    printer.setDocName(QStringLiteral("Опись наличных"));
    // Where Qt finds no printer that it can drive (none installed, the spooler stopped, no print
    // system), its printer writes a PDF file; a print dialog that cannot print into a file would
    // then not open at all, so the file is asked for by name.
    if (printer.outputFormat() == QPrinter::NativeFormat || printDialogHasFileOutput()) {
        QPrintDialog dialog(&printer, this);
        dialog.setWindowTitle(QStringLiteral("Печать описи"));
        if (execModal(&dialog) != QDialog::Accepted)
            return;
    } else {
        if (!printer.isValid()) {
            showMessage(QStringLiteral("Нет установленных принтеров"));
            return;
        }
        QFileDialog dialog(this, QStringLiteral("Печать описи в файл PDF"));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setNameFilter(QStringLiteral("Файлы PDF (*.pdf)"));
        dialog.setDefaultSuffix(QStringLiteral("pdf"));
        dialog.selectFile(QStringLiteral("Опись наличных.pdf"));
        if (execModal(&dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return;
        printer.setOutputFileName(dialog.selectedFiles().constFirst());
    }
    // The print reports no failed write of its file: the file itself is checked afterwards.
    const QString file = printer.outputFileName();
    const PrintedFile printed(file);
    QTextDocument page;
    page.setHtml(countSheetHtml(sheet));
    page.print(&printer);
    if (file.isEmpty()) {
        if (printer.printerState() == QPrinter::Error)
            showMessage(QStringLiteral("Опись не удалось напечатать"));
        return;
    }
    if (printer.printerState() != QPrinter::Error && printed.isWholePdf())
        return;
    printed.removeIfMade();
    showMessage(QStringLiteral("Опись не удалось записать в файл «%1»").arg(printed.shownName()));
}
