/*
 * Exercises a two-column grid of keys and editable values through real key, mouse, input method
 * and focus events, and checks the list, the model and the cell editor after them. Most cases
 * share one fixture, which puts the grid between two line edits, records the characters handed to
 * the key-press handler and can filter them. A test loads "key=value" lines, focuses a row, acts,
 * then compares the stored entries with what the editor shows. The parameterised suites keep their
 * inputs and expected results in tables of named cases. Grid rows are numbered from 1 and model
 * rows from 0, so conversions by one recur throughout.
 */
#include "value_list_editor.h"
#include "window_test_support.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStyledItemDelegate>
#include <QTest>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

// googletest finds this by argument-dependent lookup, so it has to stand in the global namespace
// beside QString. Inside the unnamed namespace below it would not be found, and failure messages
// would lose the readable text.
void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

QWidget *focused()
{
    return QApplication::focusWidget();
}

// The view owns the current row: a request to move it goes to the view, as a click's does.
void setCurrentRow(ValueListEditor &grid, int row)
{
    // Grid row numbers count the title row as 0 while the model holds data rows only, so grid row
    // 3 is model row 2. Column 1 is the value column, the only one that can be current.
    grid.setCurrentIndex(grid.model()->index(row - 1, 1));
}

// A count stored as the cell editor stores it.
void setValue(ValueListEditor &grid, int row, const QString &text)
{
    // Writes straight through the model, with no key event, so the key-press handler takes no part
    // in it.
    grid.model()->setData(grid.model()->index(row - 1, 1), text);
}

// A window with a control before and after the grid, so that the focus has somewhere to go.
class GridFixture : public testing::Test
{
protected:
    // The three children are created in the order before, grid, after, because Qt's default tab
    // order follows creation order and the Tab tests rely on it. All three belong to m_window,
    // which deletes them.
    void SetUp() override
    {
        m_window.resize(300, 320);
        m_before = new QLineEdit(&m_window);
        m_before->setGeometry(0, 0, 100, 20);
        m_grid = new ValueListEditor(&m_window);
        m_grid->setGeometry(0, 30, 261, 217);
        m_after = new QLineEdit(&m_window);
        m_after->setGeometry(0, 260, 100, 20);
        m_grid->setOnKeyPress([this](QObject *sender, QChar &key) {
            EXPECT_EQ(sender, m_grid);
            // The character is recorded before m_filter may change it, so m_calls holds what was
            // typed and not what was kept. With aBecomesFive, typing "a" records "a" while the
            // cell ends up with "5".
            m_calls.append(key);
            // What the editor held when the character arrived tells whether it came first.
            m_valueAtCall.append(m_grid->cell(1, m_grid->currentRow()));
            if (m_filter)
                m_filter(key);
        });
        m_window.show();
        // Keyboard focus needs an active window. A failure here is fatal, so googletest skips the
        // test body instead of running it without focus.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&m_window));
    }

    // Lines "key=value", appended in order. The first line must not be the empty entry "=",
    // which an append would fill again.
    void load(const std::vector<const char *> &lines)
    {
        // The split is at the first '=', so "=7" is an empty key with value "7" and "x=" is key
        // "x" with an empty value. Each line needs an '=': without one, both the key and the value
        // would be the whole line.
        for (const char *line : lines) {
            const QString text = QString::fromUtf8(line);
            const qsizetype equals = text.indexOf(QLatin1Char('='));
            m_grid->insertRow(text.left(equals), text.mid(equals + 1));
        }
    }

    // Chooses the row before giving the focus, so the editor opens directly on that row. Calling
    // it also counts as leaving the row that was current before.
    void focusGrid(int row = 1)
    {
        setCurrentRow(*m_grid, row);
        m_grid->setFocus(Qt::OtherFocusReason);
    }

    // Null when the current cell has no widget on it or that widget is not a QLineEdit, so callers
    // can use it to test whether an editor is open.
    QLineEdit *editor() const
    {
        return qobject_cast<QLineEdit *>(m_grid->indexWidget(m_grid->currentIndex()));
    }

    // Counts entries and not grid rows, so the blank row that an empty list still shows yields no
    // key. An entry with an empty key does yield an empty string.
    QStringList keys() const
    {
        QStringList result;
        for (int row = 1; row <= m_grid->strings().entryCount(); ++row)
            result << m_grid->cell(0, row);
        return result;
    }

    // The cell's rectangle is in viewport coordinates, so the event goes to the viewport and not
    // to the grid. The cell must be scrolled into view, or the point falls outside.
    void clickCell(int row, int column, bool twice = false)
    {
        const QPoint centre = m_grid->visualRect(m_grid->model()->index(row - 1, column)).center();
        if (twice)
            QTest::mouseDClick(m_grid->viewport(), Qt::LeftButton, Qt::NoModifier, centre);
        else
            QTest::mouseClick(m_grid->viewport(), Qt::LeftButton, Qt::NoModifier, centre);
    }

    // A view lays itself out, and shows or hides its scroll bars, when the event loop next runs.
    void settle() const
    {
        m_grid->doItemsLayout();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }

    // The editor is on the current value cell and has the focus, as whenever the grid has it.
    void expectEditorOnCurrentCell() const
    {
        // Ties together four things that have to agree: the current index, the current row number,
        // the focus and the text of the editor. Only the vertical centres are compared, so the
        // editor may differ from the cell in size. The fatal check on the pointer returns from
        // this helper alone, which protects the lines below it but does not end the calling test.
        const QModelIndex current = m_grid->currentIndex();
        EXPECT_EQ(current.row(), m_grid->currentRow() - 1);
        EXPECT_EQ(current.column(), 1);
        QLineEdit *edit = editor();
        ASSERT_NE(edit, nullptr);
        EXPECT_EQ(focused(), edit);
        EXPECT_EQ(edit->text(), m_grid->cell(1, m_grid->currentRow()));
        EXPECT_EQ(edit->geometry().center().y(), m_grid->visualRect(current).center().y());
    }

    // Held by value, so its children go with the fixture; the three pointers below do not own what
    // they point to.
    QWidget m_window;
    QLineEdit *m_before = nullptr;
    ValueListEditor *m_grid = nullptr;
    QLineEdit *m_after = nullptr;
    // Each character the handler was given, in order and before filtering.
    QString m_calls;
    // Runs parallel to m_calls: one cell text for each recorded character.
    QStringList m_valueAtCall;
    // Null lets every character through unchanged. A test sets it before it types.
    void (*m_filter)(QChar &) = nullptr;
};

// Setting the character to null is how a handler cancels it. Backspace is let through explicitly
// because it reaches the handler as a character too, and would otherwise be cancelled along with
// the letters.
void digitsOnly(QChar &key)
{
    if (!key.isDigit() && key != u'\b')
        key = QChar();
}

void cancelAll(QChar &key)
{
    key = QChar();
}

void aBecomesFive(QChar &key)
{
    if (key == u'a')
        key = u'5';
}

// ---------------------------------------------------------------------------------------------
// The model under Qt's own consistency checks, through every kind of change the grid makes.

TEST(ValueListModelTest, PassesTheModelTesterThroughEveryListChange)
{

    ValueListEditor grid;
    const ValueList &list = grid.strings();
    QAbstractItemModel *model = grid.model();
    // Attached while the list is still empty, so it is in place for every change below. Declared
    // after the grid, it is also destroyed before the model it watches.
    ModelTesterChecks checks(model);

    // Every cell of the model against the grid's, with the grid's row numbering one ahead.
    const auto mirrorsList = [&](const char *step) {
        // The grid counts its title row and the model does not: an empty list gives 2 and 1. The
        // check is fatal because the loop below relies on matching counts, but it leaves only this
        // lambda, so later steps still run.
        ASSERT_EQ(model->rowCount(), grid.rowCount() - 1) << step;
        // Cells of a table have no children, so asking for the rows below a valid index must give
        // 0.
        EXPECT_EQ(model->rowCount(model->index(0, 0)), 0) << step;
        for (int row = 0; row < model->rowCount(); ++row) {
            for (int column = 0; column < 2; ++column) {
                EXPECT_EQ(model->index(row, column).data().toString(), grid.cell(column, row + 1))
                    << step << " row " << row << " column " << column;
            }
            // Key cells cannot be selected and value cells can be edited, for the blank row as
            // well as for real entries.
            EXPECT_FALSE(model->index(row, 0).flags() & Qt::ItemIsSelectable) << step;
            EXPECT_TRUE(model->index(row, 1).flags() & Qt::ItemIsEditable) << step;
        }
    };

    mirrorsList("empty");
    // The list is empty, so this entry takes over the blank row and the row count stays 2. The two
    // inserts after the check add rows.
    grid.insertRow(QStringLiteral("10"), QStringLiteral("0"));
    mirrorsList("blank row filled");
    grid.insertRow(QStringLiteral("50"), QStringLiteral("0"));
    grid.insertRow(QStringLiteral("100"), QStringLiteral("0"));
    mirrorsList("appended");
    // Row 2 loses its value but keeps the key "50", so it is not an empty entry. The entry
    // appended next has neither key nor value; it is made current as row 4 and then left for row
    // 1, which removes it.
    setValue(grid, 2, QString());
    grid.insertRow(QString(), QString());
    setCurrentRow(grid, 4);
    setValue(grid, 4, QString());
    setCurrentRow(grid, 1);
    mirrorsList("empty entry removed on leaving it");
    setValue(grid, 3, QStringLiteral("7"));
    mirrorsList("value set");
    // With the title row counted, the last data row is rowCount() - 1: three entries give a count
    // of 4 and a last row of 3.
    setCurrentRow(grid, grid.rowCount() - 1);
    grid.deleteRow(grid.currentRow());
    mirrorsList("last row deleted");
    grid.resetRows([](ValueList &rows) {
        rows.clear();
        for (int i = 0; i < 50; ++i)
            rows.append(QString::number(i), QStringLiteral("0"));
    });
    mirrorsList("bulk reload");
    // Entries below a deleted one move up, so row 1 is the next to go each time round. The list is
    // held by reference, so its count falls with each deletion and ends the loop.
    while (list.entryCount() > 0)
        grid.deleteRow(1);
    mirrorsList("every row deleted");
    grid.resetRows(
        [](ValueList &rows) { rows.setValueOf(QStringLiteral("1"), QStringLiteral("2")); });
    grid.resetRows([](ValueList &rows) { rows.clear(); });
    mirrorsList("cleared");

    // Created only now, so it counts just the change of titles. Both captions are expected in a
    // single signal.
    QSignalSpy headers(model, &QAbstractItemModel::headerDataChanged);
    grid.setTitleCaptions({QStringLiteral("Номинал"), QStringLiteral("Кол-во,шт")});
    EXPECT_EQ(headers.count(), 1);
    EXPECT_EQ(model->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Номинал"));
    EXPECT_EQ(model->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Кол-во,шт"));
}

TEST(ValueListEditorTest, StartsWithDefaultTitlesAndTheValueCellOfRowOneCurrent)
{
    ValueListEditor grid;
    EXPECT_EQ(grid.titleCaptions(), QStringList({QStringLiteral("Key"), QStringLiteral("Value")}));
    EXPECT_EQ(grid.model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Value"));
    // A grid without entries still has two rows: the titles and one blank row to type into. Row 1
    // is therefore current from the start, at model row 0.
    EXPECT_EQ(grid.rowCount(), 2);
    EXPECT_EQ(grid.currentRow(), 1);
    EXPECT_EQ(grid.currentIndex(), grid.model()->index(0, 1));
    EXPECT_TRUE(grid.verticalHeader()->isHidden());
}

// ---------------------------------------------------------------------------------------------
// Moving the current row.

struct MoveCase
{
    const char *name;
    int start;
    // Takes the base fixture because the class that runs the case is declared after this struct.
    // Cases that need more cast down to it, which is valid since the test passes itself.
    std::function<void(GridFixture &)> act;
    // The current row afterwards, numbered from 1.
    int expected;
};

// The using declaration makes the protected helper public. The lambdas in the table are not
// members of the fixture, so they could not call it otherwise.
class GridMoves : public GridFixture, public testing::WithParamInterface<MoveCase>
{
public:
    using GridFixture::clickCell;
};

// Forty entries, more than the grid shows, so Ctrl+Down has to scroll.
const std::vector<const char *> kForty = [] {
    // The returned pointers point into these strings, so the strings are static and outlive the
    // lambda. They are all added before the first pointer is taken, since growth of the vector
    // moves the strings and could leave earlier pointers dangling.
    static std::vector<std::string> lines;
    std::vector<const char *> result;
    for (int i = 1; i <= 40; ++i)
        lines.push_back("k" + std::to_string(i) + "=" + std::to_string(i));
    for (const std::string &line : lines)
        result.push_back(line.c_str());
    return result;
}();

const MoveCase kMoveCases[] = {
    {"Up", 5, [](GridFixture &) { pressOnFocus(Qt::Key_Up); }, 4},
    {"UpOnTheFirstRow", 1, [](GridFixture &) { pressOnFocus(Qt::Key_Up); }, 1},
    {"Down", 5, [](GridFixture &) { pressOnFocus(Qt::Key_Down); }, 6},
    {"DownOnTheLastRowAddsNone", 40, [](GridFixture &) { pressOnFocus(Qt::Key_Down); }, 40},
    {"CtrlUpGoesToTheFirstRow", 20,
        [](GridFixture &) { pressOnFocus(Qt::Key_Up, Qt::ControlModifier); }, 1},
    {"CtrlDownGoesToTheLastRow", 3,
        [](GridFixture &) { pressOnFocus(Qt::Key_Down, Qt::ControlModifier); }, 40},
    {"ClickOnAValueCell", 2, [](GridFixture &f) { static_cast<GridMoves &>(f).clickCell(6, 1); },
        6},
    {"ClickOnAKeyCellMovesNothing", 2,
        [](GridFixture &f) { static_cast<GridMoves &>(f).clickCell(6, 0); }, 2},
    {"DoubleClickOnAKeyCellMovesNothing", 2,
        [](GridFixture &f) { static_cast<GridMoves &>(f).clickCell(6, 0, true); }, 2},
    {"LeftFromTheValueCellStaysInIt", 2,
        [](GridFixture &) {
            // Home puts the cursor before the first character, so both Left keys have nowhere to
            // go within the text. If the view took them, they would aim at the key cell; the row
            // and column must stay as they were.
            pressOnFocus(Qt::Key_Home);
            pressOnFocus(Qt::Key_Left);
            pressOnFocus(Qt::Key_Left, Qt::ControlModifier);
        },
        2},
};

TEST_P(GridMoves, MovesTheCurrentRowOnTheValueColumn)
{
    load(kForty);
    focusGrid(GetParam().start);
    GetParam().act(*this);
    EXPECT_EQ(m_grid->currentRow(), GetParam().expected);
    // Forty entries and the title row: no movement, not even Down on row 40, may add one.
    EXPECT_EQ(m_grid->rowCount(), 41);
    expectEditorOnCurrentCell();
    EXPECT_TRUE(m_grid->viewport()->rect().contains(m_grid->visualRect(m_grid->currentIndex())));
    EXPECT_TRUE(m_calls.isEmpty()) << "no key of these types a character";
}

// The case name becomes part of the test name, so it may hold only letters, digits and underscores
// and must be unique within its table. The same holds for the other suites.
INSTANTIATE_TEST_SUITE_P(Grid, GridMoves, testing::ValuesIn(kMoveCases),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(GridFixture, KeyCellIsRefusedAsCurrentIndexFromCode)
{
    load({"a=1", "b=2", "c=3"});
    focusGrid(2);
    // Asks for the key cell of row 1 while row 2 is current. A refusal leaves the whole position
    // alone: it does not move to the value cell of row 1 either.
    m_grid->setCurrentIndex(m_grid->model()->index(0, 0));
    EXPECT_EQ(m_grid->currentRow(), 2);
    EXPECT_EQ(m_grid->currentIndex(), m_grid->model()->index(1, 1));
    // The value cell of a row is taken as a request to move there.
    m_grid->setCurrentIndex(m_grid->model()->index(2, 1));
    EXPECT_EQ(m_grid->currentRow(), 3);
    expectEditorOnCurrentCell();
}

TEST_F(GridFixture, PageKeysMoveByTheRowsInView)
{
    load(kForty);
    focusGrid(1);
    // Rows that fit in the viewport, each 18 pixels high.
    const int page = m_grid->viewport()->height() / 18;
    // With a page of one row, Page Down could not be told from Down.
    ASSERT_GT(page, 1);
    pressOnFocus(Qt::Key_PageDown);
    EXPECT_EQ(m_grid->currentRow(), 1 + page);
    pressOnFocus(Qt::Key_PageDown);
    EXPECT_EQ(m_grid->currentRow(), 1 + 2 * page);
    EXPECT_TRUE(m_grid->viewport()->rect().contains(m_grid->visualRect(m_grid->currentIndex())));
    // Two presses undo the two above; the third has to stop at row 1.
    pressOnFocus(Qt::Key_PageUp);
    pressOnFocus(Qt::Key_PageUp);
    pressOnFocus(Qt::Key_PageUp);
    EXPECT_EQ(m_grid->currentRow(), 1);
    expectEditorOnCurrentCell();
}

// ---------------------------------------------------------------------------------------------
// The keyboard never adds or deletes rows.

struct RowKeyCase
{
    const char *name;
    int start;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
};

class GridRowKeys : public GridFixture, public testing::WithParamInterface<RowKeyCase>
{ };

const RowKeyCase kRowKeyCases[] = {
    {"Insert", 2, Qt::Key_Insert, Qt::NoModifier},
    {"InsertOnTheLastRow", 3, Qt::Key_Insert, Qt::NoModifier},
    {"CtrlDelete", 2, Qt::Key_Delete, Qt::ControlModifier},
    {"CtrlDeleteOnTheLastRow", 3, Qt::Key_Delete, Qt::ControlModifier},
    {"DownOnTheLastRow", 3, Qt::Key_Down, Qt::NoModifier},
    {"CtrlDownOnTheLastRow", 3, Qt::Key_Down, Qt::ControlModifier},
};

TEST_P(GridRowKeys, LeaveTheRowsAsTheyAre)
{
    load({"a=1", "b=2", "c=3"});
    focusGrid(GetParam().start);
    pressOnFocus(GetParam().key, GetParam().modifiers);
    EXPECT_EQ(keys(), QStringList({"a", "b", "c"}));
    // Joining the three values checks their text and their order at once: a lost digit or a
    // swapped row would change "123".
    EXPECT_EQ(m_grid->cell(1, 1) + m_grid->cell(1, 2) + m_grid->cell(1, 3), QStringLiteral("123"));
    EXPECT_EQ(m_grid->currentRow(), GetParam().start);
    expectEditorOnCurrentCell();
}

INSTANTIATE_TEST_SUITE_P(Grid, GridRowKeys, testing::ValuesIn(kRowKeyCases),
    [](const auto &info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------
// A row whose key and value are both empty goes when the current row leaves it.

struct EmptyRowCase
{
    const char *name;
    // Lines for load(), so the first one must not be "=".
    std::vector<const char *> lines;
    int start;
    std::function<void(GridFixture &)> act;
    QStringList keysAfter;
    // Numbered after the removal. In LeftDownwards, Down goes from row 2 to "c" in row 3, and once
    // the empty row 2 is gone "c" is row 2.
    int currentAfter;
    // Pins down which entry is current, since the row number alone could match a neighbour after
    // the rows have shifted.
    const char *currentKey;
};

class GridEmptyRows : public GridFixture, public testing::WithParamInterface<EmptyRowCase>
{
public:
    using GridFixture::clickCell;
};

// In LeftByAClickBelow the click lands on "d" in row 4, which becomes row 3 when row 2 goes.
// Entries with only a key or only a value stay, so there the target keeps its number: Down from
// row 2 ends on row 3.
const EmptyRowCase kEmptyRowCases[] = {
    {"LeftDownwards", {"a=1", "=", "c=3"}, 2, [](GridFixture &) { pressOnFocus(Qt::Key_Down); },
        {"a", "c"}, 2, "c"},
    {"LeftUpwards", {"a=1", "=", "c=3"}, 2, [](GridFixture &) { pressOnFocus(Qt::Key_Up); },
        {"a", "c"}, 1, "a"},
    {"LeftForTheFirstRow", {"a=1", "b=2", "="}, 3,
        [](GridFixture &) { pressOnFocus(Qt::Key_Up, Qt::ControlModifier); }, {"a", "b"}, 1, "a"},
    {"LeftByAClickBelow", {"a=1", "=", "c=3", "d=4"}, 2,
        [](GridFixture &f) { static_cast<GridEmptyRows &>(f).clickCell(4, 1); }, {"a", "c", "d"}, 3,
        "d"},
    {"CountErasedThenLeft", {"a=1", "=7", "c=3"}, 2,
        [](GridFixture &) {
            // Removes the only digit, "7", and so turns an entry with a value into an empty one.
            // The row goes only with the Down that follows.
            pressOnFocus(Qt::Key_Backspace);
            pressOnFocus(Qt::Key_Down);
        },
        {"a", "c"}, 2, "c"},
    {"StaysWhileCurrent", {"a=1", "=", "c=3"}, 2,
        [](GridFixture &) { pressOnFocus(Qt::Key_Insert); }, {"a", "", "c"}, 2, ""},
    {"KeyOnlyStays", {"a=1", "x=", "c=3"}, 2, [](GridFixture &) { pressOnFocus(Qt::Key_Down); },
        {"a", "x", "c"}, 3, "c"},
    {"ValueOnlyStays", {"a=1", "=5", "c=3"}, 2, [](GridFixture &) { pressOnFocus(Qt::Key_Down); },
        {"a", "", "c"}, 3, "c"},
    {"ClickOnAKeyCellLeavesNothing", {"a=1", "=", "c=3"}, 2,
        [](GridFixture &f) { static_cast<GridEmptyRows &>(f).clickCell(3, 0); }, {"a", "", "c"}, 2,
        ""},
};

TEST_P(GridEmptyRows, AreRemovedOnlyWhenTheCurrentRowLeavesThem)
{
    load(GetParam().lines);
    focusGrid(GetParam().start);
    GetParam().act(*this);
    EXPECT_EQ(keys(), GetParam().keysAfter);
    EXPECT_EQ(m_grid->currentRow(), GetParam().currentAfter);
    EXPECT_EQ(m_grid->cell(0, m_grid->currentRow()), QString::fromUtf8(GetParam().currentKey));
    expectEditorOnCurrentCell();
}

INSTANTIATE_TEST_SUITE_P(Grid, GridEmptyRows, testing::ValuesIn(kEmptyRowCases),
    [](const auto &info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------
// The key-press handler: every typed character once, before the editor acts on it.

struct TypingCase
{
    const char *name;
    std::vector<const char *> lines;
    void (*filter)(QChar &);
    std::function<void(GridFixture &)> act;
    // What the handler received, including characters it cancelled.
    QString calls;
    // The text stored in row 1 afterwards, after filtering.
    QString value;
    // Tells the blank row from an entry: a cancelled character typed into an empty list must leave
    // 0.
    int entries;
};

class GridTyping : public GridFixture, public testing::WithParamInterface<TypingCase>
{
public:
    // Lets a case send events to the grid itself instead of to the focused editor.
    QWidget *grid() const { return m_grid; }
};

// The clipboard is filled first because the shortcut reads it at once.
void pasteShortcut(const QString &clip, Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    QGuiApplication::clipboard()->setText(clip);
    pressOnFocus(key, modifiers);
}

// Sends text the way an input method does, with no key events, to whatever has the focus. Unlike a
// paste, a commit is filtered character by character: "1x2" under digitsOnly leaves "12", while
// pasting "x9" leaves the old text.
void commitInput(const QString &text)
{
    QInputMethodEvent event;
    event.setCommitString(text);
    QApplication::sendEvent(focused(), &event);
}

const TypingCase kTypingCases[] = {
    {"EachCharacterOnceIntoTheBlankRow", {}, nullptr, [](GridFixture &) { typeOnFocus("12a"); },
        "12a", "12a", 1},
    {"CancelledCharactersNeverReachTheEditor", {}, digitsOnly,
        [](GridFixture &) { typeOnFocus("1a2"); }, "1a2", "12", 1},
    {"CancelledIntoTheBlankRowMakesNoEntry", {}, digitsOnly,
        [](GridFixture &) { typeOnFocus("x"); }, "x", "", 0},
    {"NonLatinLetter", {"k=0"}, digitsOnly, [](GridFixture &) { typeOnFocus(QStringLiteral("д")); },
        QStringLiteral("д"), "0", 1},
    {"ReplacedCharacterIsTyped", {}, aBecomesFive, [](GridFixture &) { typeOnFocus("a"); }, "a",
        "5", 1},
    {"BackspaceIsACharacter", {"k=123"}, digitsOnly,
        [](GridFixture &) {
            // End drops the selection the editor opens with. Backspace then takes only the "3" of
            // "123"; on selected text it would erase all of it.
            pressOnFocus(Qt::Key_End);
            pressOnFocus(Qt::Key_Backspace);
        },
        "\b", "12", 1},
    {"CancelledBackspaceKeepsTheText", {"k=123"}, cancelAll,
        [](GridFixture &) {
            // The cursor is moved as in the case above, so the cancelled character is the only
            // reason the text survives.
            pressOnFocus(Qt::Key_End);
            pressOnFocus(Qt::Key_Backspace);
        },
        "\b", "123", 1},
    {"DeleteIsNoCharacter", {"k=123"}, cancelAll,
        [](GridFixture &) {
            // Home drops the selection, so Delete removes just the "1". It does so even though the
            // filter cancels everything, because Delete never reaches the handler.
            pressOnFocus(Qt::Key_Home);
            pressOnFocus(Qt::Key_Delete);
        },
        "", "23", 1},
    {"EnterIsPassedAndTypesNothing", {"k=0"}, nullptr,
        [](GridFixture &) { pressOnFocus(Qt::Key_Enter); }, "\r", "0", 1},
    {"EscIsPassed", {"k=0"}, nullptr, [](GridFixture &) { pressOnFocus(Qt::Key_Escape); }, "\x1b",
        "0", 1},
    {"CtrlLetterIsItsControlCharacter", {"k=0"}, digitsOnly,
        [](GridFixture &) { pressOnFocus(Qt::Key_B, Qt::ControlModifier); }, "\x02", "0", 1},
    // A paste is no typed Ctrl+V: the handler sees the pasted characters instead, and a paste
    // is taken only when it keeps every one of them.
    {"CtrlVPastesWhatTheHandlerKeeps", {"k=0"}, digitsOnly,
        [](GridFixture &) { pasteShortcut("99", Qt::Key_V, Qt::ControlModifier); }, "99", "99", 1},
    {"ShiftInsertPastesWhatTheHandlerKeeps", {"k=0"}, digitsOnly,
        [](GridFixture &) { pasteShortcut("42", Qt::Key_Insert, Qt::ShiftModifier); }, "42", "42",
        1},
    {"PasteWithACancelledCharacterIsRefusedWhole", {"k=0"}, digitsOnly,
        [](GridFixture &) { pasteShortcut("x9", Qt::Key_Insert, Qt::ShiftModifier); }, "x9", "0",
        1},
    {"PasteWithAReplacedCharacterIsRefusedWhole", {"k=0"}, aBecomesFive,
        [](GridFixture &) { pasteShortcut("1a", Qt::Key_V, Qt::ControlModifier); }, "1a", "0", 1},
    {"AltLetterTypesNothing", {"k=0"}, nullptr,
        [](GridFixture &) { pressOnFocus(Qt::Key_A, Qt::AltModifier); }, "", "0", 1},
    {"InputMethodCommitPassesEachCharacter", {"k=0"}, digitsOnly,
        [](GridFixture &) { commitInput("1x2"); }, "1x2", "12", 1},
    {"TypedIntoTheGridItselfPassesOnce", {"k=0"}, nullptr,
        [](GridFixture &f) { typeText(static_cast<GridTyping &>(f).grid(), "5"); }, "5", "5", 1},
    // As a Wayland input method commits while the focus moves: to the grid, not its editor.
    {"InputMethodCommitToTheGridItselfReachesTheEditor", {"k=0"}, digitsOnly,
        [](GridFixture &f) {
            // Addressed to the grid and not to the focused widget. The characters must pass the
            // handler once each and still land in the editor, where "12" replaces the "0".
            QInputMethodEvent event;
            event.setCommitString(QStringLiteral("1x2"));
            QApplication::sendEvent(static_cast<GridTyping &>(f).grid(), &event);
        },
        "1x2", "12", 1},
};

TEST_P(GridTyping, PassesEveryCharacterOnceBeforeTheEditorActs)
{
    load(GetParam().lines);
    // Set after loading and before any typing, so the filter applies to the whole action.
    m_filter = GetParam().filter;
    focusGrid(1);
    GetParam().act(*this);
    EXPECT_EQ(m_calls, GetParam().calls);
    // Stored in the list at once, with the editor showing the same text.
    EXPECT_EQ(m_grid->cell(1, 1), GetParam().value);
    EXPECT_EQ(m_grid->strings().entryCount(), GetParam().entries);
    // The same for each case: the title row plus either the one entry or the blank row.
    EXPECT_EQ(m_grid->rowCount(), 2);
    // An entry made by typing into the blank row has an empty key; the loaded lines here all use
    // the key "k".
    EXPECT_EQ(m_grid->cell(0, 1), GetParam().lines.empty() ? "" : "k");
    expectEditorOnCurrentCell();
}

INSTANTIATE_TEST_SUITE_P(Grid, GridTyping, testing::ValuesIn(kTypingCases),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(GridFixture, HandlerSeesEachCharacterBeforeTheEditorTakesIt)
{
    load({"k=0"});
    focusGrid(1);
    typeOnFocus("12");
    // The editor started with its text selected, so the first digit replaced it.
    EXPECT_EQ(m_valueAtCall, QStringList({"0", "1"}));
    EXPECT_EQ(m_grid->cell(1, 1), QStringLiteral("12"));
}

// Moving to another row settles the edit made in the one left behind. Escape in row 2 therefore
// brings back the "7" that was there before typing, and row 1 keeps its "34".
TEST_F(GridFixture, EscTakesBackTheEditOfTheCurrentCellOnly)
{
    load({"a=12", "b=7"});
    focusGrid(1);
    typeOnFocus("34");
    EXPECT_EQ(m_grid->cell(1, 1), QStringLiteral("34"));
    pressOnFocus(Qt::Key_Down);
    typeOnFocus("56");
    EXPECT_EQ(m_grid->cell(1, 2), QStringLiteral("56"));
    pressOnFocus(Qt::Key_Escape);
    EXPECT_EQ(m_grid->cell(1, 2), QStringLiteral("7"));
    EXPECT_EQ(m_grid->cell(1, 1), QStringLiteral("34"));
    // The key took the edit back before its character reached the handler.
    EXPECT_EQ(m_calls.right(1), QStringLiteral("\x1b"));
    EXPECT_EQ(m_valueAtCall.last(), QStringLiteral("7"));
    expectEditorOnCurrentCell();
}

TEST_F(GridFixture, EscOnTheBlankRowLeavesAnEntryThatGoesWithTheRow)
{
    load({"a=1"});
    // Empties the list, so what follows is typed into the blank row and creates the entry.
    m_grid->deleteRow(1);
    focusGrid(1);
    typeOnFocus("5");
    EXPECT_EQ(m_grid->strings().entryCount(), 1);
    pressOnFocus(Qt::Key_Escape);
    EXPECT_EQ(m_grid->cell(1, 1), QString());
    EXPECT_EQ(m_grid->rowCount(), 2);
}

// ---------------------------------------------------------------------------------------------
// The focus: the editor is there while the grid has it; Tab leaves the grid.

struct TabCase
{
    const char *name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    // True when the focus should go to the control after the grid, false for the one before it.
    bool forward;
};

class GridTab : public GridFixture, public testing::WithParamInterface<TabCase>
{ };

// Shift+Tab can arrive as Tab with the Shift modifier or as a Backtab key, so both forms are
// tried. The handler is given the same tab character for either.
const TabCase kTabCases[] = {
    {"Tab", Qt::Key_Tab, Qt::NoModifier, true},
    {"ShiftTab", Qt::Key_Tab, Qt::ShiftModifier, false},
    {"Backtab", Qt::Key_Backtab, Qt::NoModifier, false},
};

TEST_P(GridTab, LeavesTheGridAfterPassingItsCharacter)
{
    load({"a=1", "b=2"});
    focusGrid(2);
    ASSERT_NE(editor(), nullptr);
    pressOnFocus(GetParam().key, GetParam().modifiers);
    EXPECT_EQ(m_calls, QStringLiteral("\t"));
    EXPECT_EQ(focused(), GetParam().forward ? m_after : m_before);
    // The editor is closed on leaving, though the current row and its value stay.
    EXPECT_EQ(editor(), nullptr);
    EXPECT_EQ(m_grid->currentRow(), 2);
    EXPECT_EQ(m_grid->cell(1, 2), QStringLiteral("2"));
    // Coming back by the keyboard finds the editor on the same cell again.
    pressOnFocus(GetParam().forward ? Qt::Key_Backtab : Qt::Key_Tab);
    expectEditorOnCurrentCell();
}

INSTANTIATE_TEST_SUITE_P(Grid, GridTab, testing::ValuesIn(kTabCases),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(GridFixture, EditorIsShownExactlyWhileTheGridHasTheFocus)
{
    load({"a=1", "b=2"});
    // Searches all children of the grid, so even a hidden editor would be found: none may exist
    // before the first focus.
    EXPECT_EQ(m_grid->findChild<QLineEdit *>(), nullptr);
    focusGrid(1);
    expectEditorOnCurrentCell();
    m_after->setFocus(Qt::OtherFocusReason);
    EXPECT_EQ(editor(), nullptr);
    clickCell(2, 1);
    EXPECT_EQ(m_grid->currentRow(), 2);
    expectEditorOnCurrentCell();
    // A click on a key cell from outside brings the focus, not the row.
    m_after->setFocus(Qt::OtherFocusReason);
    // Shows that focus and row are handled separately: the click lands in row 1, yet the editor
    // opens on row 2.
    clickCell(1, 0);
    EXPECT_EQ(m_grid->currentRow(), 2);
    expectEditorOnCurrentCell();
}

struct ChangeCase
{
    const char *name;
    int start;
    std::function<void(ValueListEditor &)> change;
    // Follows the numbering after the change: deleting row 1 while "c" in row 3 is current leaves
    // "c" current as row 2. Deleting the current row 2 keeps the number, which "c" then takes
    // over.
    int currentAfter;
    QStringList keysAfter;
};

class GridChanges : public GridFixture, public testing::WithParamInterface<ChangeCase>
{ };

const ChangeCase kChangeCases[] = {
    {"ClearAndReload", 3,
        [](ValueListEditor &g) {
            // Clearing leaves the blank row current, and the insert fills it, so "x" ends up as
            // row 1 with the editor still open.
            g.resetRows([](ValueList &list) { list.clear(); });
            g.insertRow("x", "0");
        },
        1, {"x"}},
    {"BulkReload", 3,
        [](ValueListEditor &g) {
            g.resetRows([](ValueList &list) {
                list.clear();
                list.append("x", "0");
                list.append("y", "0");
            });
        },
        1, {"x", "y"}},
    {"DeleteTheCurrentRow", 2, [](ValueListEditor &g) { g.deleteRow(g.currentRow()); }, 2,
        {"a", "c"}},
    {"DeleteTheLastRowWhileCurrent", 3, [](ValueListEditor &g) { g.deleteRow(g.currentRow()); }, 2,
        {"a", "b"}},
    {"DeleteARowAbove", 3, [](ValueListEditor &g) { g.deleteRow(1); }, 2, {"b", "c"}},
    {"AppendARow", 2, [](ValueListEditor &g) { g.insertRow("d", "0"); }, 2, {"a", "b", "c", "d"}},
    {"FillTheCurrentEmptyRow", 3,
        [](ValueListEditor &g) {
            // An empty entry, appended and made current, is filled rather than followed.
            g.insertRow("", "");
            // The empty entry is now current and has not been left, so it is still there for the
            // next insert. That insert fills it, which is why four keys are expected and not five.
            setCurrentRow(g, 4);
            g.insertRow("d", "0");
        },
        4, {"a", "b", "c", "d"}},
};

TEST_P(GridChanges, KeepTheFocusAndTheEditorInTheGrid)
{
    load({"a=1", "b=2", "c=3"});
    focusGrid(GetParam().start);
    GetParam().change(*m_grid);
    EXPECT_EQ(keys(), GetParam().keysAfter);
    EXPECT_EQ(m_grid->currentRow(), GetParam().currentAfter);
    expectEditorOnCurrentCell();
    // The editor still writes into its own row.
    typeOnFocus("9");
    EXPECT_EQ(m_grid->cell(1, GetParam().currentAfter), QStringLiteral("9"));
}

INSTANTIATE_TEST_SUITE_P(Grid, GridChanges, testing::ValuesIn(kChangeCases),
    [](const auto &info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------
// Geometry: rows 18 pixels high, the key column fixed, the value column filling the rest.

struct WidthCase
{
    const char *name;
    int rows;
    int keyWidth;
    // Whether the vertical scroll bar should be showing.
    bool scrollBar;
};

class GridWidths : public GridFixture, public testing::WithParamInterface<WidthCase>
{ };

const WidthCase kWidthCases[] = {
    {"FewRows", 3, 150, false},
    {"NoRows", 0, 150, false},
    {"MoreRowsThanFit", 40, 150, true},
    {"OtherKeyWidth", 3, 100, false},
};

TEST_P(GridWidths, KeyColumnKeepsItsWidthAndTheValueColumnFillsTheRest)
{
    for (int i = 0; i < GetParam().rows; ++i)
        m_grid->insertRow(QString::number(i), QStringLiteral("0"));
    m_grid->setKeyColumnWidth(GetParam().keyWidth);
    // The column widths and scroll bars are out of date until the layout has run, so nothing is
    // measured before this.
    settle();
    EXPECT_EQ(m_grid->verticalScrollBar()->isVisible(), GetParam().scrollBar);
    EXPECT_EQ(m_grid->columnWidth(0), GetParam().keyWidth);
    // The viewport is already narrower by the width of a visible scroll bar, so the same sum holds
    // with and without one.
    EXPECT_EQ(m_grid->columnWidth(0) + m_grid->columnWidth(1), m_grid->viewport()->width());
    EXPECT_EQ(m_grid->rowHeight(0), 18);
    EXPECT_EQ(m_grid->horizontalHeader()->height(), 18);
    // The fifth row starts below four rows of 18 pixels.
    if (GetParam().rows >= 5) {
        // Measured from the top of the viewport, which lies below the titles, so the header's
        // height is not added: 72 pixels.
        EXPECT_EQ(m_grid->rowViewportPosition(4), 4 * 18);
    }
    EXPECT_FALSE(m_grid->horizontalScrollBar()->isVisible());
}

INSTANTIATE_TEST_SUITE_P(Grid, GridWidths, testing::ValuesIn(kWidthCases),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(GridFixture, ValueColumnNarrowsByTheScrollBarAndFollowsResizes)
{
    load({"a=1"});
    settle();
    ASSERT_FALSE(m_grid->verticalScrollBar()->isVisible());
    // The width without a scroll bar is the baseline for the comparisons below.
    const int wide = m_grid->columnWidth(1);
    // Adds to the entry already there, for 41 in all.
    load(kForty);
    settle();
    ASSERT_TRUE(m_grid->verticalScrollBar()->isVisible());
    // The bar takes its space from the value column alone; the key column stays at 150. Widening
    // the grid by 50 pixels further down likewise goes wholly to the value column.
    EXPECT_EQ(m_grid->columnWidth(1), wide - m_grid->verticalScrollBar()->width());
    EXPECT_EQ(m_grid->columnWidth(0), 150);
    // Dropping the rows again takes the bar away and gives its width back.
    m_grid->resetRows([](ValueList &list) { list.clear(); });
    settle();
    EXPECT_FALSE(m_grid->verticalScrollBar()->isVisible());
    EXPECT_EQ(m_grid->columnWidth(1), wide);
    EXPECT_EQ(m_grid->columnWidth(0), 150);
    m_grid->resize(m_grid->width() + 50, m_grid->height());
    settle();
    EXPECT_EQ(m_grid->columnWidth(1), wide + 50);
    EXPECT_EQ(m_grid->columnWidth(0), 150);
}

// ---------------------------------------------------------------------------------------------
// A million rows: a reset and a show do work for the rows in view only.

// Counts what the view asks of the key column; the value column keeps the grid's own delegate.
class CountingDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Counts and then paints as usual, so the view behaves as it would with a plain delegate.
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
        const QModelIndex &index) const override
    {
        ++paints;
        highestRow = qMax(highestRow, index.row());
        QStyledItemDelegate::paint(painter, option, index);
    }
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        ++sizeHints;
        return QStyledItemDelegate::sizeHint(option, index);
    }
    // The counters are mutable because the view calls the delegate through const methods.
    mutable int paints = 0;
    mutable int sizeHints = 0;
    // Starts below any valid row, so painting row 0 already registers.
    mutable int highestRow = -1;
};

TEST(ValueListEditorTest, AMillionRowsCostOnlyTheRowsInView)
{
    constexpr int kRows = 1000000;
    QWidget window;
    window.resize(300, 300);
    auto *grid = new ValueListEditor(&window);
    grid->setGeometry(0, 0, 261, 217);
    // A view does not take ownership of a delegate set on it, so this one can live on the stack.
    CountingDelegate counting;
    grid->setItemDelegateForColumn(0, &counting);
    // Both spies are in place before the load. A million appends inside one resetRows call must
    // reach the view as one reset and no row insertions.
    QSignalSpy resets(grid->model(), &QAbstractItemModel::modelReset);
    QSignalSpy inserts(grid->model(), &QAbstractItemModel::rowsInserted);

    grid->resetRows([](ValueList &list) {
        for (int i = 1; i <= kRows; ++i)
            list.append(QString::number(i), QStringLiteral("0"));
    });
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(inserts.count(), 0);

    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    grid->setFocus(Qt::OtherFocusReason);
    // Paints at once instead of waiting for the event loop, so the counts below include this pass.
    grid->viewport()->repaint();
    // At most a few paints of each key cell in view: rows that fit, plus the one cut at the
    // bottom.
    const int inView = grid->viewport()->height() / 18 + 1;
    EXPECT_GT(counting.paints, 0);
    EXPECT_LE(counting.paints, 4 * inView);
    EXPECT_LT(counting.highestRow, inView);
    EXPECT_LE(counting.sizeHints, inView);

    // The size hint counter is left running, so its limit at the end covers showing the grid and
    // the jump together.
    counting.paints = 0;
    counting.highestRow = -1;
    pressOnFocus(Qt::Key_Down, Qt::ControlModifier);
    grid->viewport()->repaint();
    EXPECT_EQ(grid->currentRow(), kRows);
    EXPECT_EQ(grid->cell(0, grid->currentRow()), QString::number(kRows));
    EXPECT_TRUE(grid->viewport()->rect().contains(grid->visualRect(grid->currentIndex())));
    // Model rows start at 0, so grid row 1000000 is painted as row 999999. The limit on paints
    // then shows that the rows jumped over were not painted on the way.
    EXPECT_EQ(counting.highestRow, kRows - 1);
    EXPECT_LE(counting.paints, 4 * inView);
    EXPECT_LE(counting.sizeHints, inView);
}

} // namespace
