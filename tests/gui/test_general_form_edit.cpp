/*
 * Drives the main window with simulated clicks and key presses, and checks what adding, deleting
 * and count typing do to the grid and to rus.dms. For the adding tests, an answer function is
 * passed to the fixture, which presses Add, records what the input box showed and then lets the
 * answer act on it. File contents a test needs are written before the window is created, because
 * the window loads them at start. Two platform-dependent tests make the append fail, and expect
 * the new row to stay while the file is unchanged.
 */
#include "Ugeneral.h"
#include "files_test_support.h"
#include "input_box.h"
#include "main_window_fixture.h"
#include "radio_group.h"
#include "speed_button.h"
#include "value_list_editor.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <functional>
#include <string>

#ifdef TALLIVO_POSIX_TESTS
#include <fcntl.h>
#endif
#ifdef TALLIVO_POSIX_TESTS
#include <sys/stat.h>
#endif

namespace {

using BoxAnswer = std::function<void(InputBox &box)>;

// The text is captured by value because the answer runs long after this call: the case table
// stores it, when the caller's temporary string is already gone.
BoxAnswer confirm(const QString &typed)
{
    return [typed](InputBox &box) {
        // The default is selected, so typing replaces it.
        typeText(box.lineEdit(), typed);
        QTest::keyClick(box.lineEdit(), Qt::Key_Return);
    };
}

// Keeps what the last input box showed, so a test can check the box after it has closed.
class Editing : public MainWindowTest
{
protected:
    // Presses Add and answers the input box; what the box showed is kept.
    void add(const BoxAnswer &answer)
    {
        answerAdd([&](InputBox &box) {
            // These are read before the answer runs, because an answer may replace the text, drop
            // the selection or close the box.
            m_caption = box.windowTitle();
            m_prompt = box.promptLabel()->text();
            m_defaultText = box.lineEdit()->text();
            // True only when the selection covers the whole default text, not merely a part of it.
            m_defaultSelected = box.lineEdit()->selectedText() == m_defaultText;
            answer(box);
        });
    }

    QString m_caption, m_prompt, m_defaultText;
    // Starts as false, so a box that never opened fails the check.
    bool m_defaultSelected = false;
};

struct AddCase
{
    const char *name;
    BoxAnswer answer;
    // Rows are joined by "|" and written as denomination=count, so "200=0" is the new entry with a
    // count of zero.
    const char *rows; // the grid afterwards
    // Includes the line end, and is empty when the answer must leave the file alone.
    QByteArray appended; // what the file gained, in Windows-1251
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of the
// type; failures then show the case name instead of raw bytes.
void PrintTo(const AddCase &c, std::ostream *out)
{
    *out << c.name;
}

const AddCase kAddCases[] = {
    {"Confirmed", confirm(QStringLiteral("200")), "5000=0|1000=0|500=0|200=0", "200\r\n"},
    {"DefaultConfirmed", [](InputBox &box) { QTest::keyClick(box.lineEdit(), Qt::Key_Return); },
        "5000=0|1000=0|500=0|0=0", "0\r\n"},
    {"OkButton",
        [](InputBox &box) {
            typeText(box.lineEdit(), QStringLiteral("50"));
            QTest::mouseClick(box.okButton(), Qt::LeftButton);
        },
        "5000=0|1000=0|500=0|50=0", "50\r\n"},
    {"EscapeAddsNothing",
        [](InputBox &box) {
            // Text is typed first, so the case shows that an edited value is dropped too, not just
            // the default.
            typeText(box.lineEdit(), QStringLiteral("50"));
            QTest::keyClick(box.lineEdit(), Qt::Key_Escape);
        },
        "5000=0|1000=0|500=0", ""},
    {"CancelAddsNothing",
        [](InputBox &box) { QTest::mouseClick(box.cancelButton(), Qt::LeftButton); },
        "5000=0|1000=0|500=0", ""},
    {"ClosingAddsNothing", [](InputBox &box) { box.close(); }, "5000=0|1000=0|500=0", ""},
    {"EmptyTextAddsNothing",
        [](InputBox &box) {
            // The whole default is selected, so a single Backspace empties the box before Return
            // confirms it.
            QTest::keyClick(box.lineEdit(), Qt::Key_Backspace);
            QTest::keyClick(box.lineEdit(), Qt::Key_Return);
        },
        "5000=0|1000=0|500=0", ""},
    {"Duplicate", confirm(QStringLiteral("1000")), "5000=0|1000=0|500=0|1000=0", "1000\r\n"},
    {"SpacesKept", confirm(QStringLiteral(" 10 ")), "5000=0|1000=0|500=0| 10 =0", " 10 \r\n"},
    // The "=" is refused: the grid would split the text there, and the file's next load too.
    {"EqualsRefused", confirm(QStringLiteral("100=5")), "5000=0|1000=0|500=0|1005=0", "1005\r\n"},
    // Windows-1251: с = F1, т = F2, о = EE.
    {"CyrillicInTheCodePage", confirm(QStringLiteral("сто")), "5000=0|1000=0|500=0|сто=0",
        "\xF1\xF2\xEE\r\n"},
};

class Adding : public Editing, public testing::WithParamInterface<AddCase>
{ };

TEST_P(Adding, AddsTheConfirmedTextAsARowAndALineOfTheFile)
{
    createWindow();
    showWindow();
    // Row 2 is neither the first row nor the new row 4, so a jump to either would show in the
    // check of the current row.
    selectRow(2);
    add(GetParam().answer);
    EXPECT_EQ(rows(), GetParam().rows);
    // The whole file is compared, so the old lines must survive and the new one must stand at the
    // end.
    EXPECT_EQ(readFile("rus.dms"), kRubles + GetParam().appended);
    EXPECT_EQ(readFile("ue.dms"), kUnits);
    EXPECT_EQ(grid()->currentRow(), 2) << "adding moved the current row";
    // Activation is delivered through the event loop and may come after the click has returned,
    // hence the wait.
    EXPECT_TRUE(waitFor([&] { return QApplication::activeWindow() == m_form.get(); }))
        << "the window was not active again after the box";
    EXPECT_EQ(m_caption, QStringLiteral("Ввод нового номинала"));
    EXPECT_EQ(m_prompt, QStringLiteral("Введите значение номинала (допускается цифры и запятая)"));
    EXPECT_EQ(m_defaultText, QStringLiteral("0"));
    EXPECT_TRUE(m_defaultSelected);
}

// GoogleTest takes only letters, digits and underscores in these names, and they must be unique
// within the suite.
INSTANTIATE_TEST_SUITE_P(Answers, Adding, testing::ValuesIn(kAddCases),
    [](const auto &info) { return std::string(info.param.name); });

struct LongestCase
{
    const char *name;
    QChar character;
    // One byte per character, so the expected line has as many text bytes as the row has
    // characters.
    char byte; // the character in Windows-1251
};

class LongestText : public Editing, public testing::WithParamInterface<LongestCase>
{ };

// The longest text that the box takes is one row again after a reload: a load reads 79 bytes
// with the line end, and a line of 79 bytes would come back followed by an empty row.
TEST_P(LongestText, IsAddedWholeAndReloadsAsOneRow)
{
    createWindow();
    showWindow();
    const QString kept(InputBox::maxLength, GetParam().character);
    ASSERT_EQ(kept.size(), 78);
    // Types 79 characters, one more than fits; the cell and the file must both hold just the first
    // 78.
    add(confirm(kept + GetParam().character));
    // The column comes first, then the row: row 0 is the heading and the three loaded entries take
    // rows 1 to 3.
    EXPECT_EQ(grid()->cell(0, 4), kept);
    const QByteArray line = QByteArray(kept.size(), GetParam().byte) + "\r\n";
    EXPECT_EQ(readFile("rus.dms"), kRubles + line);
    // Switching to the other currency and back loads rus.dms again, so the rows checked next come
    // from the file.
    clickCurrency(1);
    clickCurrency(0);
    EXPECT_EQ(rows(), "5000=0|1000=0|500=0|" + kept.toStdString() + "=0");
}

INSTANTIATE_TEST_SUITE_P(Letters, LongestText,
    testing::Values(LongestCase {"Digits", QLatin1Char('7'), '7'},
        LongestCase {"Cyrillic", QChar(u'Ж'), '\xC6'}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(Editing, AddingToAnEmptyListFillsTheBlankRow)
{
    writeFile("rus.dms", QByteArray());
    createWindow();
    showWindow();
    ASSERT_EQ(rows(), "=");
    add(confirm(QStringLiteral("10")));
    EXPECT_EQ(rows(), "10=0");
    // Heading plus one entry: the new entry took the blank row instead of going below it.
    EXPECT_EQ(grid()->rowCount(), 2);
    EXPECT_EQ(readFile("rus.dms"), QByteArray("10\r\n"));
}

TEST_F(Editing, AddingFillsTheCurrentRowWhenItIsAnEmptyEntry)
{
    // An empty line loads as an entry with an empty denomination.
    writeFile("rus.dms", QByteArray("5000\r\n\r\n500\r\n"));
    createWindow();
    showWindow();
    // The empty line loads as "=0". Opening its count editor without typing and pressing Backspace
    // removes the 0, which leaves "=", a row with both halves empty.
    typeCount(2, QString());
    pressOnFocus(Qt::Key_Backspace);
    ASSERT_EQ(rows(), "5000=0|=|500=0");
    add(confirm(QStringLiteral("20")));
    EXPECT_EQ(rows(), "5000=0|20=0|500=0");
}

#ifdef TALLIVO_POSIX_TESTS
TEST_F(Editing, FailedAppendKeepsTheRowAndReportsTheFile)
{
    // The child loads the file as its owner, then makes it read-only, which only root could
    // still write: so root's child runs as nobody, and nobody must own the file.
    handToNobody("rus.dms");
    const QByteArray path = QFile::encodeName(m_dir->path(QStringLiteral("rus.dms")));
    prepareFork();
    // A failed expectation inside a forked child would not count in the parent, so the child
    // returns its findings as text for the parent to compare.
    const ChildResult child = runInChild([&] {
        dropPrivileges();
        createWindow();
        showWindow();
        if (::chmod(path.constData(), 0444) != 0)
            throw ChildSetupError("cannot make the file read-only");
        requireRefused(QFile::decodeName(path), O_WRONLY | O_APPEND);
        // The answers are queued before the click, because the click does not return while a modal
        // dialog is open. Their order matters: the input box comes first, then the error message.
        ModalAnswerer answers;
        answers.add([](QWidget *dialog) {
            confirm(QStringLiteral("200"))(*qobject_cast<InputBox *>(dialog));
        });
        answers.addMessageBox();
        QTest::mouseClick(button("Add"), Qt::LeftButton);
        // Without a message box the text stays empty and the comparison fails, instead of reading
        // past the end of the list.
        const QString message = answers.boxes().empty() ? QString() : answers.boxes().at(0).text;
        return rows() + "|" + message.toStdString();
    });
    ASSERT_TRUE(child.ok) << child.text;
    EXPECT_EQ(child.text, "5000=0|1000=0|500=0|200=0|Файл не удается открыть");
    EXPECT_EQ(readFile("rus.dms"), kRubles);
}
#endif

#ifdef Q_OS_WIN
// There another program may hold a file open without sharing it for writing, as an editor or
// a virus scanner does; no user, the administrator included, can write it then.
TEST_F(Editing, AppendToAFileHeldByAnotherProgramKeepsTheRowAndReportsTheFile)
{
    createWindow();
    showWindow();
    // Taken only after the window has loaded the file, and held to the end of the test so that the
    // append falls within its lifetime.
    const HeldFile held(m_dir->path(QStringLiteral("rus.dms")));
    ASSERT_TRUE(held.isValid());
    ModalAnswerer answers;
    answers.add(
        [](QWidget *dialog) { confirm(QStringLiteral("200"))(*qobject_cast<InputBox *>(dialog)); });
    answers.addMessageBox();
    QTest::mouseClick(button("Add"), Qt::LeftButton);
    const QString message = answers.boxes().empty() ? QString() : answers.boxes().at(0).text;
    EXPECT_EQ(
        rows() + "|" + message.toStdString(), "5000=0|1000=0|500=0|200=0|Файл не удается открыть");
    EXPECT_EQ(readFile("rus.dms"), kRubles);
}
#endif

struct DeleteCase
{
    const char *name;
    QByteArray file;
    // A grid row, counted from 1 because row 0 is the heading.
    int current;
    const char *rows; // afterwards
    int currentAfter;
};

void PrintTo(const DeleteCase &c, std::ostream *out)
{
    *out << c.name;
}

// After MiddleRow, 500 moves up into row 2, so the current row stays 2. After LastOfSeveral, row 3
// no longer exists and the current row falls back to 2.
const DeleteCase kDeleteCases[] = {
    {"MiddleRow", "5000\r\n1000\r\n500\r\n", 2, "5000=0|500=0", 2},
    {"LastOfSeveral", "5000\r\n1000\r\n500\r\n", 3, "5000=0|1000=0", 2},
    {"OnlyEntry", "100\r\n", 1, "=", 1},
    {"BlankRowStays", "", 1, "=", 1},
    {"SoleEntryWithoutADenominationStays", "\r\n", 1, "=0", 1},
};

class Deleting : public MainWindowTest, public testing::WithParamInterface<DeleteCase>
{ };

TEST_P(Deleting, RemovesTheCurrentRowOnScreenOnly)
{
    writeFile("rus.dms", GetParam().file);
    createWindow();
    showWindow();
    selectRow(GetParam().current);
    QTest::mouseClick(button("Delete"), Qt::LeftButton);
    EXPECT_EQ(rows(), GetParam().rows);
    EXPECT_EQ(grid()->rowCount() >= 2, true);
    EXPECT_EQ(grid()->currentRow(), GetParam().currentAfter);
    // The file must still hold the deleted line, byte for byte.
    EXPECT_EQ(readFile("rus.dms"), GetParam().file);
}

INSTANTIATE_TEST_SUITE_P(Rows, Deleting, testing::ValuesIn(kDeleteCases),
    [](const auto &info) { return std::string(info.param.name); });

struct KeyCase
{
    const char *name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    // Given separately because a key code alone does not carry the character, as with the Cyrillic
    // letter sent as an unknown key.
    QString text; // what the keyboard gives with the key
    const char *count; // the count afterwards, typed as "12" first
};

void PrintTo(const KeyCase &c, std::ostream *out)
{
    *out << c.name;
}

// Each case starts from "12" with the caret at its end: 7 gives "127", Backspace gives "1", and a
// refused key leaves "12". Escape returns to the loaded count, 0.
const KeyCase kKeyCases[] = {
    {"Digit", Qt::Key_7, Qt::NoModifier, QStringLiteral("7"), "127"},
    {"Backspace", Qt::Key_Backspace, Qt::NoModifier, QString(QChar(8)), "1"},
    {"Comma", Qt::Key_Comma, Qt::NoModifier, QStringLiteral(","), "12"},
    {"Point", Qt::Key_Period, Qt::NoModifier, QStringLiteral("."), "12"},
    {"Minus", Qt::Key_Minus, Qt::NoModifier, QStringLiteral("-"), "12"},
    {"Space", Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "), "12"},
    {"CyrillicLetter", Qt::Key_unknown, Qt::NoModifier, QStringLiteral("ж"), "12"},
    {"Enter", Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"), "12"},
    {"Tab", Qt::Key_Tab, Qt::NoModifier, QStringLiteral("\t"), "12"},
    // Esc reaches the grid as a key first, which takes the edit back.
    {"Escape", Qt::Key_Escape, Qt::NoModifier, QString(QChar(27)), "0"},
    // The clipboard holds "55": a paste of digits is taken where the caret is.
    {"CtrlV", Qt::Key_V, Qt::ControlModifier, QString(QChar(0x16)), "1255"},
};

class CountFilter : public MainWindowTest, public testing::WithParamInterface<KeyCase>
{ };

TEST_P(CountFilter, LetsOnlyDigitsAndBackspaceIntoACount)
{
    // Set for each case, though only the paste reads it.
    QGuiApplication::clipboard()->setText(QStringLiteral("55"));
    createWindow();
    showWindow();
    typeCount(2, QStringLiteral("12"));
    // Several cases expect "12" afterwards, which means something only if "12" was there before
    // the key.
    ASSERT_EQ(grid()->cell(1, 2), QStringLiteral("12"));
    sendKey(QApplication::focusWidget(), GetParam().key, GetParam().modifiers, GetParam().text);
    EXPECT_EQ(grid()->cell(1, 2), QString::fromUtf8(GetParam().count));
    // Heading plus three entries: no key, Enter and Tab included, may add a row.
    EXPECT_EQ(grid()->rowCount(), 4);
}

INSTANTIATE_TEST_SUITE_P(Keys, CountFilter, testing::ValuesIn(kKeyCases),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
