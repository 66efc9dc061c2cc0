/*
 * Drives a two-item radio group with real mouse and key events and checks when it emits
 * itemClicked and which item ends up selected. The fixture shows and activates a window with the
 * group between two edit lines, the first item being selected. A signal spy around each action
 * collects the emitted indexes, so the tests for setting from code and for user input share one
 * way of measuring. The last test walks the focus through the group with Tab and Backtab.
 */
#include "radio_group.h"
#include "window_test_support.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QRadioButton>
#include <QSignalSpy>
#include <QStyleOptionGroupBox>
#include <QTest>
#include <QVBoxLayout>

#include <functional>
#include <string>
#include <vector>

namespace {

// The currency group of the main window between two edit boxes, as in the window's tab order.
class Currencies : public testing::Test
{
protected:
    void SetUp() override
    {
        auto *layout = new QVBoxLayout(&m_window);
        // Made in the order a form description makes them: the items right after their group.
        m_before = new QLineEdit(&m_window);
        m_group = new RadioGroup(&m_window);
        m_group->setTitle(QStringLiteral("Вид валюты"));
        m_group->setItems({QStringLiteral("рубль"), QStringLiteral("условная единица")});
        m_group->setColumns(2);
        m_group->setItemIndex(0);
        m_after = new QLineEdit(&m_window);
        m_group->setMinimumSize(261, 60);
        layout->addWidget(m_before);
        layout->addWidget(m_group);
        layout->addWidget(m_after);
        // Sets the chain before, group, after explicitly; the Tab test relies on it in both
        // directions.
        QWidget::setTabOrder(m_before, m_group);
        QWidget::setTabOrder(m_group, m_after);
        m_window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_window));
        m_window.activateWindow();
        // Key events and focus changes need an active window, so no test body runs until this one
        // is.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&m_window));
    }

    // Gives the indexes emitted while the action runs, in order. The spy is made just before the
    // action, so signals from the set-up are not counted; an empty result means that nothing was
    // emitted.
    std::vector<int> clicks(const std::function<void()> &action)
    {
        QSignalSpy spy(m_group, &RadioGroup::itemClicked);
        action();
        std::vector<int> indexes;
        for (const QList<QVariant> &arguments : spy)
            indexes.push_back(arguments.at(0).toInt());
        return indexes;
    }

    // Describes the group to the style, so that the caption's rectangle can be asked for and
    // clicked wherever the current style draws it.
    QStyleOptionGroupBox groupOption() const
    {
        QStyleOptionGroupBox option;
        option.initFrom(m_group);
        option.text = m_group->title();
        option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
        option.lineWidth = 1;
        return option;
    }

    // Owns the three widgets below as their parent; the pointers are not to be deleted.
    QWidget m_window;
    QLineEdit *m_before = nullptr;
    RadioGroup *m_group = nullptr;
    QLineEdit *m_after = nullptr;
};

TEST_F(Currencies, SettingTheIndexFromCodeRaisesNothing)
{
    EXPECT_EQ(clicks([&] { m_group->setItemIndex(1); }), std::vector<int> {});
    EXPECT_EQ(m_group->itemIndex(), 1);
    EXPECT_TRUE(m_group->button(1)->isChecked());
    EXPECT_FALSE(m_group->button(0)->isChecked());
}

struct UserCase
{
    const char *name;
    std::function<void(RadioGroup &group, const QStyleOptionGroupBox &option)> act;
    // The indexes expected from itemClicked, in order; empty when the action must emit nothing.
    std::vector<int> clicks;
    int itemIndex;
};

// Without a point the click goes to the widget's centre. QPoint(0, 0) counts as null too, so the
// top left corner cannot be clicked through this helper.
void click(QWidget *widget, QPoint at = QPoint())
{
    QTest::mouseClick(
        widget, Qt::LeftButton, Qt::NoModifier, at.isNull() ? widget->rect().center() : at);
}

// Focus is put on the selected item first, so an item must be selected. Each key then goes to the
// widget that has the focus at that moment: after Down has moved it to item 1, Up is pressed there
// and leads back to item 0.
void keys(RadioGroup &group, std::vector<Qt::Key> sequence)
{
    group.button(group.itemIndex())->setFocus(Qt::OtherFocusReason);
    for (Qt::Key key : sequence)
        pressOnFocus(key);
}

// Every case starts from item 0, set in SetUp. As there are two items, Left from item 0 wraps
// round to item 1, the same result as Right. Going there and back gives two clicks, {1, 0},
// although the selection ends where it began.
const UserCase kUserCases[] = {
    {"ClickOnTheOtherItem", [](RadioGroup &g, auto &) { click(g.button(1)); }, {1}, 1},
    {"ClickOnTheOtherItemAndBack",
        [](RadioGroup &g, auto &) {
            click(g.button(1));
            click(g.button(0));
        },
        {1, 0}, 0},
    {"ClickOnTheSelectedItem", [](RadioGroup &g, auto &) { click(g.button(0)); }, {}, 0},
    {"ClickOnTheCaption",
        [](RadioGroup &g, const QStyleOptionGroupBox &o) {
            click(&g,
                g.style()
                    ->subControlRect(QStyle::CC_GroupBox, &o, QStyle::SC_GroupBoxLabel, &g)
                    .center());
        },
        {}, 0},
    {"ClickOnTheFrame", [](RadioGroup &g, auto &) { click(&g, QPoint(1, g.height() - 2)); }, {}, 0},
    {"RightArrow", [](RadioGroup &g, auto &) { keys(g, {Qt::Key_Right}); }, {1}, 1},
    {"LeftArrowWrapsRound", [](RadioGroup &g, auto &) { keys(g, {Qt::Key_Left}); }, {1}, 1},
    {"DownThenUp",
        [](RadioGroup &g, auto &) {
            keys(g, {Qt::Key_Down, Qt::Key_Up});
        },
        {1, 0}, 0},
    {"SpaceOnTheSelectedItem", [](RadioGroup &g, auto &) { keys(g, {Qt::Key_Space}); }, {}, 0},
};

class UserSelection : public Currencies, public testing::WithParamInterface<UserCase>
{ };

TEST_P(UserSelection, RaisesTheClickOnlyWhenAnotherItemBecomesSelected)
{
    // Taken before the action, while the group is still in its starting state.
    const QStyleOptionGroupBox option = groupOption();
    EXPECT_EQ(clicks([&] { GetParam().act(*m_group, option); }), GetParam().clicks);
    EXPECT_EQ(m_group->itemIndex(), GetParam().itemIndex);
    EXPECT_TRUE(m_group->button(GetParam().itemIndex)->isChecked());
}

INSTANTIATE_TEST_SUITE_P(Actions, UserSelection, testing::ValuesIn(kUserCases),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(Currencies, TabReachesTheSelectedItemOnly)
{
    // With item 0 selected, Tab must go from the first edit line to button 0 and then straight to
    // the second edit line, passing over button 1; Backtab takes the same way back. The second
    // round repeats this with item 1, so stopping at a fixed button would fail.
    for (int selected : {0, 1}) {
        m_group->setItemIndex(selected);
        m_before->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(m_before, Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), m_group->button(selected)) << "item " << selected;
        pressOnFocus(Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), m_after) << "item " << selected;
        QTest::keyClick(m_after, Qt::Key_Backtab);
        EXPECT_EQ(QApplication::focusWidget(), m_group->button(selected)) << "item " << selected;
        pressOnFocus(Qt::Key_Backtab);
        EXPECT_EQ(QApplication::focusWidget(), m_before) << "item " << selected;
    }
}

} // namespace
