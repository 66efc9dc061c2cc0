#include "list_format.h"

#include <gtest/gtest.h>

#include <string>

namespace {
struct LineCase
{
    const char *name;
    const char *line;
    const char *denomination;
    const char *key;
};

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
        if (c >= 0xD800 && c <= 0xDFFF)
            continue;
        const QString text = QStringLiteral("a") + QString::fromUcs4(&c, 1) + QStringLiteral("Z");
        const QString folded = text.toCaseFolded();
        if (caseFoldKey(text) != folded || !hasCaseFoldKey(text, folded)) {
            ADD_FAILURE() << "U+" << std::hex << unsigned(c);
            if (++differing > 10)
                break;
        }
    }
}
} // namespace
