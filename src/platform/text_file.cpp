#include "text_file.h"

#include "file_steps.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QtEndian>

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
#include <dirent.h>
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

#ifdef _WIN32
// The file a link finally names, so that the link itself stays in place.
QByteArray followLinks(const QString &path)
{
    const QFileInfo info(path);
    if (!info.isSymLink())
        return QFile::encodeName(path);
    const QString target = info.canonicalFilePath();
    return QFile::encodeName(target.isEmpty() ? info.symLinkTarget() : target);
}

int lstatOf(const char *native, struct stat *st)
{
    return ::stat(native, st);
}
#else
// The file at the end of a chain of links, so that every link stays in place; for a dangling
// chain, the file that its last link names, which a replace then creates. Worked out on the
// path's bytes, whatever they are. Empty for a chain that never ends.
QByteArray followLinks(const QByteArray &path)
{
    QByteArray current = path;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st;
        if (::lstat(current.constData(), &st) != 0 || !S_ISLNK(st.st_mode))
            return current;
        QByteArray target(qsizetype(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
        ssize_t n;
        while ((n = ::readlink(current.constData(), target.data(), size_t(target.size())))
            == ssize_t(target.size()))
            target.resize(target.size() * 2);
        if (n <= 0)
            return {};
        target.truncate(n);
        if (!target.startsWith('/'))
            target.prepend(current.left(current.lastIndexOf('/') + 1));
        current = target;
    }
    return {};
}

QByteArray followLinks(const QString &path)
{
    return followLinks(QFile::encodeName(path));
}

int lstatOf(const char *native, struct stat *st)
{
    return ::lstat(native, st);
}
#endif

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
#ifndef _WIN32
        // Held while it is written, so that the next save can tell a temporary in use from one
        // that a killed process left behind.
        if (fd >= 0)
            ::flock(fd, LOCK_EX | LOCK_NB);
#endif
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

bool isTemporaryName(const QByteArray &entry, const QByteArray &prefix)
{
    if (entry.size() != prefix.size() + 6 || !entry.startsWith(prefix))
        return false;
    for (qsizetype i = prefix.size(); i < entry.size(); ++i) {
        const char c = entry[i];
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')))
            return false;
    }
    return true;
}

// A temporary this young may belong to a save that has just made it and not yet locked it.
constexpr qint64 kStaleSeconds = 10;

// Removes the temporaries that killed saves left beside the target: names of the form
// createBeside gives, that no process holds and that are not brand new. Best effort: what cannot
// be removed stays for a later save.
void removeStaleTemporaries(const QByteArray &target)
{
    const qsizetype slash = target.lastIndexOf('/');
    const QByteArray directory = target.left(slash + 1);
    const QByteArray prefix = '.' + target.mid(slash + 1) + '.';
    const qint64 now = QDateTime::currentSecsSinceEpoch();
#ifdef _WIN32
    // A file that another process holds open cannot be removed there.
    const QDir folder(directory.isEmpty() ? QStringLiteral(".") : QFile::decodeName(directory));
    for (const QFileInfo &info :
        folder.entryInfoList(QStringList(QFile::decodeName(prefix) + QLatin1Char('*')),
            QDir::Files | QDir::Hidden)) {
        if (isTemporaryName(QFile::encodeName(info.fileName()), prefix)
            && info.lastModified().toSecsSinceEpoch() <= now - kStaleSeconds)
            QFile::remove(info.filePath());
    }
#else
    DIR *folder = ::opendir(directory.isEmpty() ? "." : directory.constData());
    if (!folder)
        return;
    while (const dirent *entry = ::readdir(folder)) {
        const QByteArray name(entry->d_name);
        if (!isTemporaryName(name, prefix))
            continue;
        const QByteArray native = directory + name;
        const int fd
            = ::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW);
        if (fd < 0)
            continue;
        struct stat st;
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_mtime <= now - kStaleSeconds
            && ::flock(fd, LOCK_EX | LOCK_NB) == 0)
            ::unlink(native.constData());
        ::close(fd);
    }
    ::closedir(folder);
#endif
}

// Where an in-place replace keeps the new content until the file holds all of it:
// ".rus.dms.new".
QByteArray copyNameOf(const QByteArray &target)
{
    const qsizetype slash = target.lastIndexOf('/');
    return target.left(slash + 1) + '.' + target.mid(slash + 1) + ".new";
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

// The names of a file's extended attributes, each ending in a zero; none where the file system
// has none. False when they cannot be listed.
bool attributeNames(int fd, std::vector<char> &names)
{
    names.clear();
    for (;;) {
        ssize_t size = ::flistxattr(fd, nullptr, 0);
        if (size < 0)
            return unsupported(errno);
        names.resize(size_t(size));
        if (size == 0)
            return true;
        size = ::flistxattr(fd, names.data(), names.size());
        if (size >= 0) {
            names.resize(size_t(size));
            return true;
        }
        // The list grew in between.
        if (errno != ERANGE)
            return false;
    }
}

bool listsName(const std::vector<char> &names, const char *name)
{
    for (const char *p = names.data(); p < names.data() + names.size(); p += std::strlen(p) + 1) {
        if (std::strcmp(p, name) == 0)
            return true;
    }
    return false;
}

// Gives the new file what the old one had besides its content, and no more. False when some of
// it may not be given (the owner, above all, which only root may give away).
bool keepAttributes(int from, const struct stat &old, int to)
{
    struct stat fresh;
    if (::fstat(to, &fresh) != 0)
        return false;
    if ((fresh.st_uid != old.st_uid || fresh.st_gid != old.st_gid)
        && ::fchown(to, old.st_uid, old.st_gid) != 0)
        return false;
    // The access list lives among the extended attributes (system.posix_acl_access).
    std::vector<char> names;
    if (!attributeNames(from, names))
        return false;
    std::vector<char> value;
    for (const char *name = names.data(); name < names.data() + names.size();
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
    // A new file takes its folder's default access list, which would give others a way in that
    // the old file did not: what the old file lacks goes.
    std::vector<char> given;
    if (!attributeNames(to, given))
        return false;
    for (const char *name = given.data(); name < given.data() + given.size();
         name += std::strlen(name) + 1) {
        if (!listsName(names, name) && ::fremovexattr(to, name) != 0 && errno != ENODATA)
            return false;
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

// What a copy of an in-place replace ends with: the new content's size and digest, so that a copy
// cut short by a kill is told from a complete one, and the old content's, so that a file that
// still holds it is told from a torn one.
constexpr char kCopyMagic[8] = {'T', 'a', 'l', 'i', 'v', 'o', 'C', '1'};
constexpr qsizetype kHashBytes = 32;
constexpr qsizetype kTrailerBytes = 8 + 3 * 8 + 2 * kHashBytes + 8;

struct Content
{
    qint64 size = 0;
    QByteArray hash;
    bool operator==(const Content &other) const { return size == other.size && hash == other.hash; }
    bool operator!=(const Content &other) const { return !(*this == other); }
};

QByteArray hashOf(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
}

// The first limit bytes of a file (all of it for -1), from its start; nothing when it cannot be
// read to there.
std::optional<Content> contentOf(int fd, qint64 limit = -1)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    std::unique_ptr<char[]> block(new char[size_t(kReadBlock)]);
    Content content;
    for (;;) {
        const qint64 want
            = limit < 0 ? kReadBlock : std::min<qint64>(kReadBlock, limit - content.size);
        if (want == 0)
            break;
        const ssize_t n = ::pread(fd, block.get(), size_t(want), off_t(content.size));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 || (n == 0 && limit >= 0))
            return std::nullopt;
        if (n == 0)
            break;
        hash.addData(QByteArrayView(block.get(), n));
        content.size += n;
    }
    content.hash = hash.result();
    return content;
}

std::optional<Content> contentOf(const QByteArray &native)
{
    const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return std::nullopt;
    std::optional<Content> content;
    if (isRegular(fd))
        content = contentOf(fd);
    ::close(fd);
    return content;
}

void appendNumber(QByteArray &out, quint64 n)
{
    char bytes[8];
    qToLittleEndian(n, bytes);
    out.append(bytes, 8);
}

quint64 numberAt(const QByteArray &bytes, qsizetype at)
{
    return qFromLittleEndian<quint64>(bytes.constData() + at);
}

QByteArray trailerOf(const std::optional<Content> &old, const Content &fresh)
{
    QByteArray t(kCopyMagic, 8);
    appendNumber(t, old ? 1 : 0);
    appendNumber(t, old ? quint64(old->size) : 0);
    appendNumber(t, quint64(fresh.size));
    t += old ? old->hash : QByteArray(kHashBytes, '\0');
    t += fresh.hash;
    t += hashOf(t).left(8);
    return t;
}

struct Trailer
{
    std::optional<Content> old;
    Content fresh;
};

std::optional<Trailer> parseTrailer(const QByteArray &t)
{
    if (t.size() != kTrailerBytes || !t.startsWith(QByteArrayView(kCopyMagic, 8))
        || hashOf(t.left(kTrailerBytes - 8)).left(8) != t.right(8))
        return std::nullopt;
    Trailer trailer;
    if (numberAt(t, 8) != 0)
        trailer.old = Content {qint64(numberAt(t, 16)), t.mid(32, kHashBytes)};
    trailer.fresh = Content {qint64(numberAt(t, 24)), t.mid(32 + kHashBytes, kHashBytes)};
    return trailer;
}

bool writeBlocks(int fd, const char *data, qsizetype size)
{
    for (qsizetype at = 0; at < size; at += kWriteBlock) {
        const qsizetype n = std::min(kWriteBlock, size - at);
        if (fileStepFails(FileStep::Write) || !writeAll(fd, data + at, n))
            return false;
    }
    return true;
}

// Writes the copy an in-place replace keeps until the file holds the new content, and syncs it
// and its name. -1 when no file may be made there (errno tells), 0 when writing it failed (and it
// is gone again), 1 when it is on disk.
int writeCopy(const QByteArray &name, const QByteArray &bytes, const std::optional<Content> &old)
{
    // Whatever has the name is an earlier copy: made anew, so that a link there is not followed.
    ::unlink(name.constData());
    const int fd
        = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0600);
    if (fd < 0)
        return -1;
    const QByteArray trailer = trailerOf(old, Content {bytes.size(), hashOf(bytes)});
    bool ok = isRegular(fd) && writeBlocks(fd, bytes.constData(), bytes.size())
        && writeBlocks(fd, trailer.constData(), trailer.size()) && !fileStepFails(FileStep::Flush)
        && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    ok = ok && !fileStepFails(FileStep::SyncDirectory) && syncDirectoryOf(name);
    if (!ok)
        ::unlink(name.constData());
    return ok ? 1 : 0;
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
        m_target = followLinks(path);
        if (m_target.isEmpty())
            return false;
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
        removeStaleTemporaries(m_target);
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
    // And not until the new content is on disk beside it as well: a process killed while the
    // file is overwritten leaves it torn, and the next one to open it puts it right from the
    // copy. A folder that takes no new file leaves only the write in place itself.
    const QByteArray copy = copyNameOf(m_target);
    bool copied = false;
    if (ok) {
        const int made = writeCopy(copy, m_buffer, contentOf(m_target));
        copied = made == 1;
        if (made == 0 || (made < 0 && errno != EACCES && errno != EPERM && errno != EROFS))
            ok = false;
    }
    if (ok && (::lseek(m_fd, 0, SEEK_SET) != 0 || !writeBlocks(m_fd, m_buffer.constData(), size)))
        ok = false;
    if (ok && (fileStepFails(FileStep::Truncate) || ::ftruncate(m_fd, off_t(size)) != 0))
        ok = false;
    if (ok && (fileStepFails(FileStep::Flush) || ::fdatasync(m_fd) != 0))
        ok = false;
    const bool closeFails = fileStepFails(FileStep::Close);
    const bool closed = ::close(m_fd) == 0;
    m_fd = -1;
    m_buffer.clear();
    ok = ok && closed && !closeFails;
    // A failure after the copy was made keeps it, for the file may be torn already. A copy that
    // cannot be removed after a whole write is only litter, which the next open removes.
    if (ok && copied && !fileStepFails(FileStep::RemoveCopy))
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

bool interruptedReplaceBeside(const QString &path)
{
    const QByteArray target = followLinks(path);
    struct stat st;
    return !target.isEmpty() && lstatOf(copyNameOf(target).constData(), &st) == 0;
}

InterruptedReplace finishInterruptedReplace(const QString &path)
{
    const QByteArray target = followLinks(path);
    if (target.isEmpty())
        return InterruptedReplace::None;
    const QByteArray copy = copyNameOf(target);
    struct stat st;
    if (lstatOf(copy.constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return InterruptedReplace::None;
    const int fd = ::open(copy.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return InterruptedReplace::None;
    const auto dropCopy = [&] {
        ::close(fd);
        ::unlink(copy.constData());
        return InterruptedReplace::Removed;
    };
    // A copy cut short was made before anything of the file was overwritten.
    std::optional<Trailer> trailer;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size >= kTrailerBytes) {
        QByteArray bytes(kTrailerBytes, '\0');
        if (::pread(fd, bytes.data(), size_t(kTrailerBytes), off_t(st.st_size - kTrailerBytes))
            == kTrailerBytes)
            trailer = parseTrailer(bytes);
    }
    if (!trailer || trailer->fresh.size != st.st_size - kTrailerBytes
        || contentOf(fd, trailer->fresh.size) != trailer->fresh)
        return dropCopy();
    const std::optional<Content> now = contentOf(target);
    if (!now) {
        ::close(fd);
        return InterruptedReplace::None;
    }
    // Whole already, old or new; or no longer the file that was written, since its size is none
    // that a write between the two could leave.
    const qint64 oldSize = trailer->old ? trailer->old->size : now->size;
    if (now == trailer->fresh || now == trailer->old
        || now->size < std::min(oldSize, trailer->fresh.size)
        || now->size > std::max(oldSize, trailer->fresh.size))
        return dropCopy();

    const int out = ::open(target.constData(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    bool ok = out >= 0 && isRegular(out) && ::lseek(out, 0, SEEK_SET) == 0;
    std::unique_ptr<char[]> block(new char[size_t(kReadBlock)]);
    for (qint64 at = 0; ok && at < trailer->fresh.size;) {
        const ssize_t n = ::pread(fd, block.get(),
            size_t(std::min<qint64>(kReadBlock, trailer->fresh.size - at)), off_t(at));
        if (n < 0 && errno == EINTR)
            continue;
        ok = n > 0 && writeAll(out, block.get(), n);
        at += n;
    }
    ok = ok && ::ftruncate(out, off_t(trailer->fresh.size)) == 0 && ::fdatasync(out) == 0;
    if (out >= 0)
        ok = ::close(out) == 0 && ok;
    if (!ok) {
        ::close(fd);
        return InterruptedReplace::Failed;
    }
    dropCopy();
    return InterruptedReplace::Repaired;
}

#ifdef _WIN32
// A file held open cannot be renamed over on Windows, so the lock is a file of its own beside it,
// which a process that dies leaves stale and the next taker removes.
FileLock::FileLock(const QString &path)
    : m_lock(
        std::make_unique<QLockFile>(QFile::decodeName(followLinks(path)) + QStringLiteral(".lock")))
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
    const QByteArray native = followLinks(path);
    if (native.isEmpty())
        return;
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
