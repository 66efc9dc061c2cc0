#include "totals.h"

#include "exceptions.h"
#include "value_list.h"

#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

// The totals are defined in terms of the x87 80-bit format and IEEE rounding; a build that relaxes
// either would silently change what the user sees.
static_assert(std::numeric_limits<long double>::digits == 64,
    "the totals need the 80-bit extended long double of x86-64");
static_assert(std::numeric_limits<double>::digits == 53 && std::numeric_limits<double>::is_iec559,
    "the totals need IEEE binary64 doubles");
#if defined(__FAST_MATH__)
#error "the totals must not be built with fast-math"
#endif

namespace {

QString floatError(const QString &text)
{
    return QLatin1Char('\'') + text + QLatin1String("' is not a valid floating point value");
}

QString integerError(const QString &text)
{
    return QLatin1Char('\'') + text + QLatin1String("' is not a valid integer value");
}

bool isDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

int hexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

// 10^n for 0 <= n <= 8191 from the correctly rounded 10^(2^k). Every power up to 10^27 is exact
// in the 64-bit significand, so an ordinary denomination is scaled by one exact factor and
// rounded once.
long double powerOfTen(unsigned n)
{
    static const long double kSquares[] = {1e1L, 1e2L, 1e4L, 1e8L, 1e16L, 1e32L, 1e64L, 1e128L,
        1e256L, 1e512L, 1e1024L, 1e2048L, 1e4096L};
    long double result = 1.0L;
    for (unsigned k = 0; n != 0; ++k, n >>= 1) {
        if (n & 1u)
            result *= kSquares[k];
    }
    return result;
}

long double scaleByPowerOfTen(long double value, std::int64_t power)
{
    if (value == 0.0L)
        return value;
    // 10^4000 is still finite; larger powers are applied in parts so that a long digit string
    // with a large negative power is not lost to an infinite divisor.
    const bool divide = power < 0;
    std::uint64_t remaining = divide ? std::uint64_t(-(power + 1)) + 1 : std::uint64_t(power);
    while (remaining != 0 && value != 0.0L && std::isfinite(value)) {
        const unsigned step = remaining > 4000 ? 4000u : unsigned(remaining);
        const long double factor = powerOfTen(step);
        value = divide ? value / factor : value * factor;
        remaining -= step;
    }
    return value;
}

std::uint64_t tenTo(int n)
{
    std::uint64_t result = 1;
    while (n-- > 0)
        result *= 10;
    return result;
}

// "-" for an amount that shows as non-zero, its whole units, the separator and two decimals.
QString fixedPoint(bool negative, std::uint64_t units, unsigned cents, QChar decimalSeparator)
{
    QString text;
    if (negative && (units != 0 || cents != 0))
        text += QLatin1Char('-');
    text += QString::number(units);
    text += decimalSeparator;
    text += QLatin1Char(char('0' + cents / 10));
    text += QLatin1Char(char('0' + cents % 10));
    return text;
}

// The exponent of a denomination ("E", an optional sign, digits) at i, moving i past it; 0 where
// none starts at i.
std::int64_t readExponent(const QString &text, qsizetype &i)
{
    const qsizetype length = text.size();
    const auto at = [&](qsizetype k) { return k < length ? text.at(k) : QChar(); };
    std::int64_t exponent = 0;
    if (at(i) != QLatin1Char('E') && at(i) != QLatin1Char('e'))
        return exponent;
    ++i;
    bool negativeExponent = false;
    if (at(i) == QLatin1Char('+') || at(i) == QLatin1Char('-')) {
        negativeExponent = at(i) == QLatin1Char('-');
        ++i;
    }
    // Digits are read only while the exponent is below 500; any further digit is left over and
    // makes the text invalid.
    while (exponent < 500 && i < length && isDigit(text.at(i))) {
        exponent = exponent * 10 + (text.at(i).unicode() - u'0');
        ++i;
    }
    return negativeExponent ? -exponent : exponent;
}

// The bit pattern of the hexadecimal digits from start to the end of the text: at most 8
// significant digits, at least one digit.
qint32 parseHexCount(const QString &text, qsizetype start)
{
    const qsizetype length = text.size();
    if (start == length)
        throw EConvertError(integerError(text));
    std::uint32_t pattern = 0;
    int significant = 0;
    for (qsizetype k = start; k < length; ++k) {
        const int digit = hexDigit(text.at(k));
        if (digit < 0)
            throw EConvertError(integerError(text));
        if (significant > 0 || digit != 0)
            ++significant;
        if (significant > 8)
            throw EConvertError(integerError(text));
        pattern = pattern << 4 | std::uint32_t(digit);
    }
    qint32 result;
    std::memcpy(&result, &pattern, sizeof result);
    return result;
}

} // namespace

long double ParseDenomination(const QString &text, QChar decimalSeparator)
{
    const qsizetype length = text.size();
    qsizetype i = 0;
    const auto at = [&](qsizetype k) { return k < length ? text.at(k) : QChar(); };

    while (i < length && text.at(i) == QLatin1Char(' '))
        ++i;
    bool negative = false;
    if (at(i) == QLatin1Char('+') || at(i) == QLatin1Char('-')) {
        negative = at(i) == QLatin1Char('-');
        ++i;
    }

    long double value = 0.0L;
    std::int64_t fractionDigits = 0;
    bool consumed = false;
    while (i < length && isDigit(text.at(i))) {
        value = value * 10.0L + (text.at(i).unicode() - u'0');
        consumed = true;
        ++i;
    }
    if (i < length && text.at(i) == decimalSeparator) {
        consumed = true;
        ++i;
        while (i < length && isDigit(text.at(i))) {
            value = value * 10.0L + (text.at(i).unicode() - u'0');
            ++fractionDigits;
            ++i;
        }
    }
    if (!consumed)
        throw EConvertError(floatError(text));

    const std::int64_t exponent = readExponent(text, i);

    while (i < length && text.at(i) == QLatin1Char(' '))
        ++i;
    if (i != length || !std::isfinite(value))
        throw EConvertError(floatError(text));

    value = scaleByPowerOfTen(value, exponent - fractionDigits);
    if (!std::isfinite(value))
        throw EConvertError(floatError(text));
    return negative ? -value : value;
}

qint32 ParseCount(const QString &text)
{
    const qsizetype length = text.size();
    qsizetype i = 0;
    while (i < length && text.at(i) == QLatin1Char(' '))
        ++i;
    if (i == length)
        throw EConvertError(integerError(text));

    const QChar first = text.at(i);
    const QChar second = i + 1 < length ? text.at(i + 1) : QChar();
    qsizetype hexStart = -1;
    if (first == QLatin1Char('$') || first == QLatin1Char('x') || first == QLatin1Char('X'))
        hexStart = i + 1;
    else if (first == QLatin1Char('0')
        && (second == QLatin1Char('x') || second == QLatin1Char('X')))
        hexStart = i + 2;

    if (hexStart >= 0)
        return parseHexCount(text, hexStart);

    bool negative = false;
    if (first == QLatin1Char('+') || first == QLatin1Char('-')) {
        negative = first == QLatin1Char('-');
        ++i;
    }
    if (i == length)
        throw EConvertError(integerError(text));
    // Saturates just past the range, so any number of digits stays in 64 bits.
    constexpr std::uint64_t kLimit = std::uint64_t(1) << 31;
    std::uint64_t magnitude = 0;
    for (; i < length; ++i) {
        if (!isDigit(text.at(i)))
            throw EConvertError(integerError(text));
        magnitude = magnitude * 10 + (text.at(i).unicode() - u'0');
        if (magnitude > kLimit)
            magnitude = kLimit + 1;
    }
    if (magnitude > (negative ? kLimit : kLimit - 1))
        throw EConvertError(integerError(text));
    return negative ? qint32(-std::int64_t(magnitude)) : qint32(magnitude);
}

QString FormatTotal(double total, QChar decimalSeparator)
{
    // Unreachable from a calculation, which never lets the total become infinite.
    if (std::isnan(total))
        return QStringLiteral("NAN");
    if (std::isinf(total))
        return total < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");

    const bool negative = std::signbit(total);
    // The magnitude rounded to 18 significant digits, ties to even, as digits × 10^exponent,
    // 10^17 <= digits < 10^18, or zero. The standard library rounds the exact binary value:
    // "d.ddddddddddddddddde±x".
    std::uint64_t digits = 0;
    int exponent = 0;
    if (total != 0.0) {
        char text[32];
        const std::to_chars_result written = std::to_chars(
            text, text + sizeof text, std::fabs(total), std::chars_format::scientific, 17);
        for (const char *c = text; c != text + 19; ++c) {
            if (*c != '.')
                digits = digits * 10 + std::uint64_t(*c - '0');
        }
        const char *power = text + 20;
        if (*power == '+')
            ++power;
        std::from_chars(power, written.ptr, exponent);
        exponent -= 17;
    }

    if (exponent < -2) {
        // The 18 digits reach past the second decimal: keep hundredths, rounding half away from
        // zero on the first dropped digit. Past 10^-20 that digit lies above all 18 digits.
        const int dropped = -2 - exponent;
        std::uint64_t hundredths = 0;
        if (dropped <= 18) {
            const std::uint64_t unit = tenTo(dropped);
            hundredths = digits / unit;
            if (digits % unit / (unit / 10) >= 5)
                ++hundredths;
        }
        return fixedPoint(negative, hundredths / 100, unsigned(hundredths % 100), decimalSeparator);
    }
    if (exponent <= 0) {
        // Below 10^18 with nothing past the second decimal.
        const std::uint64_t unit = tenTo(-exponent);
        const auto cents = unsigned(digits % unit * tenTo(2 + exponent));
        return fixedPoint(negative, digits / unit, cents, decimalSeparator);
    }
    // 10^18 and beyond.
    QString significant = QString::number(digits);
    while (significant.endsWith(QLatin1Char('0')))
        significant.chop(1);
    QString text;
    if (negative)
        text += QLatin1Char('-');
    text += significant.at(0);
    if (significant.size() > 1)
        text += decimalSeparator + significant.mid(1);
    text += QLatin1Char('E') + QString::number(exponent + 17);
    return text;
}

double calculateTotal(const ValueList &list, QChar decimalSeparator)
{
    return calculateTotal(list, decimalSeparator, RowProduct());
}

double calculateTotal(const ValueList &list, QChar decimalSeparator, const RowProduct &eachRow)
{
    double total = 0.0;
    // The blank row of an empty list is no entry: an empty list totals 0.
    for (int entry = 0; entry < list.entryCount(); ++entry) {
        const long double denomination = ParseDenomination(list.at(entry).key, decimalSeparator);
        // Each row's own count: a keyed lookup would give a repeated denomination the count of
        // its first row.
        const qint32 count = ParseCount(list.at(entry).value);
        const long double product = static_cast<long double>(count) * denomination;
        if (!(std::fabs(product) <= static_cast<long double>(DBL_MAX)))
            throw EOverflow(QStringLiteral("Floating point overflow"));
        const double sum = static_cast<double>(static_cast<long double>(total) + product);
        if (std::isinf(sum))
            throw EOverflow(QStringLiteral("Floating point overflow"));
        total = sum;
        if (eachRow)
            eachRow(entry, static_cast<double>(product));
    }
    return total;
}
