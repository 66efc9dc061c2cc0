#include "Ugeneral.h"
#include "input_box.h"
#include "main_window_fixture.h"
#include "speed_button.h"
#include "value_list_editor.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPalette>
#include <QTest>

#include <functional>
#include <string>

namespace {

const QString kOutdated = QStringLiteral("Итог устарел: нажмите «Калькуляция»");

class TotalMark : public MainWindowTest
{
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        createWindow();
        showWindow();
    }

public:
    void calculate() { QTest::mouseClick(button("Calculate"), Qt::LeftButton); }

    // A press that must succeed: no exception display opens.
    void calculateWithoutError()
    {
        ModalAnswerer noDialog;
        calculate();
    }

    void deleteRow(int row)
    {
        selectRow(row);
        QTest::mouseClick(button("Delete"), Qt::LeftButton);
    }

    // The mark as the user meets it: the colour, the tool tip, what a screen reader reads.
    void expectMark(bool marked, const char *when)
    {
        const QPalette inherited = m_form->palette();
        const QColor expected
            = inherited.color(marked ? QPalette::Disabled : QPalette::Active, QPalette::Text);
        EXPECT_EQ(total()->palette().color(QPalette::Active, QPalette::Text), expected) << when;
        EXPECT_EQ(total()->palette().color(QPalette::Inactive, QPalette::Text), expected) << when;
        EXPECT_EQ(total()->toolTip(), marked ? kOutdated : QString()) << when;
        EXPECT_EQ(total()->accessibleDescription(), marked ? kOutdated : QString()) << when;
    }
};

TEST_F(TotalMark, TheColoursTellTheMarkApart)
{
    // Without this the colour checks below could not fail.
    const QPalette palette = m_form->palette();
    EXPECT_NE(palette.color(QPalette::Disabled, QPalette::Text),
        palette.color(QPalette::Active, QPalette::Text));
}

TEST_F(TotalMark, NoTotalYetMeansNoMark)
{
    expectMark(false, "at start");
    // Changes before the first total leave the "0" unmarked.
    typeCount(1, QStringLiteral("3"));
    deleteRow(3);
    clickCurrency(1);
    expectMark(false, "after changes before any total");
    EXPECT_EQ(total()->text(), QStringLiteral("0"));
}

struct ChangeCase
{
    const char *name;
    std::function<void(TotalMark &)> change;
    // What the next press shows, from 5000 × 2 and whatever the change made of the list.
    const char *recalculated;
};

void PrintTo(const ChangeCase &c, std::ostream *out)
{
    *out << c.name;
}

class Changes : public TotalMark, public testing::WithParamInterface<ChangeCase>
{ };

TEST_P(Changes, MarkTheShownTotalUntilTheNextCalculation)
{
    typeCount(1, QStringLiteral("2"));
    calculateWithoutError();
    ASSERT_EQ(total()->text(), QStringLiteral("10000,00"));
    expectMark(false, "after the first total");

    GetParam().change(*this);
    if (HasFatalFailure())
        return;
    EXPECT_EQ(total()->text(), QStringLiteral("10000,00")) << "the old total is kept as it was";
    expectMark(true, "after the change");

    calculateWithoutError();
    EXPECT_EQ(total()->text(), QString::fromUtf8(GetParam().recalculated));
    expectMark(false, "after the next calculation");
}

const ChangeCase kChanges[] = {
    {"CountTyped", [](TotalMark &t) { t.typeCount(2, QStringLiteral("3")); }, "13000,00"},
    {"CountTypedOnTheSameRow", [](TotalMark &t) { t.typeCount(1, QStringLiteral("3")); },
        "15000,00"},
    {"RowAdded", [](TotalMark &t) { t.addDenomination(QStringLiteral("200")); }, "10000,00"},
    {"RowDeleted", [](TotalMark &t) { t.deleteRow(1); }, "0,00"},
    // ue.dms: 100 and 20, every count 0.
    {"CurrencySwitched", [](TotalMark &t) { t.clickCurrency(1); }, "0,00"},
};

INSTANTIATE_TEST_SUITE_P(Window, Changes, testing::ValuesIn(kChanges),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(TotalMark, FailedCalculationKeepsTheOldTotalMarked)
{
    typeCount(1, QStringLiteral("2"));
    calculateWithoutError();
    addDenomination(QStringLiteral("abc"));
    expectMark(true, "after adding a row that cannot convert");
    {
        ModalAnswerer answers;
        answers.addMessageBox();
        calculate();
        ASSERT_EQ(answers.answered(), 1);
        EXPECT_EQ(answers.boxes().at(0).text,
            QStringLiteral("'abc' is not a valid floating point value."));
    }
    EXPECT_EQ(total()->text(), QStringLiteral("10000,00"));
    expectMark(true, "after the failed calculation");

    deleteRow(4);
    calculateWithoutError();
    EXPECT_EQ(total()->text(), QStringLiteral("10000,00"));
    expectMark(false, "after the calculation that succeeded");
}

TEST_F(TotalMark, SelectingARowIsNoChange)
{
    typeCount(1, QStringLiteral("2"));
    calculateWithoutError();
    selectRow(3);
    selectRow(2);
    expectMark(false, "after moving between rows");
}

} // namespace
