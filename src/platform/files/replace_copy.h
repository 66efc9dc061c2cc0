#pragma once

#include "file_ops.h"

#include <QByteArray>

#include <optional>

// The files a save keeps beside its target: the temporaries of a replace, and the copy an
// in-place replace keeps until the file holds all of the new content.
namespace FileParts {
// A new file beside the target, under a name that no one picks by hand and no one else uses:
// ".rus.dms.tallivo-Xq3b9Z.tmp". -1 when none can be made (errno tells).
int createBeside(const QByteArray &target, int mode, QByteArray &name);
// Removes the temporaries that killed saves of this user left beside the target: names of the
// form createBeside gives, that no process holds and that are not brand new. Best effort: what
// cannot be removed stays for a later save.
void removeStaleTemporaries(const QByteArray &target);

// Where an in-place replace keeps the new content until the file holds all of it: beside it,
// ".rus.dms.new", or where that cannot be, in the user's state folder under the file's device and
// inode.
QByteArray copyNameOf(const QByteArray &target);
QByteArray stateCopyNameOf(const QByteArray &folder, const FileOps::FileState &list);

// What a copy of an in-place replace ends with: the new content's size and digest, so that a copy
// cut short by a kill is told from a complete one; the old content's, so that a file that still
// holds it is told from a torn one; and the file it was made for, its path and as it was before
// the write began, so that a copy is never put into another file, nor into one that was changed
// since.
constexpr char kCopyMagic[8] = {'T', 'a', 'l', 'i', 'v', 'o', 'C', '2'};
constexpr qsizetype kHashBytes = 32;
constexpr qsizetype kNumbersAt = 8;
constexpr qsizetype kHashesAt = kNumbersAt + qsizetype(7) * 8;
constexpr qsizetype kTrailerBytes = kHashesAt + 3 * kHashBytes + 8;

struct Content
{
    qint64 size = 0;
    QByteArray hash;
    bool operator==(const Content &other) const { return size == other.size && hash == other.hash; }
    bool operator!=(const Content &other) const { return !(*this == other); }
};

QByteArray hashOf(const QByteArray &bytes);
// The first limit bytes of a file (all of it for -1), from its start; nothing when it cannot be
// read to there.
std::optional<Content> contentOf(int fd, qint64 limit = -1);
std::optional<Content> contentOf(const QByteArray &native);

struct Trailer
{
    std::optional<Content> old;
    Content fresh;
    FileOps::FileState list; // before the write began
    QByteArray path; // the digest of the file's absolute path
};

// The digest of the file's absolute path.
QByteArray pathDigestOf(const QByteArray &target);
std::optional<Trailer> parseTrailer(const QByteArray &t);
// The copy beside the target, or, where the folder takes no new file there or something else has
// the name, in the user's state folder. The name it was written under; empty when neither place
// took it.
QByteArray keepCopy(const QByteArray &target, const QByteArray &bytes, const Trailer &trailer);
} // namespace FileParts
