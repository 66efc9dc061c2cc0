#include "user_locale.h"

#include <gtest/gtest.h>

#include <QStringDecoder>

TEST(Ansi, EveryByteRoundTrips)
{
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(char(b));
    const QString text = fromAnsi(all);
    ASSERT_EQ(text.size(), 256);
    EXPECT_EQ(toAnsi(text), all);
}

TEST(Ansi, AgreesWithTheSystemCodec)
{
    // An independent table: Qt's converter. 0x98 is unassigned in Windows-1251, so it is left out.
    QStringDecoder decoder("windows-1251");
    ASSERT_TRUE(decoder.isValid());
    for (int b = 0x80; b < 256; ++b) {
        if (b == 0x98)
            continue;
        const char byte = char(b);
        const QString expected = decoder.decode(QByteArrayView(&byte, 1));
        EXPECT_EQ(fromAnsi(&byte, 1), expected) << "byte " << b;
    }
}

TEST(Ansi, CharactersOutsideTheCodePageBecomeQuestionMarks)
{
    EXPECT_EQ(toAnsi(QStringLiteral("Рубль №5")),
        QByteArray("\xD0\xF3\xE1\xEB\xFC \xB9"
                   "5"));
    EXPECT_EQ(toAnsi(QString::fromUtf8("a\u4E2Db\U0001F4B0c")), QByteArray("a?b?c"));
}

TEST(CaseFold, EqualIgnoringCase)
{
    EXPECT_EQ(caseFoldKey(QStringLiteral("Ab")), caseFoldKey(QStringLiteral("aB")));
    EXPECT_EQ(caseFoldKey(QStringLiteral("Ёлка")), caseFoldKey(QStringLiteral("ёЛКА")));
    EXPECT_NE(caseFoldKey(QStringLiteral("0,5")), caseFoldKey(QStringLiteral("0.5")));
    EXPECT_NE(caseFoldKey(QStringLiteral(" 5")), caseFoldKey(QStringLiteral("5")));
}
