#pragma once

#include <QString>

// Whether a list file holds a denomination, read as a load reads it (text_reader.h,
// list_format.h): the Linux menu's launcher copies a user's own list only when it does.
enum class ListContent {
    Denomination, // a load would give at least one entry with a non-empty denomination
    NoDenomination, // empty, only line ends, "=" or a zero byte first on each line, ended first
    Unreadable, // missing, not a regular file, refused, or a read error before a denomination
};

// Reads no further than the first denomination, and writes nothing: unlike a load, it leaves a
// torn file as it is.
ListContent listContent(const QString &path);
