#include "list_format.h"

#include "cp1251.h"

#include <QChar>

#include <array>

QString denominationOf(const QString &line)
{
    const qsizetype split = line.indexOf(QLatin1Char(kSplit));
    return split < 0 ? line : line.left(split);
}

QString keyOf(const QString &line)
{
    return caseFoldKey(denominationOf(line));
}

char32_t foldedCharacter(char32_t c)
{
    // Denominations are nearly always digits and a separator: ASCII without the table.
    if (c < 0x80)
        return c >= U'A' && c <= U'Z' ? c + 0x20 : c;
    return QChar::toCaseFolded(c);
}

QString caseFoldKey(const QString &text)
{
    const qsizetype size = text.size();
    qsizetype first = 0;
    // Most keys fold to themselves: no new string for them.
    while (first < size && text[first].unicode() < 0x80
        && foldedCharacter(text[first].unicode()) == text[first].unicode())
        ++first;
    if (first == size)
        return text;
    QString key = text.left(first);
    key.reserve(size);
    for (qsizetype i = first; i < size; ++i) {
        char32_t c = text[i].unicode();
        // A pair folds as one character.
        if (QChar::isHighSurrogate(c) && i + 1 < size && text[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text[i], text[i + 1]);
            ++i;
        }
        const char32_t folded = foldedCharacter(c);
        if (QChar::requiresSurrogates(folded)) {
            key += QChar(QChar::highSurrogate(folded));
            key += QChar(QChar::lowSurrogate(folded));
        } else {
            key += QChar(char16_t(folded));
        }
    }
    return key;
}

void caseFoldAnsi(const char *data, qsizetype size, char16_t *out)
{
    // Each byte is one character of the first plane, and folds to one such character.
    static const std::array<char16_t, 256> folded = [] {
        std::array<char16_t, 256> table {};
        for (int byte = 0; byte < 256; ++byte) {
            const char c = char(byte);
            table[size_t(byte)] = char16_t(foldedCharacter(fromAnsi(&c, 1).front().unicode()));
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
        if (foldedCharacter(c) != folded[i].unicode())
            return false;
    }
    return true;
}
