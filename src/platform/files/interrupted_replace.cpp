#include "interrupted_replace.h"

#include "file_basics.h"
#include "file_ops.h"
#include "file_steps.h"
#include "replace_copy.h"

#include <QList>

#include <cerrno>

#include <unistd.h>

using namespace FileParts;
using FileOps::Access;

namespace {
// Where copies for the target may be: beside it, and in the state folder under the file that the
// name holds now.
QList<QByteArray> copyNamesOf(const QByteArray &target)
{
    QList<QByteArray> names {copyNameOf(target)};
    const QByteArray folder = FileOps::stateFolder(false);
    if (!folder.isEmpty()) {
        if (const std::optional<FileOps::FileState> list = FileOps::stateOfName(target))
            names << stateCopyNameOf(folder, *list);
    }
    return names;
}

// The list at the target is one that the write the trailer tells of could have left: the very
// file, not changed before the write began (as a file put back by hand from an older one is).
bool couldHaveLeft(const Trailer &trailer, const FileOps::FileState &list)
{
    return list.sameFile(trailer.list) && list.modified >= trailer.list.modified;
}

// Puts the copy's content, checked already, into the target, the very file that the trailer
// names.
bool writeFromCopy(int copy, const QByteArray &target, const Trailer &trailer)
{
    const int out = openRegular(target, Access::Write);
    const std::optional<FileOps::FileState> list = out >= 0 ? FileOps::stateOf(out) : std::nullopt;
    bool ok = list && list->sameFile(trailer.list) && ::lseek(out, 0, SEEK_SET) == 0;
    std::unique_ptr<char[]> block(new char[size_t(kReadBlock)]);
    for (qint64 at = 0; ok && at < trailer.fresh.size;) {
        const qint64 n = FileOps::readAt(
            copy, block.get(), std::min<qint64>(kReadBlock, trailer.fresh.size - at), at);
        if (n < 0 && errno == EINTR)
            continue;
        ok = n > 0 && writeAll(out, block.get(), n);
        at += n;
    }
    ok = ok && ::ftruncate(out, off_t(trailer.fresh.size)) == 0 && FileOps::syncData(out);
    if (out >= 0)
        ok = ::close(out) == 0 && ok;
    return ok;
}

// Finishes what one copy tells. Only a copy of this user's own is looked at; anything else under
// its name stays as it is. A copy found under the file's device and inode must name its path as
// well, for a file made since may have been given the number of one that is gone.
InterruptedReplace finishFromCopy(const QByteArray &target, const QByteArray &copy, bool byNumber)
{
    const int fd = FileOps::openPrivateFile(copy);
    if (fd < 0)
        return InterruptedReplace::None;
    const std::optional<FileOps::FileState> kept = FileOps::stateOf(fd);
    const auto dropCopy = [&] {
        ::close(fd);
        if (kept)
            FileOps::removeFileNamed(copy, *kept);
        return InterruptedReplace::Removed;
    };
    if (!kept)
        return dropCopy();
    // Only the trailer is read before the copy's size is known to be the one it tells. A copy cut
    // short was made before anything of the file was overwritten.
    std::optional<Trailer> trailer;
    if (kept->size >= kTrailerBytes) {
        QByteArray bytes(kTrailerBytes, '\0');
        if (FileOps::readAt(fd, bytes.data(), kTrailerBytes, kept->size - kTrailerBytes)
            == kTrailerBytes)
            trailer = parseTrailer(bytes);
    }
    if (!trailer || trailer->fresh.size != kept->size - kTrailerBytes
        || contentOf(fd, trailer->fresh.size) != trailer->fresh)
        return dropCopy();
    const int list = openRegular(target, Access::Read);
    const std::optional<FileOps::FileState> state
        = list >= 0 ? FileOps::stateOf(list) : std::nullopt;
    const std::optional<Content> now = state ? contentOf(list) : std::nullopt;
    if (list >= 0)
        ::close(list);
    if (!now) {
        ::close(fd);
        return InterruptedReplace::None;
    }
    // Another file now (put in place by hand, say), or whole already, old or new; or no longer
    // the file that was written, since its size is none that a write between the two could leave.
    const qint64 oldSize = trailer->list.size;
    if (!couldHaveLeft(*trailer, *state) || (byNumber && trailer->path != pathDigestOf(target))
        || now == trailer->fresh || now == trailer->old
        || now->size < std::min(oldSize, trailer->fresh.size)
        || now->size > std::max(oldSize, trailer->fresh.size))
        return dropCopy();
    if (!writeFromCopy(fd, target, *trailer)) {
        ::close(fd);
        return InterruptedReplace::Failed;
    }
    dropCopy();
    return InterruptedReplace::Repaired;
}

// A copy of this user's that is left over once the file is whole.
void dropOwnCopy(const QByteArray &copy)
{
    const int fd = FileOps::openPrivateFile(copy);
    if (fd < 0)
        return;
    const std::optional<FileOps::FileState> kept = FileOps::stateOf(fd);
    ::close(fd);
    if (kept)
        FileOps::removeFileNamed(copy, *kept);
}
} // namespace

bool interruptedReplaceBeside(const QString &path)
{
    const QByteArray target = FileOps::followLinks(path);
    if (target.isEmpty())
        return false;
    for (const QByteArray &copy : copyNamesOf(target)) {
        if (FileOps::isPrivateFile(copy))
            return true;
    }
    return false;
}

InterruptedReplace finishInterruptedReplace(const QString &path)
{
    const QByteArray target = FileOps::followLinks(path);
    if (target.isEmpty())
        return InterruptedReplace::None;
    InterruptedReplace result = InterruptedReplace::None;
    const QList<QByteArray> copies = copyNamesOf(target);
    for (qsizetype i = 0; i < copies.size(); ++i) {
        // Once the file is put right from one copy, any other would judge it afresh.
        if (result == InterruptedReplace::Repaired) {
            dropOwnCopy(copies[i]);
            continue;
        }
        // The first is the one beside the file, the second the one in the state folder.
        switch (finishFromCopy(target, copies[i], i > 0)) {
        case InterruptedReplace::Failed:
            return InterruptedReplace::Failed;
        case InterruptedReplace::Repaired:
            result = InterruptedReplace::Repaired;
            break;
        case InterruptedReplace::Removed:
            result = InterruptedReplace::Removed;
            break;
        case InterruptedReplace::None:
            break;
        }
    }
    return result;
}
