#include "Ugeneral.h"
#include "form.h"
#include "main_window_fixture.h"
#include "speed_button.h"
#include "value_list_editor.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QTest>

#include <functional>
#include <string>

namespace {

class CountEntry : public MainWindowTest
{
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        m_previousBeep = setBeepHandler([this] { ++m_beeps; });
    }

    void TearDown() override
    {
        setBeepHandler(m_previousBeep);
        MainWindowTest::TearDown();
    }

    // The count editor, where the focus is.
    QLineEdit *editor() const
    {
        auto *edit = qobject_cast<QLineEdit *>(QApplication::focusWidget());
        return edit && grid()->isAncestorOf(edit) ? edit : nullptr;
    }

    int m_beeps = 0;

private:
    std::function<void()> m_previousBeep;
};

// ---------------------------------------------------------------------------------------------
// Enter goes on to the next row's count.

struct EnterCase
{
    const char *name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
};

class EnterInACount : public CountEntry, public testing::WithParamInterface<EnterCase>
{
protected:
    void typeKey(Qt::Key key, const QString &text)
    {
        sendKey(QApplication::focusWidget(), key, GetParam().modifiers, text);
    }
    void enter() { typeKey(GetParam().key, QStringLiteral("\r")); }
};

TEST_P(EnterInACount, MovesToTheNextRowsCountAllSelected)
{
    // Four rows, 5000 to 100: a count typed into each, as cashiers do on the numeric keypad.
    showWindowWith({"5000", "1000", "500", "100"});
    selectRow(1);
    ASSERT_NE(editor(), nullptr);
    // The click put the caret into the count; from there on Enter selects the next one.
    editor()->selectAll();
    // 3 Enter 2 Enter 5 Enter 7.
    const char *digits[] = {"3", "2", "5", "7"};
    for (int i = 0; i < 4; ++i) {
        const QString digit = QString::fromLatin1(digits[i]);
        ASSERT_NE(editor(), nullptr) << "no count editor on row " << i + 1;
        EXPECT_EQ(grid()->currentRow(), i + 1);
        EXPECT_EQ(editor()->selectedText(), QStringLiteral("0")) << "row " << i + 1;
        typeKey(Qt::Key(Qt::Key_0 + digit.toInt()), digit);
        if (i < 3)
            enter();
    }
    EXPECT_EQ(rows(), "5000=3|1000=2|500=5|100=7");
    EXPECT_EQ(grid()->currentRow(), 4);

    // On the last row the count stays, all of it selected, and the next digit replaces it.
    enter();
    EXPECT_EQ(grid()->currentRow(), 4);
    ASSERT_NE(editor(), nullptr);
    EXPECT_EQ(editor()->selectedText(), QStringLiteral("7"));
    typeKey(Qt::Key_8, QStringLiteral("8"));
    EXPECT_EQ(grid()->cell(1, 4), QStringLiteral("8"));

    // 5000 × 3 + 1000 × 2 + 500 × 5 + 100 × 8.
    QTest::mouseClick(button("Calculate"), Qt::LeftButton);
    EXPECT_EQ(total()->text(), QStringLiteral("20300,00"));
}

INSTANTIATE_TEST_SUITE_P(Keys, EnterInACount,
    testing::Values(EnterCase {"KeypadEnter", Qt::Key_Enter, Qt::KeypadModifier},
        EnterCase {"Return", Qt::Key_Return, Qt::NoModifier}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(CountEntry, EnterOnTheBlankRowOfAnEmptyListStaysThere)
{
    showWindowWith({});
    selectRow(1);
    pressOnFocus(Qt::Key_Return);
    EXPECT_EQ(grid()->currentRow(), 1);
    EXPECT_EQ(rows(), "=");
    EXPECT_EQ(m_beeps, 0);
}

// ---------------------------------------------------------------------------------------------
// A paste into a count: digits only, whatever pastes; anything else is refused whole.

// Pastes the text into the count editor as one way of pasting does.
using PasteWay = std::function<void(QLineEdit *editor, const QString &text)>;

void pasteByKeys(QLineEdit *editor, const QString &text, Qt::Key key, Qt::KeyboardModifiers mods)
{
    QGuiApplication::clipboard()->setText(text);
    QTest::keyClick(editor, key, mods);
}

void pasteFromContextMenu(QLineEdit *editor, const QString &text)
{
    QGuiApplication::clipboard()->setText(text);
    const QPoint at = editor->rect().center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, editor->mapToGlobal(at));
    QApplication::sendEvent(editor, &event);
    ASSERT_TRUE(waitFor([] { return QApplication::activePopupWidget() != nullptr; }))
        << "no context menu on the count";
    auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    QAction *paste = nullptr;
    for (QAction *action : menu->actions()) {
        // Qt's own text, in whatever language its translation gives it.
        if (action->text().startsWith(QCoreApplication::translate("QLineEdit", "&Paste")))
            paste = action;
    }
    ASSERT_NE(paste, nullptr) << "the menu has no paste";
    ASSERT_TRUE(paste->isEnabled());
    menu->close();
    paste->trigger();
}

void pasteByDrop(QLineEdit *editor, const QString &text)
{
    dropText(editor, text);
}

// The X11 selection: only on a platform that has one (see CMakeLists.txt).
void pasteByMiddleButton(QLineEdit *editor, const QString &text)
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    ASSERT_TRUE(clipboard->supportsSelection()) << "this platform has no selection to paste";
    clipboard->setText(text, QClipboard::Selection);
    ASSERT_EQ(clipboard->text(QClipboard::Selection), text);
    QTest::mouseClick(editor, Qt::MiddleButton, Qt::NoModifier, editor->rect().center());
}

struct PasteCase
{
    const char *name;
    PasteWay paste;
};

void PrintTo(const PasteCase &c, std::ostream *out)
{
    *out << c.name;
}

class PasteIntoACount : public CountEntry, public testing::WithParamInterface<PasteCase>
{ };

TEST_P(PasteIntoACount, TakesDigitsOnlyAndRefusesAnythingElseWhole)
{
    createWindow();
    showWindow();
    // The caret after a typed 4, nothing selected: a paste goes after it.
    typeCount(2, QStringLiteral("4"));
    ASSERT_NE(editor(), nullptr);
    ASSERT_FALSE(editor()->hasSelectedText());

    GetParam().paste(editor(), QStringLiteral("23"));
    if (HasFatalFailure())
        return;
    EXPECT_EQ(grid()->cell(1, 2), QStringLiteral("423"));
    EXPECT_EQ(m_beeps, 0);

    for (const char *refused : {"12ab", "-3", " 5", "1\n2", "٣"}) {
        ASSERT_NE(editor(), nullptr);
        GetParam().paste(editor(), QString::fromUtf8(refused));
        if (HasFatalFailure())
            return;
        EXPECT_EQ(grid()->cell(1, 2), QStringLiteral("423")) << "pasted: " << refused;
    }
    EXPECT_EQ(m_beeps, 5);
    EXPECT_EQ(rows(), "5000=0|1000=423|500=0");
    EXPECT_EQ(grid()->currentRow(), 2);
}

const PasteCase kPasteCases[] = {
    {"CtrlV",
        [](QLineEdit *e, const QString &t) { pasteByKeys(e, t, Qt::Key_V, Qt::ControlModifier); }},
    {"ShiftInsert",
        [](QLineEdit *e, const QString &t) {
            pasteByKeys(e, t, Qt::Key_Insert, Qt::ShiftModifier);
        }},
    {"ContextMenu", pasteFromContextMenu},
    {"DragAndDrop", pasteByDrop},
    {"MiddleButton", pasteByMiddleButton},
};

INSTANTIATE_TEST_SUITE_P(Ways, PasteIntoACount, testing::ValuesIn(kPasteCases),
    [](const auto &info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------
// A paste onto a count that is not the current one: the grid's cell, with no editor on it.

// Pastes the text onto the count cell at the point of the grid's viewport.
using PasteOnCellWay = std::function<void(QWidget *viewport, QPoint at, const QString &text)>;

const struct PasteOnCellCase
{
    const char *name;
    PasteOnCellWay paste;
} kPasteOnCellCases[] = {
    {"DragAndDrop",
        [](QWidget *viewport, QPoint at, const QString &text) { dropText(viewport, text, at); }},
    {"MiddleButton",
        [](QWidget *viewport, QPoint at, const QString &text) {
            QClipboard *clipboard = QGuiApplication::clipboard();
            ASSERT_TRUE(clipboard->supportsSelection())
                << "this platform has no selection to paste";
            clipboard->setText(text, QClipboard::Selection);
            ASSERT_EQ(clipboard->text(QClipboard::Selection), text);
            QTest::mouseClick(viewport, Qt::MiddleButton, Qt::NoModifier, at);
        }},
};

void PrintTo(const PasteOnCellCase &c, std::ostream *out)
{
    *out << c.name;
}

class PasteOntoAnotherCount : public CountEntry, public testing::WithParamInterface<PasteOnCellCase>
{
protected:
    // The middle of a row's count cell in the grid's viewport.
    QPoint countCell(int row) const
    {
        return grid()->visualRect(grid()->model()->index(row - 1, 1)).center();
    }
};

TEST_P(PasteOntoAnotherCount, GoesToThatRowsCountMadeCurrentOrIsRefusedWithTheBeep)
{
    createWindow();
    showWindow();
    typeCount(2, QStringLiteral("4"));
    ASSERT_EQ(grid()->currentRow(), 2);
    // No editor on the row pasted onto: the paste reaches the grid itself.
    ASSERT_FALSE(grid()->viewport()->childAt(countCell(3)));

    GetParam().paste(grid()->viewport(), countCell(3), QStringLiteral("23"));
    if (HasFatalFailure())
        return;
    EXPECT_EQ(grid()->currentRow(), 3);
    // The count it came to is replaced, as a click selects it whole; the one left keeps its own.
    EXPECT_EQ(rows(), "5000=0|1000=4|500=23");
    EXPECT_EQ(m_beeps, 0);
    ASSERT_NE(editor(), nullptr) << "the count pasted onto has no editor";
    EXPECT_EQ(editor()->text(), QStringLiteral("23"));

    int beeps = 0;
    for (const char *refused : {"12ab", "-3", " 5", "1\n2", "٣"}) {
        SCOPED_TRACE(refused);
        GetParam().paste(grid()->viewport(), countCell(1), QString::fromUtf8(refused));
        if (HasFatalFailure())
            return;
        EXPECT_EQ(m_beeps, ++beeps);
        EXPECT_EQ(rows(), "5000=0|1000=4|500=23");
        // Made current, then refused by the typing rule; on from there the next one comes to a
        // count that is again not the current one.
        EXPECT_EQ(grid()->currentRow(), 1);
        grid()->setFocus();
        typeCount(3, QStringLiteral("23"));
        if (HasFatalFailure())
            return;
    }
    EXPECT_EQ(rows(), "5000=0|1000=4|500=23");
}

INSTANTIATE_TEST_SUITE_P(Ways, PasteOntoAnotherCount, testing::ValuesIn(kPasteOnCellCases),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
