#include "text_writer.h"

#include "file_basics.h"
#include "file_ops.h"
#include "file_steps.h"
#include "replace_copy.h"

#include <cerrno>
#include <cstring>

#include <unistd.h>

using namespace FileParts;
using FileOps::Access;

TextWriter::TextWriter() = default;

TextWriter::~TextWriter()
{
    if (m_open)
        discard();
}

bool TextWriter::open(const QString &path, Mode mode)
{
    if (m_open)
        discard();
    m_mode = mode;
    m_failed = false;
    m_inPlace = false;
    m_endsInsideLine = false;
    m_tail.clear();
    m_buffer.clear();
    m_temporary.clear();
    if (path.isEmpty())
        return false;
    m_open = mode == Mode::Replace ? openReplace(path) : openAppend(path);
    return m_open;
}

namespace {
// The new file of a replace, with the old one's attributes when there is one (old is -1 when
// not). -1 with errno when it cannot be made so; temporary is its name or empty.
int createReplacement(
    const QByteArray &target, int old, const struct stat &st, QByteArray &temporary)
{
    const int fd = createBeside(target, old < 0 ? 0666 : 0600, temporary);
    if (fd >= 0 && old >= 0 && !FileOps::keepAttributes(old, st, fd)) {
        const int error = errno;
        ::close(fd);
        ::unlink(temporary.constData());
        temporary.clear();
        errno = error;
        return -1;
    }
    if (fd < 0)
        temporary.clear();
    return fd;
}
} // namespace

bool TextWriter::openReplace(const QString &path)
{
    m_target = FileOps::followLinks(path);
    if (m_target.isEmpty())
        return false;
    const Kind kind = kindOf(m_target);
    if (kind == Kind::Other || kind == Kind::Unknown)
        return false;
    int old = -1;
    struct stat st = {};
    // The check the rename would skip: a file that may not be written stays as it is.
    if (kind == Kind::Regular && (old = openRegular(m_target, Access::Write, st)) < 0)
        return false;
    removeStaleTemporaries(m_target);
    // Every other name of the file would keep the old content after a rename.
    if (old < 0 || st.st_nlink <= 1) {
        m_fd = createReplacement(m_target, old, st, m_temporary);
        if (m_fd >= 0) {
            if (old >= 0)
                ::close(old);
            return true;
        }
        // Only what may not be done is written around: a directory that takes no new file, an
        // owner that may not be given. Any other failure fails the save rather than give up its
        // atomicity.
        if (old < 0 || (errno != EACCES && errno != EPERM)) {
            if (old >= 0)
                ::close(old);
            return false;
        }
    }
    m_inPlace = true;
    m_fd = old;
    m_oldSize = st.st_size;
    return true;
}

bool TextWriter::openAppend(const QString &path)
{
    const QByteArray native = FileOps::followLinks(path);
    if (native.isEmpty())
        return false;
    const Kind kind = kindOf(native);
    if (kind == Kind::Other || kind == Kind::Unknown)
        return false;
    struct stat st;
    const int fd = openRegular(native, Access::AppendOrCreate, st);
    if (fd < 0)
        return false;
    m_oldSize = st.st_size;
    if (m_oldSize > 0) {
        const qint64 tailSize = std::min<qint64>(m_oldSize, 4);
        m_tail.resize(tailSize);
        if (FileOps::readAt(fd, m_tail.data(), tailSize, m_oldSize - tailSize) != tailSize) {
            ::close(fd);
            return false;
        }
        m_endsInsideLine = m_tail.back() != '\n';
        m_head.resize(std::min<qint64>(m_oldSize, 3));
        if (FileOps::readAt(fd, m_head.data(), m_head.size(), 0) != m_head.size()) {
            ::close(fd);
            return false;
        }
    }
    m_fd = fd;
    return true;
}

void TextWriter::write(const char *data, qsizetype size)
{
    if (!m_open || m_failed)
        return;
    const char *const end = data + size;
    while (data < end) {
        const auto *lf = static_cast<const char *>(std::memchr(data, '\n', size_t(end - data)));
        if (!lf) {
            m_buffer.append(data, end - data);
            break;
        }
        m_buffer.append(data, lf - data);
        m_buffer.append("\r\n", 2);
        data = lf + 1;
        if (!m_inPlace && m_buffer.size() >= kWriteBlock && !pushBuffer())
            return;
    }
    if (!m_inPlace && m_buffer.size() >= kWriteBlock)
        pushBuffer();
}

void TextWriter::writeBytes(const QByteArray &bytes)
{
    if (!m_open || m_failed)
        return;
    m_buffer.append(bytes);
    if (!m_inPlace && m_buffer.size() >= kWriteBlock)
        pushBuffer();
}

bool TextWriter::pushBuffer()
{
    if (m_failed)
        return false;
    if (!m_buffer.isEmpty()
        && (fileStepFails(FileStep::Write)
            || !writeAll(m_fd, m_buffer.constData(), m_buffer.size())))
        m_failed = true;
    m_buffer.clear();
    return !m_failed;
}

bool TextWriter::finish()
{
    if (!m_open)
        return false;
    m_open = false;
    if (m_mode == Mode::Replace && m_inPlace)
        return finishInPlace();
    bool ok = pushBuffer();
    if (ok && (fileStepFails(FileStep::Flush) || !FileOps::syncData(m_fd)))
        ok = false;
    if (!ok && m_mode == Mode::Append)
        cutBack(m_fd, m_oldSize);
    const bool closeFails = fileStepFails(FileStep::Close);
    const bool closed = ::close(m_fd) == 0;
    m_fd = -1;
    ok = ok && closed && !closeFails;
    if (m_mode == Mode::Append)
        return ok;

    if (ok && (fileStepFails(FileStep::Rename) || !FileOps::replaceFile(m_temporary, m_target)))
        ok = false;
    if (!ok) {
        ::unlink(m_temporary.constData());
        return false;
    }
    return !fileStepFails(FileStep::SyncDirectory) && FileOps::syncDirectoryOf(m_target);
}

bool TextWriter::finishInPlace()
{
    // Nothing is overwritten until all of the new content is at hand and the room for it is
    // taken; a file system that cannot reserve room just goes on.
    const qsizetype size = m_buffer.size();
    bool ok = !m_failed;
    if (ok && size > m_oldSize && !FileOps::reserveSpace(m_fd, size))
        ok = false;
    // And not until the new content is on disk beside it, or in the user's state folder, as well:
    // a process killed while the file is overwritten leaves it torn, and the next one to open it
    // puts it right from the copy. With no place for the copy, nothing is written.
    QByteArray copy;
    if (ok) {
        const std::optional<FileOps::FileState> list = FileOps::stateOf(m_fd);
        if (list)
            copy = keepCopy(m_target, m_buffer,
                Trailer {contentOf(m_target), Content {size, hashOf(m_buffer)}, *list,
                    pathDigestOf(m_target)});
        ok = !copy.isEmpty();
    }
    if (ok && (::lseek(m_fd, 0, SEEK_SET) != 0 || !writeBlocks(m_fd, m_buffer.constData(), size)))
        ok = false;
    if (ok && (fileStepFails(FileStep::Truncate) || ::ftruncate(m_fd, off_t(size)) != 0))
        ok = false;
    if (ok && (fileStepFails(FileStep::Flush) || !FileOps::syncData(m_fd)))
        ok = false;
    const bool closeFails = fileStepFails(FileStep::Close);
    const bool closed = ::close(m_fd) == 0;
    m_fd = -1;
    m_buffer.clear();
    ok = ok && closed && !closeFails;
    // A failure after the copy was made keeps it, for the file may be torn already. A copy that
    // cannot be removed after a whole write is only litter, which the next open removes.
    if (ok && !fileStepFails(FileStep::RemoveCopy))
        ::unlink(copy.constData());
    return ok;
}

void TextWriter::discard()
{
    m_open = false;
    m_buffer.clear();
    if (m_fd >= 0) {
        if (m_mode == Mode::Append)
            cutBack(m_fd, m_oldSize);
        ::close(m_fd);
        m_fd = -1;
    }
    if (!m_temporary.isEmpty()) {
        ::unlink(m_temporary.constData());
        m_temporary.clear();
    }
}
