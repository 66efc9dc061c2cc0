/*
 * Drives the main window with synthetic key presses and help events, then checks what a user would
 * see: grid rows, total box, clipboard, focus and tool tips. A table of key cases is crossed with
 * two focus places, and one test body runs the pairs. Cases that open a dialog carry a function
 * that answers it, which is registered before the key is sent. The remaining tests cover the
 * Delete key inside the grid, the button hints, and tool tips over long, markup-like and empty
 * denominations. The fixture's window has to be created, and for key or tool tip tests shown,
 * before it is used.
 */
#include "Uabout.h"
#include "Ugeneral.h"
#include "input_box.h"
#include "main_window_fixture.h"
#include "radio_group.h"
#include "speed_button.h"
#include "value_list_editor.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QHelpEvent>
#include <QLineEdit>
#include <QPrintDialog>
#include <QRadioButton>
#include <QTest>
#include <QTextDocument>
#include <QToolTip>

#include <functional>
#include <string>

namespace {

// Where the focus is when the shortcut is pressed.
enum class Place { CountEditor, CurrencyGroup };

struct KeyCase
{
    const char *name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    // The dialog the command opens, answered here; none for a command without one.
    std::function<void(QWidget *dialog)> answer;
    // The grid and the total box afterwards, from 5000 × 2 on the current first row.
    const char *rows;
    const char *total;
    // What the clipboard holds afterwards, when the command puts something there.
    const char *clipboardLine;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case name for a
// parameter instead of its raw bytes.
void PrintTo(const KeyCase &c, std::ostream *out)
{
    *out << c.name;
}

// ASSERT_NE needs a function returning void and leaves just this function on failure, so the
// calling test carries on to its own checks.
void answerDenomination(QWidget *dialog)
{
    auto *box = qobject_cast<InputBox *>(dialog);
    ASSERT_NE(box, nullptr) << "the dialog is no input box";
    typeText(box->lineEdit(), QStringLiteral("200"));
    QTest::keyClick(box->lineEdit(), Qt::Key_Return);
}

void closeAbout(QWidget *dialog)
{
    ASSERT_NE(qobject_cast<TAboutForm *>(dialog), nullptr) << "the dialog is no About window";
    dialog->close();
}

#ifdef TALLIVO_QT_PRINT_DIALOG
void cancelPrint(QWidget *dialog)
{
    ASSERT_NE(qobject_cast<QPrintDialog *>(dialog), nullptr) << "the dialog is no print dialog";
    static_cast<QDialog *>(dialog)->reject();
}
#endif

// Rows are written as denomination=count and joined with a bar; this is the grid after typing 2
// into the first row.
const char *const kTyped = "5000=2|1000=0|500=0";

// The total stays "0" unless the command calculates: 5000 × 2 gives "10000,00" for the three
// Calculate keys. Copying leaves the box at "0" although the copied line holds the product. Add
// appends 200 with count 0, and Delete removes the current row, 5000.
const KeyCase kKeys[] = {
    {"CalculateF9", Qt::Key_F9, Qt::NoModifier, nullptr, kTyped, "10000,00", nullptr},
    {"CalculateCtrlReturn", Qt::Key_Return, Qt::ControlModifier, nullptr, kTyped, "10000,00",
        nullptr},
    {"CalculateCtrlKeypadEnter", Qt::Key_Enter, Qt::ControlModifier | Qt::KeypadModifier, nullptr,
        kTyped, "10000,00", nullptr},
    {"AddCtrlN", Qt::Key_N, Qt::ControlModifier, answerDenomination, "5000=2|1000=0|500=0|200=0",
        "0", nullptr},
    {"DeleteCtrlD", Qt::Key_D, Qt::ControlModifier, nullptr, "1000=0|500=0", "0", nullptr},
    {"AboutF1", Qt::Key_F1, Qt::NoModifier, closeAbout, kTyped, "0", nullptr},
    {"CopySheetCtrlShiftC", Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier, nullptr, kTyped,
        "0", "5000\t2\t10000,00"},
#ifdef TALLIVO_QT_PRINT_DIALOG
    {"PrintSheetCtrlP", Qt::Key_P, Qt::ControlModifier, cancelPrint, kTyped, "0", nullptr},
#endif
};

class Shortcuts : public MainWindowTest,
                  public testing::WithParamInterface<std::tuple<KeyCase, Place>>
{ };

TEST_P(Shortcuts, RunTheCommandWithoutTypingIntoTheGrid)
{
    const KeyCase &c = std::get<0>(GetParam());
    createWindow();
    showWindow();
    // Leaves the focus in the count editor of row 1, which makes that row the current one for the
    // delete case.
    typeCount(1, QStringLiteral("2"));
    ASSERT_EQ(rows(), kTyped);
    if (std::get<1>(GetParam()) == Place::CurrencyGroup) {
        pressOnFocus(Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), money()->button(0));
    } else {
        ASSERT_NE(qobject_cast<QLineEdit *>(QApplication::focusWidget()), nullptr);
        ASSERT_TRUE(gridHasFocus());
    }
    QWidget *focus = QApplication::focusWidget();
    // A marker text: if it is still there afterwards, the command did not write to the clipboard.
    QGuiApplication::clipboard()->setText(QStringLiteral("нетронутый"));
    {
        // Has to exist before the key click, because the count of answered dialogs is read as soon
        // as the click returns.
        ModalAnswerer answers;
        if (c.answer)
            answers.add(c.answer);
        QTest::keyClick(focus, c.key, c.modifiers);
        EXPECT_EQ(answers.answered(), c.answer ? 1 : 0);
    }
    // Once a dialog has closed, the window must be active again, since focusWidget() is null while
    // no widget of the application has the focus.
    if (c.answer) {
        ASSERT_TRUE(QTest::qWaitForWindowActive(m_form.get()));
    }
    EXPECT_EQ(rows(), c.rows);
    EXPECT_EQ(total()->text(), QString::fromUtf8(c.total));
    if (c.clipboardLine) {
        EXPECT_TRUE(
            QGuiApplication::clipboard()->text().contains(QString::fromUtf8(c.clipboardLine)))
            << QGuiApplication::clipboard()->text().toStdString();
    } else {
        EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("нетронутый"));
    }
    // The command leaves the focus where the key was pressed (or in the grid, whose row went).
    if (std::get<1>(GetParam()) == Place::CurrencyGroup)
        EXPECT_EQ(QApplication::focusWidget(), money()->button(0));
    else
        EXPECT_TRUE(gridHasFocus());
}

// The generator joins both parts, as in AddCtrlNFromTheCurrencyGroup. GoogleTest requires unique
// names without spaces or punctuation, so new cases in the table must keep to letters and digits.
INSTANTIATE_TEST_SUITE_P(Window, Shortcuts,
    testing::Combine(
        testing::ValuesIn(kKeys), testing::Values(Place::CountEditor, Place::CurrencyGroup)),
    [](const auto &info) {
        return std::string(std::get<0>(info.param).name)
            + (std::get<1>(info.param) == Place::CountEditor ? "FromTheCountEditor"
                                                             : "FromTheCurrencyGroup");
    });

TEST_F(MainWindowTest, RowKeysOfTheGridStillDeleteNoRow)
{
    createWindow();
    showWindow();
    selectRow(2);
    // Delete edits the count, as in any edit line; neither key takes the row away.
    for (const Qt::KeyboardModifiers modifiers : {Qt::NoModifier, Qt::ControlModifier})
        pressOnFocus(Qt::Key_Delete, modifiers);
    // Four rows are the header, row 0, plus three denominations; cell() takes the column first,
    // then the row.
    ASSERT_EQ(grid()->rowCount(), 4);
    EXPECT_EQ(grid()->cell(0, 1), QStringLiteral("5000"));
    EXPECT_EQ(grid()->cell(0, 2), QStringLiteral("1000"));
    EXPECT_EQ(grid()->cell(0, 3), QStringLiteral("500"));
}

struct HintCase
{
    const char *button;
    const char *hint;
};

TEST_F(MainWindowTest, EachButtonsToolTipAndDescriptionNameItsShortcut)
{
    createWindow();
    const HintCase hints[] = {
        {"Calculate", "Калькуляция (F9 или Ctrl+Enter)"},
        {"Add", "Добавить номинал (Ctrl+N)"},
        {"Delete", "Удалить номинал (Ctrl+D)"},
        {"About", "О программе (F1)"},
    };
    for (const HintCase &hint : hints) {
        EXPECT_EQ(button(hint.button)->toolTip(), QString::fromUtf8(hint.hint)) << hint.button;
        EXPECT_EQ(button(hint.button)->accessibleDescription(), QString::fromUtf8(hint.hint))
            << hint.button;
        // A button that took the focus would pull it out of the count editor when clicked.
        EXPECT_EQ(button(hint.button)->focusPolicy(), Qt::NoFocus) << hint.button;
    }
}

class LongDenomination : public MainWindowTest
{
protected:
    // The tool tip that the grid shows over a key cell, as plain text.
    QString toolTipOver(int row)
    {
        QToolTip::hideText();
        // Callers count rows from 1 as cell() does, with the header as 0, while the model starts
        // at the first denomination.
        const QRect cell = grid()->visualRect(grid()->model()->index(row - 1, 0));
        QHelpEvent event(
            QEvent::ToolTip, cell.center(), grid()->viewport()->mapToGlobal(cell.center()));
        QCoreApplication::sendEvent(grid()->viewport(), &event);
        // The marker is returned after two seconds without a tip, so a test expecting no tip waits
        // that long.
        if (!waitFor([] { return QToolTip::isVisible(); }, 2000))
            return QStringLiteral("(no tool tip)");
        // Rendering the tip as HTML turns escaped markup back into the characters a user reads,
        // and makes unescaped tags disappear from the result.
        QTextDocument shown;
        shown.setHtml(QToolTip::text());
        return shown.toPlainText();
    }
};

TEST_F(LongDenomination, EndsInAnEllipsisAndShowsItsWholeTextAsAToolTip)
{
    // 75 characters, within the 78 that the input box takes, much wider than the 150-pixel
    // column.
    QString text;
    for (int i = 0; i < 15; ++i)
        text += QStringLiteral("Ж 10 ");
    // A longer text would be cut by the input box, and the later comparisons would then fail for
    // an unrelated reason.
    ASSERT_LE(text.size(), InputBox::maxLength);
    createWindow();
    showWindow();
    answerAdd([&](InputBox &box) {
        QGuiApplication::clipboard()->setText(text);
        QTest::keyClick(box.lineEdit(), Qt::Key_V, Qt::ControlModifier);
        QTest::keyClick(box.lineEdit(), Qt::Key_Return);
    });
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_form.get()));
    // The new denomination lands in row 4, after the three existing ones, with its trailing space
    // kept.
    ASSERT_EQ(grid()->cell(0, 4), text);
    ASSERT_GT(grid()->fontMetrics().horizontalAdvance(text), grid()->columnWidth(0));
    EXPECT_EQ(grid()->textElideMode(), Qt::ElideRight);
    EXPECT_EQ(toolTipOver(4), text);
    EXPECT_EQ(toolTipOver(1), QStringLiteral("5000"));
}

TEST_F(LongDenomination, ToolTipShowsMarkupAsText)
{
    // The file is written before the window is created, so that its text is there to become row 1.
    // The double space matters too: shown as raw HTML, the line would come back as "5 & x".
    writeFile("rus.dms", "<b>5</b> &amp;  x\r\n");
    createWindow();
    showWindow();
    EXPECT_EQ(toolTipOver(1), QStringLiteral("<b>5</b> &amp;  x"));
}

TEST_F(LongDenomination, EmptyDenominationHasNoToolTip)
{
    writeFile("rus.dms", "");
    createWindow();
    showWindow();
    EXPECT_EQ(toolTipOver(1), QStringLiteral("(no tool tip)"));
}

} // namespace
