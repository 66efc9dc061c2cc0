#include "user_locale.h"

#include "cp1251.h"

#include <QLocale>

#include <array>

namespace {
QChar &cachedSeparator()
{
    static QChar separator = QLatin1Char('.');
    return separator;
}
} // namespace

QChar decimalSeparator()
{
    return cachedSeparator();
}

void setDecimalSeparator(QChar separator)
{
    cachedSeparator() = separator;
}

void readDecimalSeparator()
{
    const QString symbol = QLocale::system().decimalPoint();
    setDecimalSeparator(symbol.isEmpty() ? QLatin1Char('.') : symbol.front());
}

QString caseFoldKey(const QString &text)
{
    // Denominations are nearly always digits and a separator: skip the allocation for them.
    for (QChar c : text) {
        if (c.unicode() >= 0x80 || (c >= QLatin1Char('A') && c <= QLatin1Char('Z')))
            return text.toCaseFolded();
    }
    return text;
}

void caseFoldAnsi(const char *data, qsizetype size, char16_t *out)
{
    // Each byte is one character, and a character folds to one character on its own, whatever
    // stands beside it.
    static const std::array<char16_t, 256> folded = [] {
        std::array<char16_t, 256> table {};
        for (int byte = 0; byte < 256; ++byte) {
            const char c = char(byte);
            table[size_t(byte)] = char16_t(QChar::toCaseFolded(fromAnsi(&c, 1).front().unicode()));
        }
        return table;
    }();
    for (qsizetype i = 0; i < size; ++i)
        out[i] = folded[static_cast<unsigned char>(data[i])];
}

bool hasCaseFoldKey(QStringView text, QStringView folded)
{
    if (text.size() != folded.size())
        return false;
    // Folding a folded text changes nothing.
    if (text == folded)
        return true;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        // A pair folds as one character.
        if (QChar::isSurrogate(c))
            return caseFoldKey(text.toString()) == folded;
        const char32_t key
            = c < 0x80 ? (c >= u'A' && c <= u'Z' ? c + 0x20 : c) : QChar::toCaseFolded(char32_t(c));
        if (key != folded[i].unicode())
            return false;
    }
    return true;
}
