// Input: the first byte is the decimal separator (as a Latin-1 character), the rest the text in
// UTF-8. Besides crashes and sanitizer reports, a comma or point separator is checked against a
// grammar written as a regular expression, and short values against the C library's correctly
// rounded strtold.

#include "exceptions.h"
#include "totals.h"

#include <QRegularExpression>

#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

void fail(const char *what, const QString &text)
{
    std::fprintf(stderr, "fuzz_parse_denomination: %s for '%s'\n", what, qPrintable(text));
    std::abort();
}

// Exponent digits are read only while the value so far is below 500: after leading zeros, at
// most three digits, or four when the first three make less than 500.
QRegularExpression grammar(QChar separator)
{
    const QString sep = QRegularExpression::escape(QString(separator));
    return QRegularExpression(
        QStringLiteral("^ *([+-]?)(?=[0-9]|%1)([0-9]*)(?:%1([0-9]*))?"
                       "(?:[eE]([+-]?)(0*([1-9][0-9]{0,2}|[1-4][0-9]{3})?))? *\\z")
            .arg(sep));
}

void checkAgainstGrammar(const QString &text, QChar separator, bool accepted, long double value)
{
    static const QRegularExpression comma = grammar(QLatin1Char(','));
    static const QRegularExpression point = grammar(QLatin1Char('.'));
    static const QRegularExpression nonZeroDigit(QStringLiteral("[1-9]"));
    const QRegularExpressionMatch match
        = (separator == QLatin1Char(',') ? comma : point).match(text);
    if (!match.hasMatch()) {
        if (accepted)
            fail("accepted outside the grammar", text);
        return;
    }
    const bool negative = match.captured(1) == QLatin1String("-");
    const QString integer = match.captured(2);
    const QString fraction = match.captured(3);
    const int exponent = (match.captured(4) == QLatin1String("-") ? -1 : 1)
        * (match.captured(6).isEmpty() ? 0 : match.captured(6).toInt());
    const QString all = integer + fraction;
    const qsizetype first = all.indexOf(nonZeroDigit);

    if (first < 0) {
        if (!accepted || value != 0.0L || std::signbit(value) != negative)
            fail("zero digits not read as a signed zero", text);
        return;
    }
    const qsizetype significant = all.size() - first;
    // The power of ten of the leading digit.
    const qsizetype magnitude = integer.size() - 1 - first + exponent;
    if (significant <= 19 && std::abs(exponent - fraction.size()) <= 27) {
        // The digits make an exact integer, scaled by one exact power of ten: the nearest value.
        const std::string canonical = QStringLiteral("%1%2.%3e%4")
                                          .arg(negative ? QStringLiteral("-") : QString(), integer,
                                              fraction, QString::number(exponent))
                                          .toStdString();
        const long double expected = std::strtold(canonical.c_str(), nullptr);
        if (!accepted || value != expected)
            fail("not the nearest value", text);
    } else if (significant <= 4900 && magnitude <= 4900) {
        if (!accepted)
            fail("rejected inside the range", text);
    } else if (significant > 4933 || magnitude > 4933) {
        if (accepted)
            fail("accepted beyond the range", text);
    }
    if (accepted && std::signbit(value) != negative)
        fail("wrong sign", text);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    std::setlocale(LC_NUMERIC, "C");
    const QChar separator = QChar(char16_t(data[0]));
    const QString text
        = QString::fromUtf8(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));

    bool accepted = false;
    long double value = 0.0L;
    try {
        value = ParseDenomination(text, separator);
        accepted = true;
    } catch (const EConvertError &e) {
        if (e.message()
            != QLatin1Char('\'') + text + QLatin1String("' is not a valid floating point value"))
            fail("wrong message", text);
    }
    if (accepted && !std::isfinite(value))
        fail("not finite", text);
    if (separator == QLatin1Char(',') || separator == QLatin1Char('.'))
        checkAgainstGrammar(text, separator, accepted, value);
    return 0;
}
