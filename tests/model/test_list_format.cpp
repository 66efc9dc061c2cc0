/*
 * Tests how a line of the list splits into denomination and key, and how keys are folded so that
 * letter case does not matter. The fold has several forms: caseFoldKey makes a key from text,
 * caseFoldAnsi makes it from bytes, and hasCaseFoldKey compares a text with a finished key. The
 * tests hold them against each other and against Qt's own fold.
 */
#include "cp1251.h"
#include "list_format.h"

#include <gtest/gtest.h>

#include <string>

namespace {
// The denomination is the text before the first "=", as written; the key is that text folded.
struct LineCase
{
    const char *name;
    const char *line;
    const char *denomination;
    const char *key;
};

// For "100=5=6" the cut comes at the first "=", which leaves "100"; a line without "=" is a
// denomination as a whole.
const LineCase kLineCases[] = {
    {"NoSplit", "100", "100", "100"},
    {"SplitAtTheFirstEquals", "100=5=6", "100", "100"},
    {"OnlyTheCount", "=5", "", ""},
    {"EmptyLine", "", "", ""},
    {"LetterCaseIgnored", "Рубль=1", "Рубль", "рубль"},
    {"SpacesKept", " 5 =2", " 5 ", " 5 "},
};

class ListLine : public testing::TestWithParam<LineCase>
{ };

TEST_P(ListLine, NamesItsDenominationAndKey)
{
    const QString line = QString::fromUtf8(GetParam().line);
    EXPECT_EQ(denominationOf(line).toStdString(), GetParam().denomination);
    EXPECT_EQ(keyOf(line).toStdString(), GetParam().key);
}

INSTANTIATE_TEST_SUITE_P(Lines, ListLine, testing::ValuesIn(kLineCases),
    [](const auto &info) { return std::string(info.param.name); });

TEST(ListFormat, TheLongestNameLeavesItsPieceTheLineEnd)
{
    // A name of 78 bytes leaves 79 - 78 = 1 byte of the piece.
    EXPECT_EQ(kPieceBytes, 79);
    EXPECT_EQ(kLongestName, 78);
    EXPECT_EQ(kSplit, '=');
}

// The key's fold, a character at a time, is the fold that Qt gives a whole text: for every
// character, alone and between others, in the first plane and beyond it.
TEST(CaseFold, EveryCharacterFoldsAsQtFoldsItsText)
{
    int differing = 0;
    for (char32_t c = 0; c <= 0x10FFFF; ++c) {
        // Surrogates are halves of a pair and no characters, so they cannot stand alone in a text.
        if (c >= 0xD800 && c <= 0xDFFF)
            continue;
        // The neighbours show whether the fold keeps its place after a character of one unit or
        // two: the "Z" behind it must still become "z".
        const QString text = QStringLiteral("a") + QString::fromUcs4(&c, 1) + QStringLiteral("Z");
        const QString folded = text.toCaseFolded();
        if (caseFoldKey(text) != folded || !hasCaseFoldKey(text, folded)) {
            ADD_FAILURE() << "U+" << std::hex << unsigned(c);
            // Stops at the eleventh difference, so that a broken table does not flood the output.
            if (++differing > 10)
                break;
        }
    }
}
} // namespace

TEST(CaseFold, EqualIgnoringCase)
{
    EXPECT_EQ(caseFoldKey(QStringLiteral("Ab")), caseFoldKey(QStringLiteral("aB")));
    EXPECT_EQ(caseFoldKey(QStringLiteral("Ёлка")), caseFoldKey(QStringLiteral("ёЛКА")));
    // Only letter case is ignored: the decimal separator and spaces still tell keys apart.
    EXPECT_NE(caseFoldKey(QStringLiteral("0,5")), caseFoldKey(QStringLiteral("0.5")));
    EXPECT_NE(caseFoldKey(QStringLiteral(" 5")), caseFoldKey(QStringLiteral("5")));
}

TEST(CaseFold, FromBytesAgreesWithTheKeyOfTheDecodedText)
{
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(char(b));
    // Every byte alone, then all of them in one text, in both orders.
    for (int b = 0; b < 256; ++b) {
        // Room for one unit is enough, as each byte folds to exactly one.
        char16_t folded = 0;
        caseFoldAnsi(all.constData() + b, 1, &folded);
        EXPECT_EQ(QString(QChar(folded)), caseFoldKey(fromAnsi(all.constData() + b, 1)))
            << "byte " << b;
    }
    // Reversing gives every byte a different place, so a result that depended on the position
    // would show.
    QByteArray reversed = all;
    std::reverse(reversed.begin(), reversed.end());
    for (const QByteArray &bytes : {all, reversed}) {
        // The buffer starts with no defined contents, so caseFoldAnsi must write all of its units.
        QString folded(bytes.size(), Qt::Uninitialized);
        caseFoldAnsi(bytes.constData(), bytes.size(), reinterpret_cast<char16_t *>(folded.data()));
        EXPECT_EQ(folded, caseFoldKey(fromAnsi(bytes)));
    }
}

TEST(CaseFold, TextHasTheKeyThatItFoldsTo)
{
    // Each folded text is a key, as caseFoldKey makes them.
    const struct
    {
        // The text may be in any case, while folded must already be a key; has tells whether the
        // one folds to the other.
        const char *text;
        const char *folded;
        bool has;
    } cases[] = {
        {"", "", true},
        {"0,5", "0,5", true},
        {"Ab", "ab", true},
        {"ab", "ac", false},
        {"Ёлка", "ёлка", true},
        {"ЁЛКА", "елка", false},
        {"µ", "μ", true},
        {"ab", "ab ", false},
        {"ab ", "ab", false},
        {"5", "6", false},
        // Characters outside the first plane, two units each.
        {"\U00010400x", "\U00010428x", true},
        {"\U00010428x", "\U00010428x", true},
        {"\U00010400y", "\U00010428x", false},
        {"\U0001F4B0", "\U0001F4B0", true},
    };
    for (const auto &c : cases) {
        const QString text = QString::fromUtf8(c.text);
        const QString folded = QString::fromUtf8(c.folded);
        // The direct comparison must give the same answer as folding first and comparing then,
        // also where one text is only the beginning of the other.
        EXPECT_EQ(hasCaseFoldKey(text, folded), c.has) << c.text << " / " << c.folded;
        EXPECT_EQ(caseFoldKey(text) == folded, c.has) << c.text << " / " << c.folded;
    }
}
