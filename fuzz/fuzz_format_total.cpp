// Input: eight bytes, the double's bits in little-endian order (shorter inputs are padded with
// zeros). For every finite double the text must have one of the two allowed forms and read back
// within the rounding; below 10^18 in magnitude (the fixed form) it must equal a reference built
// here from the exact decimal expansion by long division of the binary fraction.

#include "totals.h"

#include <QRegularExpression>

#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

void fail(const char *what, double value, const QString &text)
{
    std::fprintf(
        stderr, "fuzz_format_total: %s for %a, shown '%s'\n", what, value, qPrintable(text));
    std::abort();
}

// A binary fraction R / 2^k, with R held in 32-bit words, least significant first.
class BinaryFraction
{
public:
    BinaryFraction(std::uint64_t numerator, int shift)
        : m_shift(shift)
        , m_words(size_t(shift / 32 + 3), 0)
    {
        m_words[0] = std::uint32_t(numerator);
        m_words[1] = std::uint32_t(numerator >> 32);
        clearFrom(shift);
    }

    bool isZero() const
    {
        for (std::uint32_t w : m_words) {
            if (w != 0)
                return false;
        }
        return true;
    }

    // Multiplies by ten and takes off the integer part: the next decimal digit.
    int nextDigit()
    {
        std::uint64_t carry = 0;
        for (std::uint32_t &w : m_words) {
            const std::uint64_t product = std::uint64_t(w) * 10 + carry;
            w = std::uint32_t(product);
            carry = product >> 32;
        }
        int digit = 0;
        for (int bit = 0; bit < 4; ++bit) {
            if (testBit(m_shift + bit))
                digit |= 1 << bit;
        }
        clearFrom(m_shift);
        return digit;
    }

private:
    bool testBit(int bit) const { return (m_words[size_t(bit / 32)] >> (bit % 32)) & 1u; }
    void clearFrom(int bit)
    {
        m_words[size_t(bit / 32)] &= (std::uint32_t(1) << (bit % 32)) - 1;
        for (size_t w = size_t(bit / 32) + 1; w < m_words.size(); ++w)
            m_words[w] = 0;
    }

    int m_shift;
    std::vector<std::uint32_t> m_words;
};

// Adds one to the decimal string; a carry out of the front adds a leading 1.
void increment(std::string &digits, int &integerLength)
{
    for (size_t i = digits.size(); i-- > 0;) {
        if (digits[i] != '9') {
            ++digits[i];
            return;
        }
        digits[i] = '0';
    }
    digits.insert(digits.begin(), '1');
    ++integerLength;
}

// The shown total of a finite double below 10^18 in magnitude.
std::string reference(double value)
{
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    const bool negative = bits >> 63;
    const int biased = int((bits >> 52) & 0x7ff);
    std::uint64_t mantissa = bits & ((std::uint64_t(1) << 52) - 1);
    int exponent = -1074;
    if (biased != 0) {
        mantissa |= std::uint64_t(1) << 52;
        exponent = biased - 1075;
    }

    // All digits, integer part first; digit i stands for 10^(integerLength - 1 - i).
    std::string digits;
    int integerLength = 0;
    bool sticky = false;
    if (exponent >= 0) {
        digits = std::to_string(mantissa << exponent);
        integerLength = int(digits.size());
    } else {
        const int shift = -exponent;
        const std::uint64_t integer = shift >= 64 ? 0 : mantissa >> shift;
        if (integer != 0)
            digits = std::to_string(integer);
        integerLength = int(digits.size());
        BinaryFraction fraction(mantissa, shift);
        // Enough digits for 19 significant ones; whatever is left only tells a tie from above.
        size_t first = integer != 0 ? 0 : std::string::npos;
        while (!fraction.isZero() && (first == std::string::npos || digits.size() < first + 19)) {
            digits += char('0' + fraction.nextDigit());
            if (first == std::string::npos && digits.back() != '0')
                first = digits.size() - 1;
        }
        sticky = !fraction.isZero();
    }

    // 18 significant digits, ties to even.
    const size_t first = digits.find_first_not_of('0');
    if (first != std::string::npos && digits.size() > first + 18) {
        const char next = digits[first + 18];
        const bool rest = sticky || digits.find_first_not_of('0', first + 19) != std::string::npos;
        const bool odd = (digits[first + 17] - '0') % 2 == 1;
        digits.resize(first + 18);
        if (next > '5' || (next == '5' && (rest || odd)))
            increment(digits, integerLength);
    }
    // Hundredths, half away from zero on the first dropped digit.
    const size_t keep = size_t(integerLength + 2);
    const bool up = digits.size() > keep && digits[keep] >= '5';
    digits.resize(keep, '0');
    if (up)
        increment(digits, integerLength);

    std::string integer = digits.substr(0, size_t(integerLength));
    integer.erase(0, std::min(integer.find_first_not_of('0'), integer.size()));
    const bool zero = digits.find_first_not_of('0') == std::string::npos;
    return std::string(negative && !zero ? "-" : "") + (integer.empty() ? "0" : integer) + ","
        + digits.substr(size_t(integerLength));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, size_t size)
{
    std::uint8_t bytes[8] = {};
    std::memcpy(bytes, data, size < 8 ? size : 8);
    std::uint64_t bits = 0;
    for (int i = 7; i >= 0; --i)
        bits = bits << 8 | bytes[i];
    double value;
    std::memcpy(&value, &bits, sizeof value);

    const QString text = FormatTotal(value, QLatin1Char(','));
    if (!std::isfinite(value))
        return 0;

    static const QRegularExpression fixed(QStringLiteral("^-?(0|[1-9][0-9]{0,17}),[0-9]{2}\\z"));
    static const QRegularExpression scientific(
        QStringLiteral("^-?[1-9](,[0-9]{0,16}[1-9])?E(1[89]|[2-9][0-9]|[1-3][0-9]{2})\\z"));
    static const QRegularExpression nonZeroDigit(QStringLiteral("[1-9]"));
    const bool large = std::fabs(value) >= 1e18;
    if (!(large ? scientific : fixed).match(text).hasMatch())
        fail("not of the allowed form", value, text);
    if (text == QLatin1String("-0,00"))
        fail("signed zero", value, text);
    const bool shownZero = !text.contains(nonZeroDigit);
    if (text.startsWith(QLatin1Char('-')) != (value < 0 && !shownZero))
        fail("wrong sign", value, text);
    if (large && text.mid(text.indexOf(QLatin1Char('E')) + 1).toInt() > 308)
        fail("exponent past the double range", value, text);

    // Read back: at most half a unit of the 18th digit plus half a cent away. Half a unit of the
    // 18th digit is up to 5e-18 of the value; reading the text back and subtracting in long double
    // each round by up to 2^-64 of it more.
    std::setlocale(LC_NUMERIC, "C");
    QString plain = text;
    plain.replace(QLatin1Char(','), QLatin1Char('.'));
    const long double back = std::strtold(plain.toLatin1().constData(), nullptr);
    const long double error = std::fabs(back - static_cast<long double>(value));
    if (!(error <= std::fabs(static_cast<long double>(value)) * 5.11e-18L + 0.0050001L))
        fail("too far from the value", value, text);

    if (!large && text.toStdString() != reference(value))
        fail("differs from the exact reference", value, text);
    return 0;
}
