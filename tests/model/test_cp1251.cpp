/*
 * Tests the conversion between Windows-1251 bytes and text, and fitsAnsi, which tells whether a
 * text survives it. The table is compared with a foreign codec, and then the set of fitting
 * characters is compared with the 256 that the bytes decode to.
 */
#include "cp1251.h"

#include <gtest/gtest.h>

#include <QStringDecoder>

#include <algorithm>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

TEST(Ansi, EveryByteRoundTrips)
{
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(char(b));
    const QString text = fromAnsi(all);
    ASSERT_EQ(text.size(), 256);
    // The way back can hold only if no two bytes decode to the same character.
    EXPECT_EQ(toAnsi(text), all);
}

TEST(Ansi, AgreesWithTheSystemCodec)
{
    // An independent table: the system's own code page 1251 on Windows, Qt's converter (ICU)
    // elsewhere. 0x98 is unassigned in Windows-1251, so it is left out.
#ifdef Q_OS_WIN
    const auto decode = [](char byte) {
        wchar_t unit = 0;
        const int n = MultiByteToWideChar(1251, MB_ERR_INVALID_CHARS, &byte, 1, &unit, 1);
        // A failed conversion gives an empty text, which the size check below reports with its
        // byte.
        return n == 1 ? QString(QChar(char16_t(unit))) : QString();
    };
#else
    QStringDecoder decoder("windows-1251");
    ASSERT_TRUE(decoder.isValid());
    const auto decode
        = [&](char byte) -> QString { return decoder.decode(QByteArrayView(&byte, 1)); };
#endif
    for (int b = 0x80; b < 256; ++b) {
        if (b == 0x98)
            continue;
        const char byte = char(b);
        const QString expected = decode(byte);
        ASSERT_EQ(expected.size(), 1) << "byte " << b;
        EXPECT_EQ(fromAnsi(&byte, 1), expected) << "byte " << b;
    }
}

TEST(Ansi, CharactersOutsideTheCodePageBecomeQuestionMarks)
{
    // The literal is split before the 5, which would otherwise be read as one more hex digit of
    // \xB9.
    EXPECT_EQ(toAnsi(QStringLiteral("Рубль №5")),
        QByteArray("\xD0\xF3\xE1\xEB\xFC \xB9"
                   "5"));
    // The last character takes two UTF-16 units but must give one question mark.
    EXPECT_EQ(toAnsi(QString::fromUtf8("a\u4E2Db\U0001F4B0c")), QByteArray("a?b?c"));
}

struct FitsCase
{
    const char *name;
    const char *utf8;
    bool fits;
};

const FitsCase kFitsCases[] = {
    {"Empty", "", true},
    {"DigitsAndComma", "1,5", true},
    {"QuestionMarkItself", "5?", true},
    {"CyrillicBothCases", "ЁлкаЯЖ", true},
    {"EuroAndNumeroSign", "5€ №", true},
    {"UkrainianLetters", "ґЄіїў", true},
    {"NoBreakSpaceAndQuotes", "\u00A0«»„“", true},
    {"ControlCharactersAreCharactersOfTheCodePage", "1\t2\x1a", true},
    {"Kanji", "5€ 日本", false},
    {"LatinWithAccent", "café", false},
    {"PoundSign", "£5", false},
    {"EmojiOutsideTheBasicPlane", "5\U0001F4B0", false},
};

class Fits : public testing::TestWithParam<FitsCase>
{ };

TEST_P(Fits, TellsWhatTheCodePageHolds)
{
    const FitsCase &c = GetParam();
    const QString text = QString::fromUtf8(c.utf8);
    EXPECT_EQ(fitsAnsi(text), c.fits);
    // What fits comes back from the file unchanged; what does not, does not.
    EXPECT_EQ(fromAnsi(toAnsi(text)) == text, c.fits);
}

INSTANTIATE_TEST_SUITE_P(Ansi, Fits, testing::ValuesIn(kFitsCases),
    [](const auto &info) { return std::string(info.param.name); });

TEST(Ansi, ExactlyTheCharactersOfTheBytesFit)
{
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(char(b));
    const QString ofBytes = fromAnsi(all);
    int fitting = 0;
    // Covers every single UTF-16 unit, lone surrogates included.
    for (int u = 0; u <= 0xFFFF; ++u) {
        const QString one = QChar(char16_t(u));
        const bool fits = fitsAnsi(one);
        fitting += fits;
        EXPECT_EQ(fits, ofBytes.contains(one)) << "U+" << std::hex << u;
    }
    // A count of 256 also shows that the bytes decode to 256 different characters.
    EXPECT_EQ(fitting, 256);
}
