#include "totals.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <string>

namespace {

// Each expected text is derived by hand from the double's exact decimal expansion (written out in
// the comment): first rounded to 18 significant digits, ties to even, then at the second decimal,
// half away from zero, from the 18-digit string.
struct FormatCase
{
    const char *name;
    double total;
    const char *shown;
};

class Format : public testing::TestWithParam<FormatCase>
{ };

TEST_P(Format, ShowsTheTotal)
{
    EXPECT_EQ(FormatTotal(GetParam().total, QLatin1Char(',')), QString::fromUtf8(GetParam().shown));
}

const FormatCase kFormatCases[] = {
    {"Zero", 0.0, "0,00"},
    {"NegativeZeroHasNoSign", -0.0, "0,00"},
    {"Integer", 3002.0, "3002,00"},
    {"Negative", -3000.0, "-3000,00"},
    // 0.125 exactly: the dropped digit is 5, rounded away from zero.
    {"HalfCentRoundsUp", 0.125, "0,13"},
    {"NegativeHalfCentRoundsAwayFromZero", -0.125, "-0,13"},
    // 0.005000000000000000104...: 18 digits 500000000000000010, the dropped digit is 5.
    {"HalfCentFromAbove", 0.005, "0,01"},
    // 0.00499999999999999923...: 18 digits 499999999999999923, the dropped digit is 4.
    {"JustBelowHalfCent", 0.0049999999999999992, "0,00"},
    // 0.0149999999999999994448...: 18 digits 149999999999999994, the dropped digit is 4.
    {"DoubleBelowTheDecimalTie", 0.015, "0,01"},
    // 1.00499999999999989341...: 18 digits 100499999999999989.
    {"OneAndAHalfCentBelow", 1.005, "1,00"},
    // -0.001: the dropped digit is 1, so the result is zero and shows no sign.
    {"NegativeRoundsToUnsignedZero", -0.001, "0,00"},
    // 0.99899999999999999911...: the dropped digit is 8; the carry runs into the units.
    {"CarryIntoTheUnits", 0.999, "1,00"},
    // 999999999999999.875 exactly, 18 digits: the dropped digit is 5.
    {"HalfCentAtFifteenIntegerDigits", 999999999999999.875, "999999999999999,88"},
    // 9999999999999.998046875 exactly: 18 digits 999999999999999804|6875 round up to ...805;
    // the dropped 8 rounds up and the carry adds a leading 1.
    {"CarryAddsALeadingDigit", 9999999999999.998046875, "10000000000000,00"},
    // 1000000000000000.125 exactly has 19 digits; the tie goes to the even 18th digit 2.
    {"TieToEvenDown", 1000000000000000.125, "1000000000000000,12"},
    // 1000000000000000.375 exactly: the 18th digit 7 is odd, so the tie rounds up to 8.
    {"TieToEvenUp", 1000000000000000.375, "1000000000000000,38"},
    {"NegativeTie", -1000000000000000.125, "-1000000000000000,12"},
    // 5000 × 2147483647 = 10737418235000, exact in a double.
    {"FourteenIntegerDigits", 10737418235000.0, "10737418235000,00"},
    // 2^53 = 9007199254740992.
    {"TwoToThe53", 9007199254740992.0, "9007199254740992,00"},
    // 12345678901234568 exactly: 17 significant digits.
    {"SeventeenDigits", 12345678901234568.0, "12345678901234568,00"},
    // 123456789012345680 exactly: 18 significant digits.
    {"EighteenDigits", 123456789012345680.0, "123456789012345680,00"},
    // The double below 10^18 is 999999999999999872 exactly.
    {"LargestBelowTenTo18", 999999999999999872.0, "999999999999999872,00"},
    // 10^18 - 0.005 is nearest to 10^18 itself (the doubles there are 128 apart).
    {"TenTo18LessHalfCent", 1e18 - 0.005, "1E18"},
    {"TenTo18", 1e18, "1E18"},
    {"OneAndAHalfTimesTenTo18", 1.5e18, "1,5E18"},
    {"NegativeExponentForm", -1.5e18, "-1,5E18"},
    // 1234567890123456768 exactly: 18 digits 123456789012345676|8 round up to ...677.
    {"ExponentFormWithEighteenDigits", 1234567890123456768.0, "1,23456789012345677E18"},
    // 1000000000000000052504760255204420248...: 18 digits 100000000000000005.
    {"TenTo300", 1e300, "1,00000000000000005E300"},
    // 17976931348623157081452742373170435679...: 18 digits 179769313486231570|8 round up.
    {"LargestDouble", DBL_MAX, "1,79769313486231571E308"},
    {"NegativeLargestDouble", -DBL_MAX, "-1,79769313486231571E308"},
    // 4.94065645841246544...E-324: the third decimal lies far above the 18 digits.
    {"SmallestSubnormal", 4.9406564584124654e-324, "0,00"},
    {"NegativeSmallestSubnormal", -4.9406564584124654e-324, "0,00"},
};

INSTANTIATE_TEST_SUITE_P(CommaSetting, Format, testing::ValuesIn(kFormatCases),
    [](const auto &info) { return std::string(info.param.name); });

TEST(FormatSeparator, IsTheOneGiven)
{
    EXPECT_EQ(FormatTotal(0.5, QLatin1Char('.')), QStringLiteral("0.50"));
    EXPECT_EQ(FormatTotal(1.5e18, QLatin1Char('.')), QStringLiteral("1.5E18"));
}

} // namespace
