#include "exceptions.h"
#include "totals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

const QChar kComma = QLatin1Char(',');

// Expected values are long double literals, which the compiler rounds to the nearest extended
// value; the text is the integer of its digits scaled by one exact power of ten at most 10^27, a
// single correctly rounded operation, so the two agree bit for bit.
struct ValueCase
{
    const char *name;
    std::string text;
    long double value;
};

class DenominationValue : public testing::TestWithParam<ValueCase>
{ };

TEST_P(DenominationValue, ConvertsToTheNearestExtendedValue)
{
    const ValueCase &c = GetParam();
    const long double value = ParseDenomination(QString::fromStdString(c.text), kComma);
    EXPECT_EQ(value, c.value);
    EXPECT_EQ(std::signbit(value), std::signbit(c.value));
}

const ValueCase kValueCases[] = {
    {"Integer", "1000", 1000.0L},
    {"Fraction", "0,05", 0.05L},
    {"Tenth", "0,1", 0.1L},
    {"BlanksAround", "   12,5   ", 12.5L},
    {"MinusSign", "-3", -3.0L},
    {"PlusSign", "+3", 3.0L},
    {"LoneSeparatorIsZero", ",", 0.0L},
    {"MinusLoneSeparatorIsNegativeZero", "-,", -0.0L},
    {"NoIntegerDigits", ",5", 0.5L},
    {"NoFractionDigits", "5,", 5.0L},
    {"LoneSeparatorWithExponent", ",E5", 0.0L},
    {"Exponent", "1E3", 1000.0L},
    {"LowerCaseNegativeExponent", "1e-2", 0.01L},
    {"FractionAndExponent", "2,5E-1", 0.25L},
    {"ExponentWithoutDigitsIsZero", "1E", 1.0L},
    {"SignedExponentWithoutDigitsIsZero", "1E+", 1.0L},
    {"ExponentLeadingZerosStayBelow500", "1E0000000000000000003", 1000.0L},
    {"EighteenDigits", "123456789,123456789", 123456789.123456789L},
    {"NineteenDigitsFillTheSignificand", "9999999999999999999", 9999999999999999999.0L},
    // 4951 fraction digits against an exponent of 4950: one tenth, scaled as a whole.
    {"LongFractionWithMatchingExponent", "0," + std::string(4950, '0') + "1E4950", 0.1L},
    {"UnderflowIsSilent", "1E-4999", 0.0L},
};

INSTANTIATE_TEST_SUITE_P(CommaSetting, DenominationValue, testing::ValuesIn(kValueCases),
    [](const auto &info) { return std::string(info.param.name); });

// Powers of ten beyond 10^27 are not exact in 64 bits, nor are digit strings past 19 digits; the
// value may differ from the nearest one by a dozen roundings of half a unit in the last place
// (2^-64 relative) at most, so within 2^-59.
struct FarCase
{
    const char *name;
    const char *text;
    long double value;
};

class DenominationFarPower : public testing::TestWithParam<FarCase>
{ };

TEST_P(DenominationFarPower, ConvertsCloseToTheNearestValue)
{
    const FarCase &c = GetParam();
    const long double value = ParseDenomination(QString::fromUtf8(c.text), kComma);
    EXPECT_LE(std::fabs(value - c.value), std::fabs(c.value) * 0x1p-59L) << double(value);
}

const FarCase kFarCases[] = {
    {"Exponent499", "1E499", 1e499L},
    {"Exponent500", "1E500", 1e500L},
    {"NegativeExponent500", "-1E-500", -1e-500L},
    {"TenTo4932", "1E4932", 1e4932L},
    {"JustBelowTheExtendedRange", "1,189E4932", 1.189e4932L},
    {"TwentyFiveDigits", "1234567890123456789012345", 1234567890123456789012345.0L},
};

INSTANTIATE_TEST_SUITE_P(CommaSetting, DenominationFarPower, testing::ValuesIn(kFarCases),
    [](const auto &info) { return std::string(info.param.name); });

struct InvalidCase
{
    const char *name;
    std::string text;
};

class DenominationInvalid : public testing::TestWithParam<InvalidCase>
{ };

TEST_P(DenominationInvalid, FailsNamingTheWholeText)
{
    const QString text = QString::fromStdString(GetParam().text);
    try {
        ParseDenomination(text, kComma);
        ADD_FAILURE() << "accepted";
    } catch (const EConvertError &e) {
        EXPECT_EQ(e.message(), "'" + text + "' is not a valid floating point value");
    }
}

const InvalidCase kInvalidCases[] = {
    {"Empty", ""},
    {"OnlyBlanks", "   "},
    {"LoneMinus", "-"},
    {"LonePlus", "+"},
    {"SignAndBlanks", " - "},
    {"BlankAfterSign", "- 5"},
    {"ExponentWithoutMantissa", "E5"},
    {"PointUnderCommaSetting", "0.5"},
    {"PointInBlanks", "  0.5 "},
    {"ThousandsBlank", "1 000"},
    {"TwoSeparators", "1,,5"},
    {"DoubleSign", "--5"},
    {"BlankBeforeExponent", "1 E5"},
    {"FractionalExponent", "1E5,5"},
    // The digits 5, 0, 0 make 500, so the last 0 is not read and is left over.
    {"ExponentDigitsPast500", "1E5000"},
    {"NegativeExponentDigitsPast500", "1E-5000"},
    {"BeyondTheExtendedRange", "1E4933"},
    {"JustBeyondTheExtendedRange", "1,19E4932"},
    {"FourDigitExponentBeyondRange", "1E4999"},
    {"DigitStringBeyondRange", std::string(5000, '9')},
    {"Tab", "\t5"},
    {"NoBreakSpace", "\u00a05"},
    {"CurrencySign", "5р"},
    {"Letters", "abc"},
    {"HexadecimalCount", "$10"},
    {"FullWidthDigit", "\uff15"},
    {"Infinity", "INF"},
};

INSTANTIATE_TEST_SUITE_P(CommaSetting, DenominationInvalid, testing::ValuesIn(kInvalidCases),
    [](const auto &info) { return std::string(info.param.name); });

TEST(DenominationSeparator, IsTheOneGiven)
{
    EXPECT_EQ(ParseDenomination(QStringLiteral("0.5"), QLatin1Char('.')), 0.5L);
    EXPECT_THROW(ParseDenomination(QStringLiteral("0,5"), QLatin1Char('.')), EConvertError);
}

} // namespace
