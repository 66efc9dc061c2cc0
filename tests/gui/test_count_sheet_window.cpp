/*
 * Fills the main window's grid with denominations and counts, then copies or prints the resulting
 * count sheet and checks what comes out. CountSheetWindow::enter writes the rows to the list file,
 * opens the window and types the counts, so a test calls it before it presses a shortcut.
 * Shortcuts go to the widget that has the focus, and a ModalAnswerer has to exist before the key
 * that opens a dialog, because the dialog is answered while that key press is still being handled.
 * Results are read back from the clipboard, from the context menu or from a PDF in the fixture's
 * directory.
 */
#include "Ugeneral.h"
#include "main_window_fixture.h"
#include "speed_button.h"
#include "value_list_editor.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMimeData>
#include <QPrintDialog>
#include <QPrinterInfo>
#include <QProcess>
#include <QPushButton>
#include <QTest>

#include <string>
#include <vector>

namespace {

// A line of the denominations file and the text to type beside it. Both pointers refer to string
// literals in the cases below, so nothing here owns or frees them.
struct Row
{
    const char *denomination;
    const char *count; // typed into the count cell; "0" leaves it as loaded
};

// Put on the clipboard before an action. Finding it there afterwards shows that nothing was
// copied, and finding a sheet shows that this action made it, not an earlier one.
const QString kUntouched = QStringLiteral("на буфере обмена до описи");

class CountSheetWindow : public MainWindowTest
{
protected:
    // The rows' denominations as rus.dms, loaded at start, then their counts typed.
    void enter(const std::vector<Row> &rows)
    {
        // The whole list has to be known before the window opens, because the window reads the
        // file at its start. The counts can be typed only after that.
        std::vector<const char *> denominations;
        denominations.reserve(rows.size());
        for (const Row &row : rows)
            denominations.push_back(row.denomination);
        showWindowWith(denominations);
        // The first denomination stands in grid row 1, below the titles, so rows[0] is typed into
        // row 1 and rows[2] into row 3.
        for (size_t i = 0; i < rows.size(); ++i) {
            // Wrapping the count in QByteArray compares the characters. A bare == between two
            // const char pointers would compare addresses.
            if (QByteArray(rows[i].count) != "0")
                typeCount(int(i) + 1, QString::fromUtf8(rows[i].count));
            // A fatal assertion in a helper leaves only that helper, so the loop has to look for
            // it after each row. For the same reason the tests check HasFatalFailure() again once
            // enter returns.
            if (HasFatalFailure())
                return;
        }
        // The shortcut is pressed where the cashier types.
        ASSERT_TRUE(gridHasFocus());
    }

    void pressCopy()
    {
        // The keys go to the focus widget, not to the form, so the shortcut has to work from
        // inside the grid. enter has asserted that the focus is there; without a focus widget this
        // would pass a null pointer.
        QTest::keyClick(
            QApplication::focusWidget(), Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    }

    // The date and time the sheet was made at, in the user's locale, as a moment within the call.
    static std::vector<QString> momentsAround(const std::function<void()> &action)
    {
        // The clock is read on both sides of the action because the displayed minute may change in
        // between. A copy begun at 10:59 and finished at 11:00 may carry either text, and
        // withoutDate accepts both.
        const QLocale locale = QLocale::system();
        const QString before = locale.toString(QDateTime::currentDateTime(), QLocale::ShortFormat);
        action();
        const QString after = locale.toString(QDateTime::currentDateTime(), QLocale::ShortFormat);
        return {before, after};
    }

    // The sheet's text with its date line checked and replaced by "<date>".
    static std::string withoutDate(const QString &text, const std::vector<QString> &moments)
    {
        QStringList lines = text.split(QLatin1Char('\n'));
        // Keeps lines[1] in range. The text is returned unchanged, so the caller's comparison
        // fails too and shows what was really copied.
        if (lines.size() < 2) {
            ADD_FAILURE() << "no date line in " << text.toStdString();
            return text.toStdString();
        }
        // A wrong date is reported here and is still replaced below, so the comparison of the
        // remaining text goes on and can report its own differences.
        EXPECT_TRUE(lines[1] == moments[0] || lines[1] == moments[1])
            << lines[1].toStdString() << " is not " << moments[0].toStdString();
        lines[1] = QStringLiteral("<date>");
        return lines.join(QLatin1Char('\n')).toStdString();
    }
};

struct SheetCase
{
    const char *name;
    std::vector<Row> rows;
    // The clipboard's text, the date line as "<date>".
    const char *text;
};

// GoogleTest finds this overload through the argument's namespace and prints the case's name in
// its messages instead of the raw bytes of the struct.
void PrintTo(const SheetCase &c, std::ostream *out)
{
    *out << c.name;
}

class CopiedSheets : public CountSheetWindow, public testing::WithParamInterface<SheetCase>
{ };

// Checks the plain text in full against the case, then takes the cells of that text and looks for
// each non-empty one in the HTML. The expected figures are thus written down once and serve both
// formats.
TEST_P(CopiedSheets, PutTheSheetOnTheClipboardAsTextAndAsATable)
{
    enter(GetParam().rows);
    if (HasFatalFailure())
        return;
    QGuiApplication::clipboard()->setText(kUntouched);
    std::vector<QString> moments;
    {
        // No answer is queued here, since a copy that succeeds is expected to open no dialog.
        ModalAnswerer noDialog;
        moments = momentsAround([this] { pressCopy(); });
    }
    // The clipboard owns this object. The pointer is good only while the clipboard's content stays
    // the same, so nothing below may set the clipboard before the last use of data.
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    ASSERT_TRUE(data->hasText());
    ASSERT_TRUE(data->hasHtml());
    EXPECT_EQ(withoutDate(data->text(), moments), GetParam().text);
    // The table holds the same figures, in their own cells.
    const QString html = data->html();
    EXPECT_TRUE(html.contains(QStringLiteral("<table")));
    // mid(3) drops the title, the date and the currency line, so the check begins at the column
    // headings. The line break at the end of the text yields one empty line, whose single empty
    // cell is skipped.
    for (const QString &line : data->text().split(QLatin1Char('\n')).mid(3)) {
        for (const QString &cell : line.split(QLatin1Char('\t'))) {
            if (!cell.isEmpty()) {
                // The surrounding > and < make the cell match as a whole. A bare search for the
                // count 3 could be satisfied by a digit inside another number or an attribute.
                EXPECT_TRUE(html.contains(QLatin1Char('>') + cell + QLatin1Char('<')))
                    << cell.toStdString() << " not in a cell of " << html.toStdString();
            }
        }
    }
    // The sheet adds up its own total, 21000,00 in the typical case, while the total box still
    // shows the 0 it started with.
    EXPECT_EQ(total()->text(), QStringLiteral("0")) << "copying is no calculation";
}

// In the first case 5000 × 3 = 15000 and 500 × 12 = 6000, together 21000,00; the row with count 0
// is still listed, with the sum 0,00. Denominations appear as the file spells them, sums with two
// decimals.
const SheetCase kSheets[] = {
    {"Typical", {{"5000", "3"}, {"1000", "0"}, {"500", "12"}},
        "Опись наличных\n<date>\nВалюта: рубль\nНоминал\tКол-во, шт\tСумма\n"
        "5000\t3\t15000,00\n1000\t0\t0,00\n500\t12\t6000,00\n"
        "ИТОГО:\t\t21000,00\n"},
    // 0,5 × 3 = 1,50; 0,05 × 7 = 0,35; 0,01 × 0 = 0,00.
    {"DecimalDenominations", {{"0,5", "3"}, {"0,05", "7"}, {"0,01", "0"}},
        "Опись наличных\n<date>\nВалюта: рубль\nНоминал\tКол-во, шт\tСумма\n"
        "0,5\t3\t1,50\n0,05\t7\t0,35\n0,01\t0\t0,00\n"
        "ИТОГО:\t\t1,85\n"},
    // The blank row of an empty list is no row of the sheet.
    {"EmptyList", {},
        "Опись наличных\n<date>\nВалюта: рубль\nНоминал\tКол-во, шт\tСумма\n"
        "ИТОГО:\t\t0,00\n"},
};

// The case's name becomes part of the test's name, so it has to be unique in the table and made of
// ASCII letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Window, CopiedSheets, testing::ValuesIn(kSheets),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(CountSheetWindow, RowThatFailsToConvertShowsTheErrorAndCopiesNothing)
{
    // The bad row has the count 0, so a count of zero does not spare a denomination from
    // conversion. It stands after a good row, which shows that the rows before an error are not
    // copied by themselves.
    enter({{"5000", "3"}, {"abc", "0"}, {"500", "1"}});
    if (HasFatalFailure())
        return;
    QGuiApplication::clipboard()->setText(kUntouched);
    ModalAnswerer answers;
    answers.addMessageBox();
    pressCopy();
    ASSERT_EQ(answers.answered(), 1);
    EXPECT_EQ(
        answers.boxes().at(0).text, QStringLiteral("'abc' is not a valid floating point value."));
    EXPECT_EQ(answers.boxes().at(0).icon, QMessageBox::Critical);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), kUntouched);
    // setText left plain text only, so HTML found here would mean that part of a sheet had reached
    // the clipboard.
    EXPECT_FALSE(QGuiApplication::clipboard()->mimeData()->hasHtml());
}

#ifdef TALLIVO_QT_PRINT_DIALOG
TEST_F(CountSheetWindow, CopyingAndPrintingLeaveTheTotalAndItsMark)
{
    enter({{"5000", "3"}});
    if (HasFatalFailure())
        return;
    QTest::mouseClick(button("Calculate"), Qt::LeftButton);
    ASSERT_EQ(total()->text(), QStringLiteral("15000,00"));
    // Makes the grid and the total box disagree: the sheet now has 5000 × 4 = 20000,00 while the
    // box keeps the calculated 15000,00. Had copying or printing recalculated the box, the checks
    // at the end would see it.
    typeCount(1, QStringLiteral("4"));
    const QString mark = total()->toolTip();
    // Without this the comparison of the tooltips at the end would also hold for two empty texts
    // and prove nothing about the mark.
    ASSERT_FALSE(mark.isEmpty()) << "the count typed after the total marks it";
    {
        ModalAnswerer answers;
        answers.add([](QWidget *dialog) {
            ASSERT_NE(qobject_cast<QPrintDialog *>(dialog), nullptr);
            static_cast<QDialog *>(dialog)->reject();
        });
        pressCopy();
        pressOnFocus(Qt::Key_P, Qt::ControlModifier);
    }
    EXPECT_TRUE(QGuiApplication::clipboard()->text().contains(QStringLiteral("5000\t4\t20000,00")));
    EXPECT_EQ(total()->text(), QStringLiteral("15000,00"));
    EXPECT_EQ(total()->toolTip(), mark);
}
#endif

// The context menu's two commands, as the menu that opens on the control shows them.
TEST_F(CountSheetWindow, ContextMenuOfTheGridAndOfTheTotalBoxOffersTheSheet)
{
    enter({{"5000", "3"}});
    if (HasFatalFailure())
        return;
    struct Place
    {
        const char *name;
        QWidget *widget;
        QPoint point;
    };
    // visualRect answers in the coordinates of the viewport, which is why the grid's event is sent
    // to the viewport and not to the grid itself.
    const QRect keyCell = grid()->visualRect(grid()->model()->index(0, 0));
    const Place places[] = {
        {"grid", grid()->viewport(), keyCell.center()},
        {"total box", total(), total()->rect().center()},
    };
    for (const Place &place : places) {
        // Reset for each place, so the total box cannot pass on the sheet that the grid's menu
        // copied in the round before.
        QGuiApplication::clipboard()->setText(kUntouched);
        QContextMenuEvent event(
            QContextMenuEvent::Mouse, place.point, place.widget->mapToGlobal(place.point));
        // sendEvent returns only when the handler does, so the menu has to be opened without a
        // nested event loop. A blocking menu would keep the test from reaching the lines that
        // choose a command.
        QCoreApplication::sendEvent(place.widget, &event);
        ASSERT_TRUE(waitFor([] { return QApplication::activePopupWidget() != nullptr; }))
            << "no menu on the " << place.name;
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr) << place.name;
        EXPECT_FALSE(menu->accessibleName().isEmpty()) << place.name;
        // PortableText spells the keys the same way in every interface language, so the expected
        // shortcuts do not depend on a translation.
        QStringList texts, keys;
        for (QAction *action : menu->actions()) {
            texts << action->text();
            keys << action->shortcut().toString(QKeySequence::PortableText);
        }
        EXPECT_EQ(texts,
            QStringList({QStringLiteral("Копировать опись"), QStringLiteral("Печать описи...")}))
            << place.name;
        EXPECT_EQ(keys, QStringList({QStringLiteral("Ctrl+Shift+C"), QStringLiteral("Ctrl+P")}))
            << place.name;
        // The first command, chosen with the keyboard as from the mouse.
        QTest::keyClick(menu, Qt::Key_Down);
        QTest::keyClick(menu, Qt::Key_Return);
        // The old menu has to be gone before the next round, or activePopupWidget() would return
        // it in place of the new one.
        ASSERT_TRUE(waitFor([] { return QApplication::activePopupWidget() == nullptr; }));
        EXPECT_TRUE(
            QGuiApplication::clipboard()->text().contains(QStringLiteral("5000\t3\t15000,00")))
            << place.name << ": " << QGuiApplication::clipboard()->text().toStdString();
    }
}

#ifdef TALLIVO_QT_PRINT_DIALOG
TEST_F(CountSheetWindow, PrintsToAPdfFileThroughTheDialog)
{
    enter({{"5000", "3"}, {"0,5", "2"}});
    if (HasFatalFailure())
        return;
    const QString pdf = m_dir->path(QStringLiteral("опись.pdf"));
    ModalAnswerer answers;
    // Runs while the print dialog is open. Its assertions leave only the lambda, so the test
    // itself checks afterwards that one dialog was answered and that the file exists.
    answers.add([&](QWidget *dialog) {
        auto *print = qobject_cast<QPrintDialog *>(dialog);
        ASSERT_NE(print, nullptr) << "the dialog is no print dialog";
        EXPECT_EQ(print->windowTitle(), QStringLiteral("Печать описи"));
        // Qt's own texts in the dialog are Russian too.
        QStringList buttons;
        for (const QPushButton *button : print->findChildren<QPushButton *>())
            buttons << button->text();
        EXPECT_TRUE(buttons.contains(QStringLiteral("Отмена"))) << buttons.join(' ').toStdString();
        EXPECT_FALSE(buttons.contains(QStringLiteral("Cancel")));
        ASSERT_NO_FATAL_FAILURE(choosePrintToFile(print, pdf));
        print->accept();
    });
    pressOnFocus(Qt::Key_P, Qt::ControlModifier);
    ASSERT_EQ(answers.answered(), 1);
    ASSERT_TRUE(QFile::exists(pdf)) << "nothing was printed";

    QProcess reader;
    // The option -layout keeps the cells of a table row on one line of text, which hasLine depends
    // on, and the final dash sends the text to standard output.
    reader.start(
        QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    // waitForFinished is false both when the tool could not be started and when it is still
    // running after 30 seconds.
    ASSERT_TRUE(reader.waitForFinished(30000)) << "pdftotext (poppler-utils) did not run";
    ASSERT_EQ(reader.exitCode(), 0) << reader.readAllStandardError().toStdString();
    const QString page = QString::fromUtf8(reader.readAllStandardOutput());
    const QStringList lines = page.split(QLatin1Char('\n'));
    // simplified() reduces each run of blanks to one space, so the column widths do not matter,
    // yet the line has to match as a whole. The empty count cell of the total row vanishes,
    // leaving two words.
    const auto hasLine = [&](const QStringList &words) {
        return std::any_of(lines.begin(), lines.end(),
            [&](const QString &line) { return line.simplified() == words.join(QLatin1Char(' ')); });
    };
    EXPECT_TRUE(hasLine({QStringLiteral("Опись наличных")})) << page.toStdString();
    EXPECT_TRUE(hasLine({QStringLiteral("Валюта:"), QStringLiteral("рубль")}))
        << page.toStdString();
    EXPECT_TRUE(hasLine({QStringLiteral("Номинал"), QStringLiteral("Кол-во,"), QStringLiteral("шт"),
        QStringLiteral("Сумма")}))
        << page.toStdString();
    EXPECT_TRUE(hasLine({QStringLiteral("5000"), QStringLiteral("3"), QStringLiteral("15000,00")}))
        << page.toStdString();
    EXPECT_TRUE(hasLine({QStringLiteral("0,5"), QStringLiteral("2"), QStringLiteral("1,00")}))
        << page.toStdString();
    // 5000 × 3 + 0,5 × 2 = 15000 + 1 = 15001,00.
    EXPECT_TRUE(hasLine({QStringLiteral("ИТОГО:"), QStringLiteral("15001,00")}))
        << page.toStdString();
}
#endif

TEST_F(CountSheetWindow, RowThatFailsToConvertIsReportedBeforeAnyPrintDialog)
{
    // The decimal separator in these tests is a comma, so 0.5 with a point does not convert. Only
    // one answer is queued, and it has to meet the error message and not a print dialog.
    enter({{"5000", "3"}, {"0.5", "1"}});
    if (HasFatalFailure())
        return;
    ModalAnswerer answers;
    answers.addMessageBox();
    pressOnFocus(Qt::Key_P, Qt::ControlModifier);
    ASSERT_EQ(answers.answered(), 1);
    EXPECT_EQ(
        answers.boxes().at(0).text, QStringLiteral("'0.5' is not a valid floating point value."));
}

// No printer installed: the print dialog with its file output where it has one (Qt's own),
// else a dialog that asks for the PDF file by name; the message only where neither can print.
struct NoPrinterCase
{
    const char *name;
    const char *typed; // the file name given; nullptr: the dialog is cancelled
    // The file that holds the sheet afterwards: the file dialog adds the suffix, Qt's print dialog
    // takes the name as it is.
    const char *written;
    const char *writtenByPrintDialog;
};

void PrintTo(const NoPrinterCase &c, std::ostream *out)
{
    *out << c.name;
}

class PrintWithoutPrinter : public CountSheetWindow,
                            public testing::WithParamInterface<NoPrinterCase>
{ };

TEST_P(PrintWithoutPrinter, OffersTheSheetAsAPdfFileOrSaysThatThereIsNoPrinter)
{
    // The outcome depends on the machine's printers, so the test is skipped where one is
    // installed.
    if (!QPrinterInfo::availablePrinters().isEmpty())
        GTEST_SKIP() << "a printer is installed; the system's own dialog would list it";
    const NoPrinterCase &test = GetParam();
    enter({{"5000", "3"}});
    if (HasFatalFailure())
        return;
    // Records which kind of dialog came up. It later selects the expected file name and explains
    // failures; "nothing" remains if no dialog opened.
    std::string seen = "nothing";
    QString message;
    {
        ModalAnswerer answers;
        answers.add([&](QWidget *dialog) {
            const QString path
                = test.typed ? m_dir->path(QString::fromUtf8(test.typed)) : QString();
            // The kind of dialog is found by casting: first a file dialog, then a print dialog,
            // and whatever is left is read as a message box.
            if (auto *files = qobject_cast<QFileDialog *>(dialog)) {
                seen = "file dialog";
                EXPECT_EQ(files->windowTitle(), QStringLiteral("Печать описи в файл PDF"));
                EXPECT_EQ(files->acceptMode(), QFileDialog::AcceptSave);
                EXPECT_EQ(files->defaultSuffix(), QStringLiteral("pdf"));
                EXPECT_EQ(files->nameFilters(), QStringList(QStringLiteral("Файлы PDF (*.pdf)")));
                if (!test.typed) {
                    files->reject();
                    return;
                }
                files->selectFile(path);
                static_cast<QDialog *>(files)->accept(); // QFileDialog::accept, by name checks
            } else if (auto *print = qobject_cast<QPrintDialog *>(dialog)) {
                seen = "print dialog";
#ifdef TALLIVO_QT_PRINT_DIALOG
                if (!test.typed) {
                    print->reject();
                    return;
                }
                ASSERT_NO_FATAL_FAILURE(choosePrintToFile(print, path));
                print->accept();
#else
                ADD_FAILURE() << "Qt's print dialog where the system's own would open";
                print->reject();
#endif
            } else {
                seen = "message";
                // The box is described before the Return key closes it.
                const BoxSeen box = describeMessageBox(dialog);
                message = box.text;
                QTest::keyClick(dialog, Qt::Key_Return);
            }
        });
        pressOnFocus(Qt::Key_P, Qt::ControlModifier);
        ASSERT_EQ(answers.answered(), 1) << "nothing opened: " << seen;
    }
    if (seen == "message") {
        // Said only where not even a file can take the sheet.
        EXPECT_EQ(message, QStringLiteral("Нет установленных принтеров"));
        return;
    }
    const char *written = seen == "file dialog" ? test.written : test.writtenByPrintDialog;
    // The first pattern also finds a doubled suffix such as опись.pdf.pdf, the second a file
    // written without one. A name that matches both is listed once.
    const QStringList files
        = QDir(m_dir->path())
              .entryList({QStringLiteral("*.pdf*"), QStringLiteral("опись*")}, QDir::Files);
    if (!written) {
        EXPECT_TRUE(files.isEmpty()) << files.join(' ').toStdString();
        return;
    }
    // Comparing the whole list also fails on a second, unwanted file. For the typed name опись the
    // file dialog yields опись.pdf and the print dialog опись.
    EXPECT_EQ(files, QStringList(QString::fromUtf8(written))) << seen;
    QFile pdf(m_dir->path(QString::fromUtf8(written)));
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly)) << seen;
    const QByteArray content = pdf.readAll();
    EXPECT_TRUE(content.startsWith("%PDF-")) << seen;
    // The marker at the end shows that the document was written to its end; trimmed() allows for a
    // line break after it.
    EXPECT_TRUE(content.trimmed().endsWith("%%EOF")) << seen;
}

INSTANTIATE_TEST_SUITE_P(Window, PrintWithoutPrinter,
    testing::Values(NoPrinterCase {"NamedWithItsSuffix", "опись.pdf", "опись.pdf", "опись.pdf"},
        NoPrinterCase {"NamedWithoutSuffix", "опись", "опись.pdf", "опись"},
        NoPrinterCase {"Cancelled", nullptr, nullptr, nullptr}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
