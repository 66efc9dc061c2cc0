#pragma once

#include "file_id.h"
#include "file_ops.h"

#include <QByteArray>

#include <optional>

#include <sys/stat.h>

// What the reader, the writer and the repair share: plain calls on names and descriptors.
namespace FileParts {
constexpr qsizetype kReadBlock = qsizetype(1) << 18;
constexpr qsizetype kWriteBlock = qsizetype(1) << 16;
constexpr char kCtrlZ = 26;

enum class Kind { Missing, Regular, Other, Unknown };

// The name itself, a link not followed: names given here are the ends of chains already, and
// what became a link since is no regular file.
Kind kindOf(const QByteArray &native, struct stat &st);
Kind kindOf(const QByteArray &native);
// Which file the descriptor has open, or the name leads to, as the system tells it: a stat's
// inode means nothing on Windows.
std::optional<FileId> idOf(int fd);
std::optional<FileId> idOfName(const QByteArray &native);
// Opens a regular file only: the name may have been given to something else since it was looked
// at. -1 otherwise, with errno ENOENT only when nothing has the name.
int openRegular(const QByteArray &native, FileOps::Access access, struct stat &st);
int openRegular(const QByteArray &native, FileOps::Access access);
// Undoes a failed addition. Should even this fail, there is nothing left to try: the failure is
// reported all the same.
void cutBack(int fd, qint64 size);
bool writeAll(int fd, const char *data, qsizetype size);
// In blocks, each a write step of the fault seam.
bool writeBlocks(int fd, const char *data, qsizetype size);
} // namespace FileParts
