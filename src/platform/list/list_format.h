#pragma once

#include <QString>
#include <QStringView>

// The rules of a denomination list's lines, in one place for the loader, the input box and the
// tests: how a file's line is cut into pieces, how a line names its denomination and how
// denominations are told apart.

// A load reads a line in pieces of at most this many bytes, its line end counted: an 80-byte
// line buffer that keeps one byte for its terminating zero.
inline constexpr qsizetype kPieceBytes = 79;
// The longest denomination that comes back from its file as one, one byte a character: a line of
// 79 bytes comes back followed by an empty denomination.
inline constexpr qsizetype kLongestName = kPieceBytes - 1;
// A line of the list is its denomination up to the first "=", then its count; a file's line
// that holds one is split there too.
inline constexpr char kSplit = '=';

// The denomination of a line: the text before its first "=", all of it where there is none.
QString denominationOf(const QString &line);
// What the list tells lines apart by: the denomination, letter case ignored.
QString keyOf(const QString &line);

// The one fold that the keys use, a character at a time: equal texts but for letter case have
// equal keys.
char32_t foldedCharacter(char32_t c);
// The key's fold of a whole text, each character by foldedCharacter.
QString caseFoldKey(const QString &text);
// caseFoldKey(fromAnsi(data, size)) into out, size characters, making neither string: a long load
// looks every line up before it knows whether it keeps it.
void caseFoldAnsi(const char *data, qsizetype size, char16_t *out);
// Whether caseFoldKey(text) is folded, a key that caseFoldKey made, without making the key.
bool hasCaseFoldKey(QStringView text, QStringView folded);
