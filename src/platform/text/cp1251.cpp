#include "cp1251.h"

#include <array>

namespace {
// Windows-1251 is ours, not Qt's: Qt's encoder writes a character that the code page cannot hold
// as the byte 0x1A (Ctrl-Z), which would end the file at the next load; here it becomes "?".
// Bytes 0x80..0xBF, eight a row; 0xC0..0xFF are U+0410..U+044F. The one unassigned byte, 0x98,
// maps to U+0098 so that every byte survives a load and a save.
// clang-format off
constexpr std::array<char16_t, 64> kHighHalf = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,  // 0x80
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,  // 0x88
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 0x90
    0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,  // 0x98
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,  // 0xA0
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,  // 0xA8
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,  // 0xB0
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,  // 0xB8
};
// clang-format on

char encodeChar(char16_t c)
{
    if (c < 0x80)
        return char(c);
    if (c >= 0x0410 && c <= 0x044F)
        return char(0xC0 + (c - 0x0410));
    for (size_t i = 0; i < kHighHalf.size(); ++i) {
        if (kHighHalf[i] == c)
            return char(0x80 + i);
    }
    return '?';
}
} // namespace

QString fromAnsi(const char *data, qsizetype size)
{
    QString text(size, Qt::Uninitialized);
    char16_t *out = reinterpret_cast<char16_t *>(text.data());
    for (qsizetype i = 0; i < size; ++i) {
        const auto byte = static_cast<unsigned char>(data[i]);
        if (byte < 0x80)
            out[i] = byte;
        else if (byte >= 0xC0)
            out[i] = char16_t(0x0410 + (byte - 0xC0));
        else
            out[i] = kHighHalf[byte - 0x80];
    }
    return text;
}

QByteArray toAnsi(const QString &text)
{
    QByteArray bytes(text.size(), Qt::Uninitialized);
    char *out = bytes.data();
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        // A surrogate pair is one character that the code page cannot hold: one "?" for both.
        if (QChar::isHighSurrogate(c) && i + 1 < text.size()
            && QChar::isLowSurrogate(text.at(i + 1).unicode())) {
            ++i;
        }
        *out++ = encodeChar(c);
    }
    bytes.truncate(out - bytes.data());
    return bytes;
}

bool fitsAnsi(const QString &text)
{
    for (const QChar c : text) {
        if (c != QLatin1Char('?') && encodeChar(c.unicode()) == '?')
            return false;
    }
    return true;
}
