// Input: the text in UTF-8. Besides crashes and sanitizer reports, every result is checked against
// a reference that matches the grammar with a regular expression and converts with the C library.

#include "exceptions.h"
#include "totals.h"

#include <QRegularExpression>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

void fail(const char *what, const QString &text)
{
    std::fprintf(stderr, "fuzz_parse_count: %s for '%s'\n", what, qPrintable(text));
    std::abort();
}

// The reference reading: whether the text is a count, and its value.
bool reference(const QString &text, std::int64_t &value)
{
    // `\z` matches only at the very end, so a trailing newline is refused where `$` would let it
    // through. A sign is allowed only before decimal digits.
    static const QRegularExpression grammar(
        QStringLiteral("^ *(?:([+-]?)([0-9]+)|(?:\\$|0[xX]|[xX])([0-9A-Fa-f]+))\\z"));
    const QRegularExpressionMatch match = grammar.match(text);
    if (!match.hasMatch())
        return false;
    if (match.hasCaptured(3)) {
        QString digits = match.captured(3);
        // Zeros may go down to nothing here: "$0" leaves an empty string, which is taken as 0
        // below because stoul throws on it.
        while (digits.startsWith(QLatin1Char('0')))
            digits.remove(0, 1);
        if (digits.size() > 8)
            return false;
        const unsigned long pattern
            = digits.isEmpty() ? 0 : std::stoul(digits.toStdString(), nullptr, 16);
        // Eight hex digits are a 32-bit two's complement pattern: $FFFFFFFF is 4294967295 -
        // 4294967296 = -1.
        value = pattern >= 0x80000000ul ? std::int64_t(pattern) - 0x100000000ll
                                        : std::int64_t(pattern);
        return true;
    }
    QString digits = match.captured(2);
    while (digits.size() > 1 && digits.startsWith(QLatin1Char('0')))
        digits.remove(0, 1);
    // Ten digits reach at most 9999999999, so stoll cannot overflow; the exact limit is tested at
    // the end.
    if (digits.size() > 10)
        return false;
    value = std::stoll(digits.toStdString());
    if (match.captured(1) == QLatin1String("-"))
        value = -value;
    // Tested after the sign is applied, since -2147483648 is a count and 2147483648 is not.
    return value >= -2147483648ll && value <= 2147483647ll;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    std::int64_t expected = 0;
    const bool valid = reference(text, expected);
    try {
        const qint32 count = ParseCount(text);
        if (!valid)
            fail("accepted an invalid count", text);
        if (count != expected)
            fail("wrong value", text);
    } catch (const EConvertError &e) {
        if (valid)
            fail("rejected a valid count", text);
        // The message must quote the text unchanged, leading spaces included.
        if (e.message()
            != QLatin1Char('\'') + text + QLatin1String("' is not a valid integer value"))
            fail("wrong message", text);
    }
    return 0;
}
