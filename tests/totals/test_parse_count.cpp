/*
 * Checks the conversion of a count's text to a signed 32-bit integer, with one table of accepted
 * texts and one of rejected ones. Together they set the grammar: blanks may lead, then comes a
 * decimal number with an optional sign, or an unsigned hexadecimal one after $, x or 0x. A
 * rejected text must raise EConvertError.
 */
#include "exceptions.h"
#include "totals.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct CountCase
{
    const char *name;
    const char *text;
    // The smallest value is written as -2147483647 - 1, because a literal has no sign of its own
    // and 2147483648 does not fit in a 32-bit int.
    qint32 value;
};

class CountValue : public testing::TestWithParam<CountCase>
{ };

TEST_P(CountValue, Converts)
{
    EXPECT_EQ(ParseCount(QString::fromUtf8(GetParam().text)), GetParam().value);
}

// Hexadecimal values are the 32-bit two's-complement reading of the pattern: 0xFFFFFFFF is
// 2^32 - 1, which as a signed value is -1; 0x80000000 is -2^31.
const CountCase kCountCases[] = {
    {"Zero", "0", 0},
    {"LeadingZeros", "007", 7},
    {"ManyLeadingZeros", "00000000000000000000001", 1},
    {"LeadingBlanks", "   42", 42},
    {"Largest", "2147483647", 2147483647},
    {"PlusLargest", "+2147483647", 2147483647},
    {"Smallest", "-2147483648", -2147483647 - 1},
    {"MinusZero", "-0", 0},
    {"PlusZero", "+0", 0},
    {"DollarHex", "$10", 16},
    {"DollarAllOnesIsMinusOne", "$FFFFFFFF", -1},
    {"DollarLargest", "$7FFFFFFF", 2147483647},
    {"DollarSignBitOnly", "$80000000", -2147483647 - 1},
    {"LowerCaseHexDigits", "$ff", 255},
    {"ZeroXPrefix", "0x10", 16},
    {"ZeroCapitalXPrefix", "0X1f", 31},
    {"XPrefix", "x1F", 31},
    {"CapitalXPrefix", "X1f", 31},
    {"BlanksBeforeHex", "  $A", 10},
    {"LeadingZerosAreNotSignificant", "$000000001", 1},
    {"NineZeroDigits", "$000000000", 0},
    {"EightDigitsAfterLeadingZeros", "0x00FFFFFFFF", -1},
};

INSTANTIATE_TEST_SUITE_P(Counts, CountValue, testing::ValuesIn(kCountCases),
    [](const auto &info) { return std::string(info.param.name); });

struct InvalidCase
{
    const char *name;
    const char *text;
};

class CountInvalid : public testing::TestWithParam<InvalidCase>
{ };

TEST_P(CountInvalid, FailsNamingTheWholeText)
{
    const QString text = QString::fromUtf8(GetParam().text);
    try {
        ParseCount(text);
        ADD_FAILURE() << "accepted";
    } catch (const EConvertError &e) {
        // The text is quoted as given, blanks included, so "12 " must appear with its trailing
        // blank.
        EXPECT_EQ(e.message(), "'" + text + "' is not a valid integer value");
    }
}

// The hexadecimal limit counts digits after leading zeros: $100000000 has nine and fails, whereas
// $000000000 converts to 0. The last two entries are digits to QChar::isDigit(), so a parser
// relying on it would wrongly accept them; only '0' to '9' count.
const InvalidCase kInvalidCases[] = {
    {"Empty", ""},
    {"OnlyBlanks", "  "},
    {"TrailingBlank", "12 "},
    {"LoneMinus", "-"},
    {"LonePlus", "+"},
    {"PastLargest", "2147483648"},
    {"PastSmallest", "-2147483649"},
    {"TwentyDigits", "99999999999999999999"},
    {"NineSignificantHexDigits", "$100000000"},
    {"LoneDollar", "$"},
    {"LoneZeroX", "0x"},
    {"LoneX", "x"},
    {"PlusHex", "+$1"},
    {"MinusHex", "-$1"},
    {"MinusZeroX", "-0x1"},
    {"BadHexDigit", "$G"},
    {"BlankInsideHex", "$ 1"},
    {"DoubleZeroX", "00x1"},
    {"DecimalFraction", "1,0"},
    {"DecimalPoint", "1.0"},
    {"Exponent", "1e3"},
    {"BlankAfterSign", "- 1"},
    {"Tab", "\t1"},
    {"FullWidthDigit", "\uff11"},
    {"ArabicIndicDigit", "\u0661"},
};

INSTANTIATE_TEST_SUITE_P(Counts, CountInvalid, testing::ValuesIn(kInvalidCases),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
