/*
 * Turns system calls on names and descriptors into simple answers, leaving errno for callers that
 * need the reason. Files are opened first and checked through the descriptor, so the answer
 * concerns the file actually held. Writes pass from writeBlocks to writeAll, which finishes short
 * ones.
 */
#include "file_basics.h"

#include "file_steps.h"

#include <algorithm>
#include <cerrno>

#include <unistd.h>

namespace FileParts {
using FileOps::Access;

Kind kindOf(const QByteArray &native, struct stat &st)
{
    // Only ENOENT shows absence; a refused lookup, say EACCES, gives Unknown.
    if (FileOps::statName(native.constData(), &st) != 0)
        return errno == ENOENT ? Kind::Missing : Kind::Unknown;
    return S_ISREG(st.st_mode) ? Kind::Regular : Kind::Other;
}

Kind kindOf(const QByteArray &native)
{
    struct stat st;
    return kindOf(native, st);
}

namespace {

std::optional<FileId> idOfState(const std::optional<FileOps::FileState> &state)
{
    if (!state)
        return std::nullopt;
    return FileId {state->device, state->inode};
}

} // namespace

std::optional<FileId> idOf(int fd)
{
    return idOfState(FileOps::stateOf(fd));
}

std::optional<FileId> idOfName(const QByteArray &native)
{
    return idOfState(FileOps::stateOfName(native));
}

namespace {

bool isRegular(int fd, struct stat &st)
{
    return ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
}

} // namespace

int openRegular(const QByteArray &native, Access access, struct stat &st)
{
    const int fd = FileOps::openFile(native, access);
    if (fd < 0 || isRegular(fd, st))
        return fd;
    ::close(fd);
    // Set after close, which may itself change errno, and distinct from the ENOENT that means a
    // missing name.
    errno = EINVAL;
    return -1;
}

int openRegular(const QByteArray &native, Access access)
{
    struct stat st;
    return openRegular(native, access, st);
}

void cutBack(int fd, qint64 size)
{
    while (::ftruncate(fd, off_t(size)) != 0 && errno == EINTR) { }
}

bool writeAll(int fd, const char *data, qsizetype size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size_t(size));
        if (n < 0 && errno == EINTR)
            continue;
        // A write of nothing counts as failure, or the loop might never end.
        if (n <= 0)
            return false;
        data += n;
        size -= n;
    }
    return true;
}

bool writeBlocks(int fd, const char *data, qsizetype size)
{
    // For 150000 bytes the blocks are 65536, 65536 and 18928; an empty input takes no step and
    // succeeds.
    for (qsizetype at = 0; at < size; at += kWriteBlock) {
        const qsizetype n = std::min(kWriteBlock, size - at);
        if (fileStepFails(FileStep::Write) || !writeAll(fd, data + at, n))
            return false;
    }
    return true;
}
} // namespace FileParts
