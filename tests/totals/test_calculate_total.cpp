#include "exceptions.h"
#include "test_support.h"
#include "totals.h"
#include "value_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Row = DenominationRow;

QString shownTotal(const std::vector<Row> &rows, QChar separator)
{
    ValueList list;
    fill(list, rows);
    return FormatTotal(calculateTotal(list, separator), separator);
}

struct TotalCase
{
    const char *name;
    std::vector<Row> rows;
    const char *shown;
};

// Expected totals are the sums worked out by hand; where a decimal is not exact in binary, the
// rounding error of a row is below 10^-12, far from deciding the second decimal.
class CommaTotal : public testing::TestWithParam<TotalCase>
{ };

TEST_P(CommaTotal, ShowsTheRoundedSum)
{
    EXPECT_EQ(shownTotal(GetParam().rows, QLatin1Char(',')), QString::fromUtf8(GetParam().shown));
}

const TotalCase kCommaTotals[] = {
    {"MixedRows", {{"1000", "3"}, {"500", "0"}, {"0,5", "4"}}, "3002,00"},
    // 5000 + 1000 + 500 + 100 + 50 + 10 + 5 + 1 = 6666 and 0.5 + 0.1 + 0.05 + 0.01 = 0.66.
    {"EveryRubleDenomination",
        {{"5000", "1"}, {"1000", "1"}, {"500", "1"}, {"100", "1"}, {"50", "1"}, {"10", "1"},
            {"5", "1"}, {"1", "1"}, {"0,5", "1"}, {"0,1", "1"}, {"0,05", "1"}, {"0,01", "1"}},
        "6666,66"},
    {"ThreeTenths", {{"0,1", "3"}}, "0,30"},
    {"SevenHundredths", {{"0,01", "7"}}, "0,07"},
    {"FreshlyLoadedList", {{"5000", "0"}, {"100", "0"}, {"0,5", "0"}}, "0,00"},
    // Empty list: its blank row is not an entry and is skipped.
    {"EmptyList", {}, "0,00"},
    // 0.125 is exact in binary; its third decimal 5 rounds away from zero.
    {"HalfRoundsUpNotToEven", {{"0,125", "1"}}, "0,13"},
    // The double nearest 0.005 is 0.005000000000000000104..., just above the half cent.
    {"HalfCent", {{"0,005", "1"}}, "0,01"},
    {"NegativeCount", {{"1000", "-3"}}, "-3000,00"},
    {"NegativeZeroResultHasNoSign", {{"-0,001", "1"}}, "0,00"},
    // 5000 × 2147483647 = 10737418235000.
    {"LargestCount", {{"5000", "2147483647"}}, "10737418235000,00"},
    {"TenTo18", {{"1000000000", "1000000000"}}, "1E18"},
    {"OneAndAHalfTimesTenTo18", {{"1500000000", "1000000000"}}, "1,5E18"},
    // Each row its own count: 100 × 5 + 100 × 7.
    {"RepeatedDenomination", {{"100", "5"}, {"100", "7"}}, "1200,00"},
    {"DenominationsDifferingInCase", {{"1e2", "5"}, {"1E2", "7"}}, "1200,00"},
    // $10 is sixteen: 0.5 × 16.
    {"HexadecimalCount", {{"0,5", "$10"}}, "8,00"},
    {"CountAfterABlank", {{"0,5", " 12"}}, "6,00"},
    {"DenominationInBlanks", {{" 50 ", "2"}}, "100,00"},
    // 1.7976931348623157E308 lies below the largest double, 1.797693134862315708...E308, and
    // rounds to it; its 18 digits are 179769313486231570|8, rounded up.
    {"LargestDouble", {{"1,7976931348623157E308", "1"}}, "1,79769313486231571E308"},
};

INSTANTIATE_TEST_SUITE_P(CommaSetting, CommaTotal, testing::ValuesIn(kCommaTotals),
    [](const auto &info) { return std::string(info.param.name); });

struct FailureCase
{
    const char *name;
    std::vector<Row> rows;
    bool overflow;
    const char *message;
};

class CommaFailure : public testing::TestWithParam<FailureCase>
{ };

TEST_P(CommaFailure, StopsWithTheMessage)
{
    const FailureCase &c = GetParam();
    ValueList list;
    fill(list, c.rows);
    try {
        calculateTotal(list, QLatin1Char(','));
        ADD_FAILURE() << "no error";
    } catch (const EOverflow &e) {
        EXPECT_TRUE(c.overflow) << e.what();
        EXPECT_EQ(e.message(), QString::fromUtf8(c.message));
    } catch (const EConvertError &e) {
        EXPECT_FALSE(c.overflow) << e.what();
        EXPECT_EQ(e.message(), QString::fromUtf8(c.message));
    }
}

const FailureCase kCommaFailures[] = {
    {"EmptiedCount", {{"100", ""}}, false, "'' is not a valid integer value"},
    {"PointUnderCommaSetting", {{"0.5", "1"}}, false, "'0.5' is not a valid floating point value"},
    {"CountPastLargest", {{"100", "2147483648"}}, false,
        "'2147483648' is not a valid integer value"},
    {"CountWithTrailingBlank", {{"100", "12 "}}, false, "'12 ' is not a valid integer value"},
    {"ProductOverflow", {{"1E308", "2"}}, true, "Floating point overflow"},
    {"SumOverflow", {{"1E308", "1"}, {"1E308", "1"}}, true, "Floating point overflow"},
    // -1E308 + 2E308 would fit, but the product alone is past the largest double.
    {"ProductOverflowThoughTheSumFits", {{"-1E308", "1"}, {"1E308", "2"}}, true,
        "Floating point overflow"},
    // Above the largest double, 1.797693134862315708...E308, though it would round down to it.
    {"ProductJustPastTheLargestDouble", {{"1,7976931348623158E308", "1"}}, true,
        "Floating point overflow"},
    {"ProductPastTheExtendedRange", {{"1E4932", "2147483647"}}, true, "Floating point overflow"},
    {"LaterCountNamed", {{"1000", "3"}, {"500", "3,5"}}, false,
        "'3,5' is not a valid integer value"},
    {"LaterDenominationNamed", {{"1000", "3"}, {"1.000", "1"}}, false,
        "'1.000' is not a valid floating point value"},
    {"DenominationBeforeCount", {{"abc", "xyz"}}, false,
        "'abc' is not a valid floating point value"},
    // The list keeps "10" as the denomination and "5=3" as the count.
    {"EqualsSignSplitsTheDenomination", {{"10=5", "3"}}, false,
        "'5=3' is not a valid integer value"},
};

INSTANTIATE_TEST_SUITE_P(CommaSetting, CommaFailure, testing::ValuesIn(kCommaFailures),
    [](const auto &info) { return std::string(info.param.name); });

TEST(BlankRow, CountTypedIntoItFailsOnTheEmptyDenomination)
{
    ValueList list;
    // As typing into it leaves it: an entry with an empty denomination.
    list.append(QString(), QStringLiteral("5"));
    ASSERT_EQ(list.entryCount(), 1);
    try {
        calculateTotal(list, QLatin1Char(','));
        ADD_FAILURE() << "no error";
    } catch (const EConvertError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("'' is not a valid floating point value"));
    }
}

TEST(PointSetting, ConvertsPointAndRejectsComma)
{
    EXPECT_EQ(
        shownTotal({{"0.5", "4"}, {"1000", "3"}}, QLatin1Char('.')), QStringLiteral("3002.00"));
    ValueList list;
    fill(list, {{"0.5", "4"}, {"0,5", "4"}});
    try {
        calculateTotal(list, QLatin1Char('.'));
        ADD_FAILURE() << "no error";
    } catch (const EConvertError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("'0,5' is not a valid floating point value"));
    }
}

} // namespace
