/*
 * Tests, through user_locale.h, the conversion between Windows-1251 bytes and text and the
 * comparison of texts without regard to letter case.
 */
#include "user_locale.h"

#include <gtest/gtest.h>

#include <QStringDecoder>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

TEST(Ansi, EveryByteRoundTrips)
{
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(char(b));
    // The bytes include 0, so the text must be made by length and not end at the first null.
    const QString text = fromAnsi(all);
    ASSERT_EQ(text.size(), 256);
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
        // An empty text stands for a byte that the system cannot convert, and fails the size
        // check.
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
        // Stops at the first byte without a single expected character, since there is nothing to
        // compare it with.
        ASSERT_EQ(expected.size(), 1) << "byte " << b;
        EXPECT_EQ(fromAnsi(&byte, 1), expected) << "byte " << b;
    }
}

TEST(Ansi, CharactersOutsideTheCodePageBecomeQuestionMarks)
{
    EXPECT_EQ(toAnsi(QStringLiteral("Рубль №5")),
        QByteArray("\xD0\xF3\xE1\xEB\xFC \xB9"
                   "5"));
    // Each character outside the code page gives one "?", even the second one, which is a
    // surrogate pair.
    EXPECT_EQ(toAnsi(QString::fromUtf8("a\u4E2Db\U0001F4B0c")), QByteArray("a?b?c"));
}

TEST(CaseFold, EqualIgnoringCase)
{
    EXPECT_TRUE(sameTextIgnoringCase(QStringLiteral("Ab"), QStringLiteral("aB")));
    EXPECT_TRUE(sameTextIgnoringCase(QStringLiteral("Ёлка"), QStringLiteral("ёЛКА")));
    // Comma and point differ, as does a leading space: nothing but case is evened out.
    EXPECT_FALSE(sameTextIgnoringCase(QStringLiteral("0,5"), QStringLiteral("0.5")));
    EXPECT_FALSE(sameTextIgnoringCase(QStringLiteral(" 5"), QStringLiteral("5")));
}
