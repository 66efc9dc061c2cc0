#include "text_file.h"

#include "file_steps.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "posix_io.h"

#ifdef _WIN32
#include <QLockFile>

#include <windows.h>
#else
#include <sys/file.h>
#include <sys/xattr.h>
#endif

namespace {
constexpr qsizetype kReadBlock = qsizetype(1) << 18;
constexpr qsizetype kWriteBlock = qsizetype(1) << 16;
constexpr char kCtrlZ = 26;

enum class Kind { Missing, Regular, Other, Unknown };

Kind kindOf(const QByteArray &native)
{
    struct stat st;
    if (::stat(native.constData(), &st) != 0)
        return errno == ENOENT ? Kind::Missing : Kind::Unknown;
    return S_ISREG(st.st_mode) ? Kind::Regular : Kind::Other;
}

bool isRegular(int fd)
{
    struct stat st;
    return ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
}

// Undoes a failed addition. Should even this fail, there is nothing left to try: the failure is
// reported all the same.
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
        if (n <= 0)
            return false;
        data += n;
        size -= n;
    }
    return true;
}

// The file a link finally names, so that the link itself stays in place.
QString followLinks(const QString &path)
{
    const QFileInfo info(path);
    if (!info.isSymLink())
        return path;
    const QString target = info.canonicalFilePath();
    return target.isEmpty() ? info.symLinkTarget() : target;
}

// A new file beside the target, under a name no one else uses: ".rus.dms.Xq3b9Z". The names come
// from the system, not from a generator whose state a forked process would share.
int createBeside(const QByteArray &target, mode_t mode, QByteArray &name)
{
    static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    const qsizetype slash = target.lastIndexOf('/');
    const QByteArray prefix = target.left(slash + 1) + '.' + target.mid(slash + 1) + '.';
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = prefix;
        for (int i = 0; i < 6; ++i)
            name += kLetters[QRandomGenerator::system()->bounded(int(sizeof kLetters - 1))];
        const int fd
            = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, mode);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

#ifdef _WIN32
// A new file takes its folder's access list, as the old one did; there is no owner or mode to give.
bool keepAttributes(int, const struct stat &, int)
{
    return true;
}

// Windows renames nothing over an existing name unless told to.
bool replaceFile(const QByteArray &from, const QByteArray &to)
{
    return ::MoveFileExA(
        from.constData(), to.constData(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
}

// Its renames are written through; a folder cannot be synced there.
bool syncDirectoryOf(const QByteArray &)
{
    return true;
}
#else
QByteArray directoryOf(const QByteArray &native)
{
    const qsizetype slash = native.lastIndexOf('/');
    if (slash < 0)
        return QByteArrayLiteral(".");
    return slash == 0 ? QByteArrayLiteral("/") : native.left(slash);
}

bool unsupported(int error)
{
    return error == ENOTSUP || error == EOPNOTSUPP;
}

bool replaceFile(const QByteArray &from, const QByteArray &to)
{
    return ::rename(from.constData(), to.constData()) == 0;
}

// Until the directory is synced, a power cut may bring back the old name.
bool syncDirectoryOf(const QByteArray &target)
{
    const int directory
        = ::open(directoryOf(target).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const bool synced = directory >= 0 && (::fsync(directory) == 0 || errno == EINVAL);
    if (directory >= 0)
        ::close(directory);
    return synced;
}

// Gives the new file what the old one had besides its content. False when some of it may not be
// given (the owner, above all, which only root may give away).
bool keepAttributes(int from, const struct stat &old, int to)
{
    struct stat fresh;
    if (::fstat(to, &fresh) != 0)
        return false;
    if ((fresh.st_uid != old.st_uid || fresh.st_gid != old.st_gid)
        && ::fchown(to, old.st_uid, old.st_gid) != 0)
        return false;
    // The access list lives among the extended attributes (system.posix_acl_access).
    ssize_t size = ::flistxattr(from, nullptr, 0);
    if (size < 0 && !unsupported(errno))
        return false;
    if (size > 0) {
        std::vector<char> names(static_cast<size_t>(size));
        size = ::flistxattr(from, names.data(), names.size());
        if (size < 0)
            return false;
        std::vector<char> value;
        for (const char *name = names.data(); name < names.data() + size;
             name += std::strlen(name) + 1) {
            ssize_t length = ::fgetxattr(from, name, nullptr, 0);
            if (length >= 0) {
                value.resize(size_t(length) + 1);
                length = ::fgetxattr(from, name, value.data(), value.size());
            }
            if (length < 0) {
                if (errno == ENODATA || unsupported(errno))
                    continue;
                return false;
            }
            if (::fsetxattr(to, name, value.data(), size_t(length), 0) != 0 && !unsupported(errno))
                return false;
        }
    }
    // Last: a change of owner clears the set-user-ID and set-group-ID bits.
    return ::fchmod(to, old.st_mode & 07777) == 0;
}
#endif

// A 64-bit digest of a stream of blocks, eight bytes at a time.
quint64 digestBlock(quint64 h, const char *p, qsizetype n)
{
    for (; n >= 8; p += 8, n -= 8) {
        quint64 word;
        std::memcpy(&word, p, 8);
        h = (h ^ word) * 0x9E3779B97F4A7C15ull;
        h ^= h >> 29;
    }
    quint64 tail = 0;
    std::memcpy(&tail, p, size_t(n));
    h = (h ^ tail ^ (quint64(n) << 56)) * 0xBF58476D1CE4E5B9ull;
    return h ^ (h >> 31);
}
} // namespace

TextReader::TextReader() = default;

TextReader::~TextReader()
{
    close();
}

TextReader::OpenResult TextReader::open(const QString &path)
{
    close();
    m_end = false;
    m_fileEnded = false;
    m_failed = false;
    m_digest = 0;
    m_bytesRead = 0;
    const QByteArray native = QFile::encodeName(path);
    // Looked at before opening, so that opening a FIFO or a device has no effect at all.
    switch (kindOf(native)) {
    case Kind::Missing:
        return OpenResult::Missing;
    case Kind::Regular:
        break;
    default:
        return OpenResult::Refused;
    }
    const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return errno == ENOENT ? OpenResult::Missing : OpenResult::Refused;
    // It may have been swapped for something else since it was looked at.
    if (!isRegular(fd)) {
        ::close(fd);
        return OpenResult::Refused;
    }
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    m_fd = fd;
    if (!m_buffer)
        m_buffer.reset(new char[size_t(kReadBlock)]);
    m_pos = 0;
    m_size = 0;
    return OpenResult::Opened;
}

bool TextReader::fill()
{
    if (m_end)
        return false;
    for (;;) {
        const ssize_t n = ::read(m_fd, m_buffer.get(), size_t(kReadBlock));
        if (n > 0) {
            m_pos = 0;
            m_size = n;
            m_digest = digestBlock(m_digest, m_buffer.get(), n);
            m_bytesRead += n;
            return true;
        }
        if (n < 0 && errno == EINTR)
            continue;
        m_failed = n < 0;
        m_fileEnded = n == 0;
        m_end = true;
        m_pos = m_size = 0;
        return false;
    }
}

qsizetype TextReader::readLine(char *out, qsizetype maxBytes)
{
    if (m_fd < 0)
        return 0;
    qsizetype n = 0;
    while (n < maxBytes) {
        if (m_pos == m_size && !fill())
            break;
        const char *p = m_buffer.get() + m_pos;
        const char *const end = m_buffer.get() + m_size;
        while (p < end && n < maxBytes) {
            const char c = *p++;
            if (c == '\r')
                continue;
            if (c == kCtrlZ) {
                m_end = true;
                m_pos = m_size = 0;
                return n;
            }
            out[n++] = c;
            if (c == '\n') {
                m_pos = p - m_buffer.get();
                return n;
            }
        }
        m_pos = p - m_buffer.get();
    }
    return n;
}

void TextReader::skipToEnd()
{
    if (m_fd < 0)
        return;
    m_pos = m_size;
    while (fill())
        m_pos = m_size;
}

std::optional<quint64> TextReader::digest() const
{
    if (!m_fileEnded)
        return std::nullopt;
    return digestBlock(m_digest, reinterpret_cast<const char *>(&m_bytesRead), 8);
}

void TextReader::close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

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
    m_buffer.clear();
    m_temporary.clear();
    if (path.isEmpty())
        return false;

    if (mode == Mode::Replace) {
        m_target = QFile::encodeName(followLinks(path));
        const Kind kind = kindOf(m_target);
        if (kind == Kind::Other || kind == Kind::Unknown)
            return false;
        int old = -1;
        struct stat st;
        if (kind == Kind::Regular) {
            // The check the rename would skip: a file that may not be written stays as it is.
            old = ::open(m_target.constData(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
            if (old < 0)
                return false;
            if (::fstat(old, &st) != 0 || !S_ISREG(st.st_mode)) {
                ::close(old);
                return false;
            }
        }
        // Every other name of the file would keep the old content after a rename.
        bool inPlace = old >= 0 && st.st_nlink > 1;
        if (!inPlace) {
            m_fd = createBeside(m_target, old < 0 ? 0666 : 0600, m_temporary);
            if (m_fd >= 0 && old >= 0 && !keepAttributes(old, st, m_fd)) {
                const int error = errno;
                ::close(m_fd);
                ::unlink(m_temporary.constData());
                m_fd = -1;
                m_temporary.clear();
                errno = error;
            }
            // Only what may not be done is written around: a directory that takes no new file,
            // an owner that may not be given. Any other failure fails the save rather than give
            // up its atomicity.
            if (m_fd < 0) {
                m_temporary.clear();
                if (old < 0 || (errno != EACCES && errno != EPERM)) {
                    if (old >= 0)
                        ::close(old);
                    return false;
                }
                inPlace = true;
            }
        }
        if (inPlace) {
            m_inPlace = true;
            m_fd = old;
            m_oldSize = st.st_size;
        } else if (old >= 0) {
            ::close(old);
        }
        m_open = true;
        return true;
    }

    const QByteArray native = QFile::encodeName(path);
    const Kind kind = kindOf(native);
    if (kind == Kind::Other || kind == Kind::Unknown)
        return false;
    const int fd = ::open(
        native.constData(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666);
    if (fd < 0)
        return false;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;
    }
    m_oldSize = st.st_size;
    if (m_oldSize > 0) {
        char last = 0;
        if (::pread(fd, &last, 1, m_oldSize - 1) != 1) {
            ::close(fd);
            return false;
        }
        m_endsInsideLine = last != '\n';
    }
    m_fd = fd;
    m_open = true;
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
    if (ok && (fileStepFails(FileStep::Flush) || ::fdatasync(m_fd) != 0))
        ok = false;
    if (!ok && m_mode == Mode::Append)
        cutBack(m_fd, m_oldSize);
    const bool closeFails = fileStepFails(FileStep::Close);
    const bool closed = ::close(m_fd) == 0;
    m_fd = -1;
    ok = ok && closed && !closeFails;
    if (m_mode == Mode::Append)
        return ok;

    if (ok && (fileStepFails(FileStep::Rename) || !replaceFile(m_temporary, m_target)))
        ok = false;
    if (!ok) {
        ::unlink(m_temporary.constData());
        return false;
    }
    return !fileStepFails(FileStep::SyncDirectory) && syncDirectoryOf(m_target);
}

bool TextWriter::finishInPlace()
{
    // Nothing is overwritten until all of the new content is at hand and the room for it is
    // taken; a file system that cannot reserve room just goes on.
    const qsizetype size = m_buffer.size();
    bool ok = !m_failed;
#ifndef _WIN32
    if (ok && size > m_oldSize && ::fallocate(m_fd, FALLOC_FL_KEEP_SIZE, 0, off_t(size)) != 0
        && !unsupported(errno))
        ok = false;
#endif
    if (ok && (::lseek(m_fd, 0, SEEK_SET) != 0 || !pushBuffer()))
        ok = false;
    if (ok && ::ftruncate(m_fd, off_t(size)) != 0)
        ok = false;
    if (ok && (fileStepFails(FileStep::Flush) || ::fdatasync(m_fd) != 0))
        ok = false;
    const bool closeFails = fileStepFails(FileStep::Close);
    const bool closed = ::close(m_fd) == 0;
    m_fd = -1;
    m_buffer.clear();
    return ok && closed && !closeFails;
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

#ifdef _WIN32
// A file held open cannot be renamed over on Windows, so the lock is a file of its own beside it,
// which a process that dies leaves stale and the next taker removes.
FileLock::FileLock(const QString &path)
    : m_lock(std::make_unique<QLockFile>(followLinks(path) + QStringLiteral(".lock")))
{
    if (!m_lock->tryLock(1500))
        m_lock.reset();
}

FileLock::~FileLock() = default;

bool FileLock::held() const
{
    return m_lock != nullptr;
}
#else
FileLock::FileLock(const QString &path)
{
    const QByteArray native = QFile::encodeName(followLinks(path));
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(1500);
    for (;;) {
        int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
        if (fd < 0 && errno == EACCES)
            fd = ::open(native.constData(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
        if (fd < 0)
            return;
        struct stat held;
        if (::fstat(fd, &held) != 0 || !S_ISREG(held.st_mode)) {
            ::close(fd);
            return;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            // A save that held it may have renamed a new file over it meanwhile: lock that one.
            struct stat named;
            if (::stat(native.constData(), &named) == 0 && named.st_dev == held.st_dev
                && named.st_ino == held.st_ino) {
                m_fd = fd;
                return;
            }
        } else if (errno != EWOULDBLOCK && errno != EINTR) {
            ::close(fd);
            return;
        }
        ::close(fd);
        if (Clock::now() >= deadline)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

FileLock::~FileLock()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool FileLock::held() const
{
    return m_fd >= 0;
}
#endif
