#include "Ugeneral.h"
#include "input_box.h"
#include "main_window_fixture.h"
#include "speed_button.h"
#include "user_locale.h"
#include "value_list_editor.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <functional>
#include <string>
#include <vector>

namespace {

// How a row's count gets into the grid. The count editor takes only digits and Backspace, typed
// or pasted, so a count with a sign, a blank or a hexadecimal prefix is written into the grid's
// list itself: the total still has to convert whatever the list holds.
enum class Entry { Loaded, Typed, Stored };

struct Row
{
    const char *denomination;
    const char *count;
    Entry entry;
    // Added through the Add button after the file was loaded: the file cannot hold a denomination
    // twice, not even in another letter case, since loading keeps the first of equal lines.
    bool added = false;
};

Row loaded(const char *denomination)
{
    return {denomination, "0", Entry::Loaded};
}

Row typed(const char *denomination, const char *count)
{
    return {denomination, count, Entry::Typed};
}

Row stored(const char *denomination, const char *count)
{
    return {denomination, count, Entry::Stored};
}

Row addedTyped(const char *denomination, const char *count)
{
    return {denomination, count, Entry::Typed, true};
}

class WindowTotals : public MainWindowTest
{
protected:
    void SetUp() override
    {
        m_savedSeparator = decimalSeparator();
        MainWindowTest::SetUp();
    }

    void TearDown() override
    {
        MainWindowTest::TearDown();
        setDecimalSeparator(m_savedSeparator);
    }

    // The rows' denominations from rus.dms as the window loads it at start, then the added ones
    // through Add, then the counts through the cell editor; the grid must then hold the rows.
    void enter(QChar separator, const std::vector<Row> &list)
    {
        std::vector<const char *> denominations;
        for (const Row &row : list) {
            if (!row.added)
                denominations.push_back(row.denomination);
        }
        showWindowWith(denominations, separator);
        for (const Row &row : list) {
            if (row.added)
                addDenomination(QString::fromUtf8(row.denomination));
            if (HasFatalFailure())
                return;
        }
        for (size_t i = 0; i < list.size(); ++i) {
            const int row = int(i) + 1;
            const QString count = QString::fromUtf8(list[i].count);
            if (list[i].entry == Entry::Typed)
                typeCount(row, count);
            else if (list[i].entry == Entry::Stored)
                storeCount(row, count);
            if (HasFatalFailure())
                return;
        }
        std::string expected;
        for (const Row &row : list)
            expected
                += std::string(expected.empty() ? "" : "|") + row.denomination + "=" + row.count;
        ASSERT_EQ(rows(), list.empty() ? "=" : expected) << "the rows did not get into the grid";
    }

    void calculate() { QTest::mouseClick(button("Calculate"), Qt::LeftButton); }

public:
    void storeCount(int row, const QString &text)
    {
        QAbstractItemModel *model = grid()->model();
        model->setData(model->index(row - 1, 1), text);
    }

    // The file holds these lines now, and the currency is chosen again to load them.
    void reload(const QByteArray &file)
    {
        writeFile("rus.dms", file);
        clickCurrency(1);
        clickCurrency(0);
    }

    void eraseCount(int row)
    {
        QLineEdit *editor = countEditor(row);
        ASSERT_NE(editor, nullptr) << "no cell editor on row " << row;
        editor->selectAll();
        QTest::keyClick(editor, Qt::Key_Backspace);
    }

private:
    QLineEdit *countEditor(int row)
    {
        selectRow(row);
        auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
        return editor && grid()->isAncestorOf(editor) ? editor : nullptr;
    }

    QChar m_savedSeparator;
};

struct TotalCase
{
    const char *name;
    std::vector<Row> rows;
    const char *shown;
};

void PrintTo(const TotalCase &c, std::ostream *out)
{
    *out << c.name;
}

class CommaTotals : public WindowTotals, public testing::WithParamInterface<TotalCase>
{ };

TEST_P(CommaTotals, ShowTheRoundedSumInTheTotalBox)
{
    enter(QLatin1Char(','), GetParam().rows);
    if (HasFatalFailure())
        return;
    ASSERT_EQ(total()->text(), QStringLiteral("0"));
    // Fails the test if the exception display opens.
    ModalAnswerer noDialog;
    calculate();
    EXPECT_EQ(total()->text(), QString::fromUtf8(GetParam().shown));
}

// Expected texts are the sums worked out by hand from the decimal values. Where a decimal is not
// exact in binary, each row's error is below 10^-12 and cannot decide the second decimal, except
// where a comment says how the rounding goes.
const TotalCase kCommaTotals[] = {
    {"MixedRows", {typed("1000", "3"), loaded("500"), typed("0,5", "4")}, "3002,00"},
    // 5000 + 1000 + 500 + 100 + 50 + 10 + 5 + 1 = 6666, and 0,5 + 0,1 + 0,05 + 0,01 = 0,66.
    {"EveryRubleDenominationOnce",
        {typed("5000", "1"), typed("1000", "1"), typed("500", "1"), typed("100", "1"),
            typed("50", "1"), typed("10", "1"), typed("5", "1"), typed("1", "1"), typed("0,5", "1"),
            typed("0,1", "1"), typed("0,05", "1"), typed("0,01", "1")},
        "6666,66"},
    {"ThreeTenths", {typed("0,1", "3")}, "0,30"},
    {"SevenHundredths", {typed("0,01", "7")}, "0,07"},
    {"FreshlyLoadedList", {loaded("5000"), loaded("1000"), loaded("500")}, "0,00"},
    // 0,125 = 1/8 is exact in binary: the dropped digit is exactly 5 and rounds away from zero.
    {"HalfRoundsUp", {typed("0,125", "1")}, "0,13"},
    // The double nearest to 0,005 is 0.005000000000000000104..., whose 18 digits are 5 and zeros.
    {"HalfHundredthRoundsUp", {typed("0,005", "1")}, "0,01"},
    {"NegativeCount", {stored("1000", "-3")}, "-3000,00"},
    // -0,001 rounds to zero at the second decimal, which is shown without a sign.
    {"NegativeZero", {typed("-0,001", "1")}, "0,00"},
    // 5000 × 2147483647 = 10737418235000, 14 integer digits, below 10^18.
    {"LargestCount", {typed("5000", "2147483647")}, "10737418235000,00"},
    // 10^9 × 10^9 = 10^18, the first total in exponent form; its only significant digit is 1.
    {"ExponentFormFrom10To18", {typed("1000000000", "1000000000")}, "1E18"},
    // 1,5 · 10^9 × 10^9 = 1,5 · 10^18: significant digits 1 and 5.
    {"ExponentFormWithDecimals", {typed("1500000000", "1000000000")}, "1,5E18"},
    // A repeated denomination is no shared count: each row is multiplied by its own,
    // 100 × 5 + 100 × 7 = 1200.
    {"RepeatedDenominationUsesEachRowsCount", {typed("100", "5"), addedTyped("100", "7")},
        "1200,00"},
    // Nor does letter case join rows: 1E2 = 1e2 = 100, so 100 × 5 + 100 × 7 = 1200.
    {"LetterCaseDoesNotShareACount", {typed("1E2", "5"), addedTyped("1e2", "7")}, "1200,00"},
    // $10 is hexadecimal 16, and 0,5 × 16 = 8.
    {"HexadecimalCount", {stored("0,5", "$10")}, "8,00"},
    {"CountAfterABlank", {stored("0,5", " 12")}, "6,00"},
    {"DenominationBetweenBlanks", {typed(" 50 ", "2")}, "100,00"},
    // The blank row of a list without entries is no entry, and adds nothing.
    {"EmptyList", {}, "0,00"},
};

INSTANTIATE_TEST_SUITE_P(Window, CommaTotals, testing::ValuesIn(kCommaTotals),
    [](const auto &info) { return std::string(info.param.name); });

struct FailureCase
{
    const char *name;
    QChar separator;
    std::vector<Row> rows;
    // The total of the rows, shown by a first press before the failing change.
    const char *previous;
    std::function<void(WindowTotals &)> change;
    // What the exception display shows: the message and the full stop it adds.
    const char *shown;
};

void PrintTo(const FailureCase &c, std::ostream *out)
{
    *out << c.name;
}

class Failures : public WindowTotals, public testing::WithParamInterface<FailureCase>
{ };

TEST_P(Failures, ReachTheExceptionDisplayAndKeepThePreviousTotal)
{
    const FailureCase &c = GetParam();
    enter(c.separator, c.rows);
    if (HasFatalFailure())
        return;
    {
        ModalAnswerer noDialog;
        calculate();
    }
    ASSERT_EQ(total()->text(), QString::fromUtf8(c.previous));
    c.change(*this);
    if (HasFatalFailure())
        return;
    ModalAnswerer answers;
    answers.addMessageBox();
    calculate();
    ASSERT_EQ(answers.answered(), 1);
    const BoxSeen &box = answers.boxes().at(0);
    EXPECT_EQ(box.text, QString::fromUtf8(c.shown));
    EXPECT_EQ(box.icon, QMessageBox::Critical);
    EXPECT_EQ(total()->text(), QString::fromUtf8(c.previous));
}

const QChar kComma = QLatin1Char(',');

const FailureCase kFailures[] = {
    // A count typed into the blank row makes an entry without a denomination.
    {"CountTypedIntoTheBlankRow", kComma, {}, "0,00",
        [](WindowTotals &t) { t.typeCount(1, QStringLiteral("5")); },
        "'' is not a valid floating point value."},
    {"CountErasedWithBackspace", kComma, {typed("1000", "3")}, "3000,00",
        [](WindowTotals &t) { t.eraseCount(1); }, "'' is not a valid integer value."},
    {"PointUnderTheCommaSetting", kComma, {typed("1000", "3")}, "3000,00",
        [](WindowTotals &t) { t.addDenomination(QStringLiteral("0.5")); },
        "'0.5' is not a valid floating point value."},
    // The first row converts (1000 × 3), and the error still names the later row's count.
    {"CountPastTheIntegerRangeOnALaterRow", kComma, {typed("1000", "3"), loaded("500")}, "3000,00",
        [](WindowTotals &t) { t.typeCount(2, QStringLiteral("2147483648")); },
        "'2147483648' is not a valid integer value."},
    {"CountWithATrailingBlank", kComma, {typed("1000", "3"), loaded("500")}, "3000,00",
        [](WindowTotals &t) { t.storeCount(2, QStringLiteral("12 ")); },
        "'12 ' is not a valid integer value."},
    // 1E308 × 2 = 2E308, beyond the largest double (about 1,797E308).
    {"ProductPastTheLargestDouble", kComma, {typed("1000", "3")}, "3000,00",
        [](WindowTotals &t) {
            t.addDenomination(QStringLiteral("1E308"));
            t.typeCount(2, QStringLiteral("2"));
        },
        "Floating point overflow."},
    // Each product is finite, but 3000 + 1E308 + 9E307 = 1,9E308 is not.
    {"SumPastTheLargestDouble", kComma, {typed("1000", "3")}, "3000,00",
        [](WindowTotals &t) {
            t.addDenomination(QStringLiteral("1E308"));
            t.typeCount(2, QStringLiteral("1"));
            t.addDenomination(QStringLiteral("9E307"));
            t.typeCount(3, QStringLiteral("1"));
        },
        "Floating point overflow."},
    // The grid splits the file's line "5=5" at its "=": denomination 5, count "5=0".
    {"DenominationHoldingAnEqualsSign", kComma, {typed("1000", "3")}, "3000,00",
        [](WindowTotals &t) { t.reload("1000\r\n5=5\r\n"); },
        "'5=0' is not a valid integer value."},
    {"DenominationIsConvertedBeforeItsCount", kComma, {typed("1000", "3")}, "3000,00",
        [](WindowTotals &t) {
            t.addDenomination(QStringLiteral("abc"));
            t.storeCount(2, QStringLiteral("x"));
        },
        "'abc' is not a valid floating point value."},
    // Under a point setting 0.5 converts (0.5 × 4 = 2) and 0,5 is the one rejected.
    {"CommaUnderThePointSetting", QLatin1Char('.'), {typed("0.5", "4")}, "2.00",
        [](WindowTotals &t) { t.addDenomination(QStringLiteral("0,5")); },
        "'0,5' is not a valid floating point value."},
};

INSTANTIATE_TEST_SUITE_P(Window, Failures, testing::ValuesIn(kFailures),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
