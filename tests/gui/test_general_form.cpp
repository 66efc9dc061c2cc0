/*
 * Runs the main form against denomination files in a test directory and checks loading, currency
 * switching, calculation, layout, focus and closing. The tests share the fixture's form:
 * createWindow builds it and showWindow triggers the first load, so files are changed and start-up
 * dialogs are given an answer before showWindow. Where the number of loads matters, an OpenCounter
 * watches a list file, and its place in the test decides which openings it sees. The grid is
 * compared through rows(), a single text with the denomination and count of each row.
 */
#include "Ugeneral.h"
#include "currencies.h"
#include "main_window_fixture.h"
#include "radio_group.h"
#include "speed_button.h"
#include "static_text.h"
#include "user_locale.h"
#include "value_list_editor.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLineEdit>
#include <QProcess>
#include <QRadioButton>
#include <QScreen>
#include <QStyleOptionGroupBox>
#include <QTest>
#include <QWindow>

#ifdef TALLIVO_POSIX_TESTS
#include <csignal>
#endif
#include <functional>
#include <string>

namespace {

const QStringList kTitles = {QStringLiteral("Номинал"), QStringLiteral("Кол-во,шт")};
// The form that rows() returns: denomination=count, with rows parted by a bar and freshly loaded
// counts at 0. A list with no entries reads as a lone "=", its blank row.
const char *const kRubleRows = "5000=0|1000=0|500=0";
const char *const kUnitRows = "100=0|20=0";

using StartUp = MainWindowTest;

#ifdef TALLIVO_POSIX_TESTS
TEST_F(StartUp, LoadsTheRubleListOnceWhenTheWindowIsFirstShown)
{
    // Both counters exist before the form does, so a file opened during construction would be
    // counted as well. The first check expects none, and the load is expected from showWindow
    // alone.
    OpenCounter rubles(m_dir->path(QString()), QStringLiteral("rus.dms"));
    OpenCounter units(m_dir->path(QString()), QStringLiteral("ue.dms"));
    ASSERT_TRUE(rubles.isValid() && units.isValid());
    createWindow();
    EXPECT_EQ(rubles.take(), 0) << "building the window raised a handler";
    showWindow();
    EXPECT_EQ(rubles.take(), 1);
    // The list of the currency that is not selected is left unread at start.
    EXPECT_EQ(units.take(), 0);
    EXPECT_EQ(money()->itemIndex(), 0);
    EXPECT_TRUE(money()->button(0)->isChecked());
    EXPECT_EQ(money()->button(0)->text(), QStringLiteral("рубль"));
    EXPECT_EQ(rows(), kRubleRows);
    EXPECT_EQ(grid()->titleCaptions(), kTitles);
    EXPECT_EQ(grid()->currentRow(), 1);
    EXPECT_EQ(total()->text(), QStringLiteral("0"));
    EXPECT_EQ(m_form->windowTitle(), QStringLiteral("Таливо-Tallivo"));
    EXPECT_TRUE(gridHasFocus());
}

#endif
TEST_F(StartUp, MissingFileIsReportedBeforeTheWindowAppearsAndLeavesTheBlankRow)
{
    removeFile("rus.dms");
    createWindow();
    ModalAnswerer answers;
    // Starts as true so that the check below fails if the dialog is never answered and the lambda
    // does not run.
    bool onScreenDuringTheBox = true;
    BoxSeen box;
    answers.add([&](QWidget *dialog) {
        // A widget has no window handle until its native window is created, so the pointer is
        // tested before it is used.
        onScreenDuringTheBox = m_form->windowHandle() && m_form->windowHandle()->isVisible();
        box = describeMessageBox(dialog);
        QTest::keyClick(dialog, Qt::Key_Return);
    });
    showWindow();
    ASSERT_EQ(answers.answered(), 1);
    EXPECT_FALSE(onScreenDuringTheBox);
    EXPECT_EQ(box.text, QStringLiteral("Файл не удается открыть"));
    EXPECT_EQ(box.title, QStringLiteral("test_general_form"));
    EXPECT_EQ(box.icon, QMessageBox::NoIcon);
    EXPECT_EQ(grid()->titleCaptions(), kTitles);
    // The title row and one blank row. The blank row is no entry, hence the entry count of 0
    // beside it.
    EXPECT_EQ(grid()->rowCount(), 2);
    EXPECT_EQ(grid()->strings().entryCount(), 0);
    EXPECT_EQ(rows(), "=");
    EXPECT_EQ(money()->itemIndex(), 0);
}

#ifdef TALLIVO_POSIX_TESTS
// A way of selecting a currency. The test passes the wanted index, which the mouse clicks directly
// and the arrow key reaches from the current item.
struct SwitchCase
{
    const char *name;
    std::function<void(MainWindowTest &test, RadioGroup &money, int index)> select;
};

void PrintTo(const SwitchCase &c, std::ostream *out)
{
    *out << c.name;
}

class CurrencySwitch : public MainWindowTest, public testing::WithParamInterface<SwitchCase>
{ };

const SwitchCase kSwitchCases[] = {
    {"ByMouse", [](MainWindowTest &test, RadioGroup &, int index) { test.clickCurrency(index); }},
    {"ByArrowKey",
        [](MainWindowTest &, RadioGroup &money, int) {
            // The index is ignored because one step is enough between two items: Right goes from
            // item 0 to item 1, and on the way back it has to wrap from item 1 to item 0.
            money.button(money.itemIndex())->setFocus(Qt::TabFocusReason);
            pressOnFocus(Qt::Key_Right);
        }},
};

TEST_P(CurrencySwitch, ReloadsTheChosenFileAndLosesTypedCounts)
{
    createWindow();
    showWindow();
    // Created after the window is shown, so the load at start is not counted and the numbers below
    // belong to the switches.
    OpenCounter rubles(m_dir->path(QString()), QStringLiteral("rus.dms"));
    OpenCounter units(m_dir->path(QString()), QStringLiteral("ue.dms"));
    // A value placed by hand that does not follow from the rows, so a switch that cleared or
    // recalculated the total would be noticed.
    total()->setText(QStringLiteral("123,00"));
    typeCount(2, QStringLiteral("7"));
    ASSERT_EQ(rows(), "5000=0|1000=7|500=0");

    GetParam().select(*this, *money(), 1);
    EXPECT_EQ(money()->itemIndex(), 1);
    EXPECT_EQ(rows(), kUnitRows);
    EXPECT_EQ(grid()->titleCaptions(), kTitles);
    EXPECT_EQ(grid()->currentRow(), 1);
    EXPECT_EQ(units.take(), 1);
    EXPECT_EQ(rubles.take(), 0) << "the list on screen was saved on the switch";

    // Going back reads the file again, so the 7 typed beside 1000 is gone and the rows are as
    // first loaded.
    GetParam().select(*this, *money(), 0);
    EXPECT_EQ(money()->itemIndex(), 0);
    EXPECT_EQ(rows(), kRubleRows);
    EXPECT_EQ(rubles.take(), 1);
    EXPECT_EQ(total()->text(), QStringLiteral("123,00")) << "a switch touched the total";
    // The files still have their first content, so the typed count was lost and not written back.
    EXPECT_EQ(readFile("rus.dms"), kRubles);
    EXPECT_EQ(readFile("ue.dms"), kUnits);
}

INSTANTIATE_TEST_SUITE_P(Selection, CurrencySwitch, testing::ValuesIn(kSwitchCases),
    [](const auto &info) { return std::string(info.param.name); });

#endif
// The choice's items are the form's; the files and the count sheet's name come from the table of
// currencies: both must name the same currencies in the same order.
TEST_F(MainWindowTest, TheChoiceOffersTheCurrenciesOfTheTableInItsOrder)
{
    createWindow();
    QStringList names;
    for (const Currency &currency : kCurrencies)
        names << QString::fromUtf8(currency.name);
    EXPECT_EQ(money()->items(), names);
    // The literal names catch a change made to the form and the table alike, which the comparison
    // above would let through.
    EXPECT_EQ(names, QStringList({QStringLiteral("рубль"), QStringLiteral("условная единица")}));
}

TEST_F(MainWindowTest, SwitchToAMissingFileEmptiesTheList)
{
    removeFile("ue.dms");
    createWindow();
    showWindow();
    ModalAnswerer answers;
    answers.addMessageBox();
    clickCurrency(1);
    ASSERT_EQ(answers.answered(), 1);
    EXPECT_EQ(answers.boxes().at(0).text, QStringLiteral("Файл не удается открыть"));
    EXPECT_EQ(rows(), "=");
    EXPECT_EQ(grid()->titleCaptions(), kTitles);
    // The failed load does not undo the choice: the second currency stays selected, over a list
    // without entries, and the ruble rows are not kept.
    EXPECT_EQ(money()->itemIndex(), 1);
}

#ifdef TALLIVO_POSIX_TESTS
struct NoReloadCase
{
    const char *name;
    // Where to click in the currency group.
    std::function<QPoint(RadioGroup &money)> at;
};

// Asks the style where it draws the group's title, since that place differs between styles. The
// option needs the title text and the label among its subcontrols, because the rectangle is
// computed from them; the result is in the group's own coordinates.
QPoint captionOf(RadioGroup &money)
{
    QStyleOptionGroupBox option;
    option.initFrom(&money);
    option.text = money.title();
    option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
    return money.style()
        ->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, &money)
        .center();
}

// Three clicks that leave the selection as it is: on the item already selected, on the title, and
// on the frame, one pixel from the left and two above the bottom.
const NoReloadCase kNoReloadCases[] = {
    {"SelectedItem", [](RadioGroup &money) { return money.button(0)->geometry().center(); }},
    {"Caption", captionOf},
    {"Frame", [](RadioGroup &money) { return QPoint(1, money.height() - 2); }},
};

void PrintTo(const NoReloadCase &c, std::ostream *out)
{
    *out << c.name;
}

class NoReload : public MainWindowTest, public testing::WithParamInterface<NoReloadCase>
{ };

TEST_P(NoReload, ClickThatSelectsNoOtherItemKeepsTheTypedCounts)
{
    createWindow();
    showWindow();
    typeCount(1, QStringLiteral("3"));
    // Counts from here on, after the load at start, so a single opening would mean that the click
    // had reloaded the list.
    OpenCounter rubles(m_dir->path(QString()), QStringLiteral("rus.dms"));
    const QPoint at = GetParam().at(*money());
    // A click on an item goes to the item itself, as the mouse would deliver it.
    QWidget *target = money()->childAt(at) ? money()->childAt(at) : money();
    // The point is given in the group's coordinates and has to be converted to those of the child
    // that receives the click.
    QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, target->mapFrom(money(), at));
    EXPECT_EQ(rubles.take(), 0);
    EXPECT_EQ(rows(), "5000=3|1000=0|500=0");
    EXPECT_EQ(money()->itemIndex(), 0);
}

INSTANTIATE_TEST_SUITE_P(Targets, NoReload, testing::ValuesIn(kNoReloadCases),
    [](const auto &info) { return std::string(info.param.name); });

#endif
using Calculation = MainWindowTest;

TEST_F(Calculation, UsesTheDecimalSeparatorOfEachPress)
{
    writeFile("rus.dms", QByteArray("1000\r\n0,5\r\n"));
    createWindow();
    showWindow();
    typeCount(1, QStringLiteral("3"));
    typeCount(2, QStringLiteral("4"));
    ASSERT_EQ(rows(), "1000=3|0,5=4");
    QTest::mouseClick(button("Calculate"), Qt::LeftButton);
    // 1000 × 3 + 0,5 × 4 = 3002, with two decimals after the comma.
    EXPECT_EQ(total()->text(), QStringLiteral("3002,00"));

    // Changes the separator while the list stays loaded. The text 0,5 that converted a moment ago
    // now fails, so the separator cannot have been fixed at start or at loading, and the earlier
    // total stays in place.
    setDecimalSeparator(QLatin1Char('.'));
    ModalAnswerer answers;
    answers.addMessageBox();
    QTest::mouseClick(button("Calculate"), Qt::LeftButton);
    ASSERT_EQ(answers.answered(), 1);
    EXPECT_EQ(
        answers.boxes().at(0).text, QStringLiteral("'0,5' is not a valid floating point value."));
    EXPECT_EQ(total()->text(), QStringLiteral("3002,00"));
}

TEST_F(Calculation, ExceptionReachesTheDisplayAndTheProgramGoesOn)
{
    writeFile("rus.dms", QByteArray("abc\r\n100\r\n"));
    createWindow();
    showWindow();
    // Placed by hand, so that a calculation which cleared or partly filled the box before failing
    // would show.
    total()->setText(QStringLiteral("7,00"));
    ModalAnswerer answers;
    answers.addMessageBox();
    QTest::mouseClick(button("Calculate"), Qt::LeftButton);
    ASSERT_EQ(answers.answered(), 1);
    const BoxSeen &box = answers.boxes().at(0);
    EXPECT_EQ(box.text, QStringLiteral("'abc' is not a valid floating point value."));
    EXPECT_EQ(box.icon, QMessageBox::Critical);
    EXPECT_EQ(box.title, QStringLiteral("test_general_form"));
    EXPECT_EQ(total()->text(), QStringLiteral("7,00"));
    // Activation and focus are back where they were.
    EXPECT_TRUE(QTest::qWaitForWindowActive(m_form.get()));
    EXPECT_TRUE(gridHasFocus());

    // Still running: the other currency loads and totals.
    clickCurrency(1);
    // Row 2 of the second currency is 20, so the total is 100 × 0 + 20 × 5 = 100,00.
    typeCount(2, QStringLiteral("5"));
    QTest::mouseClick(button("Calculate"), Qt::LeftButton);
    EXPECT_EQ(total()->text(), QStringLiteral("100,00"));
}

using Layout = MainWindowTest;

TEST_F(Layout, WindowIsCentredSizeableAndHasNoMaximiseButton)
{
    createWindow();
    showWindow();
    const QRect outer = m_form->frameGeometry();
    // The size includes the window frame, so the client area is smaller than this by the borders
    // and the title bar.
    EXPECT_EQ(outer.size(), QSize(282, 394));
    const QRect screen = m_form->screen()->geometry();
    // On a screen 1920 wide the left edge is (1920 - 282) / 2 = 819. On one narrower than the
    // window the difference is negative, and max keeps the window at the screen's edge.
    EXPECT_EQ(outer.left(), screen.left() + std::max(0, (screen.width() - 282) / 2));
    EXPECT_EQ(outer.top(), screen.top() + std::max(0, (screen.height() - 394) / 2));
    const Qt::WindowFlags flags = m_form->windowFlags();
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    // Equal minimum and maximum sizes would fix the window's size, so a difference means it can be
    // resized.
    EXPECT_NE(m_form->minimumSize(), m_form->maximumSize());
}

TEST_F(Layout, ResizingMovesNoControl)
{
    createWindow();
    showWindow();
    std::vector<std::pair<QWidget *, QRect>> before;
    // Only the form's direct children are recorded. Widgets deeper inside, such as the parts of
    // the grid, are placed by their own parent.
    for (QWidget *child : m_form->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        before.emplace_back(child, child->geometry());
    m_form->resize(m_form->width() + 120, m_form->height() + 80);
    // Lets pending layout and resize events take effect first; otherwise a control that moves late
    // would still be at its old place when compared.
    QCoreApplication::processEvents();
    for (const auto &[child, geometry] : before)
        EXPECT_EQ(child->geometry(), geometry) << child->objectName().toStdString();
}

TEST_F(Layout, NoCaptionIsCut)
{
    createWindow();
    showWindow();
    for (const char *name : {"Add", "Calculate", "Delete", "About"}) {
        SpeedButton *speed = button(name);
        // Measured with the button's own font, so the check follows the font that is really in use
        // on the machine.
        const QFontMetrics metrics = speed->fontMetrics();
        EXPECT_LE(metrics.horizontalAdvance(speed->text()), speed->rect().width()) << name;
        EXPECT_LE(metrics.height(), speed->rect().height()) << name;
    }
    for (int index : {0, 1}) {
        QRadioButton *item = money()->button(index);
        // The size hint of a radio button covers the round indicator and its gap as well as the
        // text.
        EXPECT_LE(item->sizeHint().width(), item->width()) << "item " << index;
        EXPECT_TRUE(money()->rect().contains(item->geometry())) << "item " << index;
    }
    auto *caption = m_form->findChild<StaticText *>(QStringLiteral("StaticText1"));
    ASSERT_NE(caption, nullptr);
    EXPECT_LE(caption->sizeHint().width(), caption->width());
    EXPECT_LE(caption->geometry().right(), total()->geometry().left()) << "the caption overlaps";
    EXPECT_TRUE(caption->font().bold());
    EXPECT_EQ(caption->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    EXPECT_EQ(caption->frameShape(), QFrame::Box);
    EXPECT_EQ(caption->lineWidth(), 1);
    EXPECT_EQ(m_form->font().pixelSize(), 11);
}

// Follows the Tab key once round. Of the two currencies only the selected one is a stop, the speed
// buttons take no focus at all, and the total box is a stop although it is read-only.
TEST_F(Layout, TabCyclesThroughTheGridTheSelectedCurrencyAndTheTotal)
{
    createWindow();
    showWindow();
    ASSERT_TRUE(gridHasFocus());
    pressOnFocus(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), money()->button(0));
    pressOnFocus(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), total());
    pressOnFocus(Qt::Key_Tab);
    EXPECT_TRUE(gridHasFocus());
    for (const char *name : {"Add", "Calculate", "Delete", "About"})
        EXPECT_EQ(button(name)->focusPolicy(), Qt::NoFocus) << name;
    EXPECT_TRUE(total()->isReadOnly());
}

TEST_F(Layout, EveryControlHasARussianAccessibleName)
{
    createWindow();
    const QList<QWidget *> controls = {grid(), money(), total(), button("Add"), button("Calculate"),
        button("Delete"), button("About")};
    for (QWidget *control : controls) {
        const QString name = control->accessibleName();
        // One Cyrillic letter is enough, so a name may also contain digits or Latin text, while an
        // empty name fails.
        EXPECT_TRUE(std::any_of(
            name.begin(), name.end(), [](QChar c) { return c.script() == QChar::Script_Cyrillic; }))
            << control->objectName().toStdString() << ": " << name.toStdString();
    }
}

using Closing = MainWindowTest;

#ifdef TALLIVO_POSIX_TESTS
TEST_F(Closing, TerminationSignalClosesTheWindowThroughItsClosePath)
{
    createWindow();
    showWindow();
    // By default this signal would end the test program itself, so getting past this line already
    // depends on a handler. The window may close later, from the event loop, hence the wait.
    ASSERT_EQ(std::raise(SIGTERM), 0);
    EXPECT_TRUE(waitFor([&] { return !m_form->isVisible(); }));
}

TEST_F(Closing, ProgramEndsWithExitCodeZeroAfterATerminationSignal)
{
    // Uses the built program as a separate process, because an exit code belongs to a whole
    // process and cannot be seen from a form inside the test.
    QProcess program;
    ASSERT_NO_FATAL_FAILURE(terminateOnceShown(program, [&](QProcess &p) {
        prepareProgram(p);
        p.start(QStringLiteral(TALLIVO_PROGRAM), QStringList());
    }));
}
#endif

} // namespace
