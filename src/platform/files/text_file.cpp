#include "text_file.h"

#include "cp1251.h"
#include "file_ops.h"
#include "file_steps.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHashFunctions>
#include <QList>
#include <QRandomGenerator>
#include <QVarLengthArray>
#include <QtEndian>

#include <cerrno>
#include <cstring>
#include <utility>

#include <unistd.h>

using FileOps::Access;

namespace {
constexpr qsizetype kReadBlock = qsizetype(1) << 18;
constexpr qsizetype kWriteBlock = qsizetype(1) << 16;
constexpr char kCtrlZ = 26;

enum class Kind { Missing, Regular, Other, Unknown };

// The name itself, a link not followed: names given here are the ends of chains already, and
// what became a link since is no regular file.
Kind kindOf(const QByteArray &native, struct stat &st)
{
    if (FileOps::statName(native.constData(), &st) != 0)
        return errno == ENOENT ? Kind::Missing : Kind::Unknown;
    return S_ISREG(st.st_mode) ? Kind::Regular : Kind::Other;
}

Kind kindOf(const QByteArray &native)
{
    struct stat st;
    return kindOf(native, st);
}

FileId idOf(const struct stat &st)
{
    return FileId {quint64(st.st_dev), quint64(st.st_ino)};
}

bool isRegular(int fd, struct stat &st)
{
    return ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
}

// Opens a regular file only: the name may have been given to something else since it was looked
// at. -1 otherwise, with errno ENOENT only when nothing has the name.
int openRegular(const QByteArray &native, Access access, struct stat &st)
{
    const int fd = FileOps::openFile(native, access);
    if (fd < 0 || isRegular(fd, st))
        return fd;
    ::close(fd);
    errno = EINVAL;
    return -1;
}

int openRegular(const QByteArray &native, Access access)
{
    struct stat st;
    return openRegular(native, access, st);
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

// The files a save keeps beside the target are hidden and named after it: ".rus.dms" and what
// follows. The folder part is the target's own, empty for a bare name.
QByteArray folderPartOf(const QByteArray &target)
{
    return target.left(target.lastIndexOf('/') + 1);
}

QByteArray hiddenNameOf(const QByteArray &target)
{
    return '.' + target.mid(target.lastIndexOf('/') + 1);
}

// A new file beside the target, under a name that no one picks by hand and no one else uses:
// ".rus.dms.tallivo-Xq3b9Z.tmp". The names come from the system, not from a generator whose state
// a forked process would share.
constexpr char kTemporaryMark[] = "tallivo-";
constexpr char kTemporaryEnd[] = ".tmp";
constexpr qsizetype kTemporaryLetters = 6;

QByteArray temporaryPrefixOf(const QByteArray &target)
{
    return hiddenNameOf(target) + '.' + kTemporaryMark;
}

int createBeside(const QByteArray &target, int mode, QByteArray &name)
{
    static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    const QByteArray prefix = folderPartOf(target) + temporaryPrefixOf(target);
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = prefix;
        for (int i = 0; i < kTemporaryLetters; ++i)
            name += kLetters[QRandomGenerator::system()->bounded(int(sizeof kLetters - 1))];
        name += kTemporaryEnd;
        const int fd = FileOps::createFile(name, mode);
        if (fd >= 0)
            FileOps::holdWhileWritten(fd);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

bool isTemporaryName(const QByteArray &entry, const QByteArray &prefix)
{
    const qsizetype endSize = qsizetype(sizeof kTemporaryEnd - 1);
    if (entry.size() != prefix.size() + kTemporaryLetters + endSize || !entry.startsWith(prefix)
        || !entry.endsWith(kTemporaryEnd))
        return false;
    for (qsizetype i = prefix.size(); i < prefix.size() + kTemporaryLetters; ++i) {
        const char c = entry[i];
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')))
            return false;
    }
    return true;
}

// A temporary this young may belong to a save that has just made it and not yet locked it.
constexpr qint64 kStaleSeconds = 10;

// Removes the temporaries that killed saves of this user left beside the target: names of the
// form createBeside gives, that no process holds and that are not brand new. Best effort: what
// cannot be removed stays for a later save.
void removeStaleTemporaries(const QByteArray &target)
{
    const QByteArray prefix = temporaryPrefixOf(target);
    FileOps::removeUnheldFiles(
        folderPartOf(target), [&](const QByteArray &name) { return isTemporaryName(name, prefix); },
        QDateTime::currentSecsSinceEpoch() - kStaleSeconds);
}

// Where an in-place replace keeps the new content until the file holds all of it: beside it,
// ".rus.dms.new", or where that cannot be, in the user's state folder under the file's device and
// inode.
QByteArray copyNameOf(const QByteArray &target)
{
    return folderPartOf(target) + hiddenNameOf(target) + ".new";
}

QByteArray stateCopyNameOf(const QByteArray &folder, const FileOps::FileState &list)
{
    return folder + "copy-" + QByteArray::number(list.device, 16) + '-'
        + QByteArray::number(list.inode, 16);
}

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
        const qint64 n = FileOps::readAt(fd, block.get(), want, content.size);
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
    const int fd = openRegular(native, Access::Read);
    if (fd < 0)
        return std::nullopt;
    std::optional<Content> content = contentOf(fd);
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

struct Trailer
{
    std::optional<Content> old;
    Content fresh;
    FileOps::FileState list; // before the write began
    QByteArray path; // the digest of the file's absolute path
};

QByteArray pathDigestOf(const QByteArray &target)
{
    return hashOf(QFile::encodeName(QFileInfo(QFile::decodeName(target)).absoluteFilePath()));
}

QByteArray trailerOf(const Trailer &trailer)
{
    const std::optional<Content> &old = trailer.old;
    QByteArray t(kCopyMagic, 8);
    appendNumber(t, old ? 1 : 0);
    appendNumber(t, old ? quint64(old->size) : 0);
    appendNumber(t, quint64(trailer.fresh.size));
    appendNumber(t, trailer.list.device);
    appendNumber(t, trailer.list.inode);
    appendNumber(t, quint64(trailer.list.size));
    appendNumber(t, quint64(trailer.list.modified));
    t += old ? old->hash : QByteArray(kHashBytes, '\0');
    t += trailer.fresh.hash;
    t += trailer.path;
    t += hashOf(t).left(8);
    return t;
}

std::optional<Trailer> parseTrailer(const QByteArray &t)
{
    if (t.size() != kTrailerBytes || !t.startsWith(QByteArrayView(kCopyMagic, 8))
        || hashOf(t.left(kTrailerBytes - 8)).left(8) != t.right(8))
        return std::nullopt;
    const auto number = [&](int n) { return numberAt(t, kNumbersAt + qsizetype(8) * n); };
    Trailer trailer;
    if (number(0) != 0)
        trailer.old = Content {qint64(number(1)), t.mid(kHashesAt, kHashBytes)};
    trailer.fresh = Content {qint64(number(2)), t.mid(kHashesAt + kHashBytes, kHashBytes)};
    trailer.list = {number(3), number(4), qint64(number(5)), qint64(number(6))};
    trailer.path = t.mid(kHashesAt + 2 * kHashBytes, kHashBytes);
    if (trailer.fresh.size < 0 || trailer.list.size < 0)
        return std::nullopt;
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
int writeCopy(const QByteArray &name, const QByteArray &bytes, const QByteArray &trailer)
{
    // An earlier copy of this user's is made anew; anything else keeps the name.
    if (FileOps::isPrivateFile(name))
        ::unlink(name.constData());
    const int fd = FileOps::createPrivateFile(name);
    if (fd < 0)
        return -1;
    struct stat st;
    bool ok = isRegular(fd, st) && writeBlocks(fd, bytes.constData(), bytes.size())
        && writeBlocks(fd, trailer.constData(), trailer.size()) && !fileStepFails(FileStep::Flush)
        && FileOps::syncFile(fd);
    ok = ::close(fd) == 0 && ok;
    ok = ok && !fileStepFails(FileStep::SyncDirectory) && FileOps::syncDirectoryOf(name);
    if (!ok)
        ::unlink(name.constData());
    return ok ? 1 : 0;
}

// The copy beside the target, or, where the folder takes no new file there or something else has
// the name, in the user's state folder. The name it was written under; empty when neither place
// took it.
QByteArray keepCopy(const QByteArray &target, const QByteArray &bytes, const Trailer &trailer)
{
    const QByteArray t = trailerOf(trailer);
    QByteArray beside = copyNameOf(target);
    const int made = writeCopy(beside, bytes, t);
    if (made == 1)
        return beside;
    if (made == 0 || (errno != EACCES && errno != EPERM && errno != EROFS && errno != EEXIST))
        return {};
    const QByteArray folder = FileOps::stateFolder(true);
    if (folder.isEmpty())
        return {};
    const QByteArray kept = stateCopyNameOf(folder, trailer.list);
    return writeCopy(kept, bytes, t) == 1 ? kept : QByteArray();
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
    m_id.reset();
    // An empty path names nothing: no current directory.
    if (path.isEmpty())
        return OpenResult::Missing;
    const QByteArray native = FileOps::followLinks(path);
    if (native.isEmpty())
        return OpenResult::Refused;
    // Looked at before opening, so that opening a FIFO or a device has no effect at all.
    switch (kindOf(native)) {
    case Kind::Missing:
        return OpenResult::Missing;
    case Kind::Regular:
        break;
    default:
        return OpenResult::Refused;
    }
    struct stat st;
    const int fd = openRegular(native, Access::Read, st);
    if (fd < 0)
        return errno == ENOENT ? OpenResult::Missing : OpenResult::Refused;
    FileOps::adviseSequential(fd);
    m_fd = fd;
    m_id = idOf(st);
    if (!m_buffer)
        m_buffer.reset(new char[size_t(kReadBlock)]);
    m_data = m_buffer.get();
    m_pos = 0;
    m_size = 0;
    fill();
    detectEncoding();
    return OpenResult::Opened;
}

QByteArray TextReader::markOf(Encoding encoding)
{
    switch (encoding) {
    case Encoding::Utf8:
        return QByteArrayLiteral("\xEF\xBB\xBF");
    case Encoding::Utf16Le:
        return QByteArrayLiteral("\xFF\xFE");
    case Encoding::Utf16Be:
        return QByteArrayLiteral("\xFE\xFF");
    case Encoding::Ansi:
        break;
    }
    return QByteArray();
}

// From the first block alone: a regular file's first read returns the whole of it, or a block.
void TextReader::detectEncoding()
{
    m_encoding = Encoding::Ansi;
    m_text.clear();
    m_textPos = 0;
    const QByteArrayView start(m_data + m_pos, m_size - m_pos);
    for (const Encoding encoding : {Encoding::Utf8, Encoding::Utf16Le, Encoding::Utf16Be}) {
        const QByteArray mark = markOf(encoding);
        if (!start.startsWith(mark))
            continue;
        m_encoding = encoding;
        m_pos += mark.size();
        // The mark is skipped here; one more after it is a character of the text.
        const auto flags = QStringConverter::Flag::ConvertInitialBom;
        m_decoder = QStringDecoder(encoding == Encoding::Utf8 ? QStringConverter::Utf8
                : encoding == Encoding::Utf16Le               ? QStringConverter::Utf16LE
                                                              : QStringConverter::Utf16BE,
            flags);
        return;
    }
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
            m_digest = qHashBits(m_buffer.get(), size_t(n), m_digest);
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

void TextReader::openBytes(const QByteArray &bytes)
{
    close();
    m_memory = bytes;
    m_data = m_memory.constData();
    m_pos = 0;
    m_size = m_memory.size();
    // No file to fill from: the end of the bytes is the end of the data.
    m_end = true;
    m_fileEnded = false;
    m_failed = false;
    detectEncoding();
}

qsizetype TextReader::readLine(char *out, qsizetype maxBytes)
{
    if (!m_data)
        return 0;
    qsizetype n = 0;
    while (n < maxBytes) {
        if (m_pos == m_size && !fill())
            break;
        const char *p = m_data + m_pos;
        const char *const end = m_data + m_size;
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
                m_pos = p - m_data;
                return n;
            }
        }
        m_pos = p - m_data;
    }
    return n;
}

bool TextReader::readPiece(char *buffer, qsizetype maxBytes, qsizetype &size)
{
    qsizetype n = readLine(buffer, maxBytes);
    // A last piece cut short by the end of the data counts like any other.
    if (n == 0)
        return false;
    if (buffer[n - 1] == '\n')
        --n;
    if (const void *nul = std::memchr(buffer, 0, size_t(n)))
        n = static_cast<const char *>(nul) - buffer;
    size = n;
    return true;
}

bool TextReader::decodeMore()
{
    m_text.clear();
    m_textPos = 0;
    while (m_text.isEmpty()) {
        if (m_pos == m_size && !fill())
            return false;
        m_text = m_decoder(QByteArrayView(m_data + m_pos, m_size - m_pos));
        m_pos = m_size;
    }
    return true;
}

// readLine's rules on characters; a character outside the BMP counts once, its two halves never
// parted.
void TextReader::readTextLine(QString &text, qsizetype maxChars)
{
    text.clear();
    qsizetype n = 0;
    for (;;) {
        if (m_textPos == m_text.size() && !decodeMore())
            return;
        const QChar c = m_text.at(m_textPos);
        const bool secondHalf
            = c.isLowSurrogate() && !text.isEmpty() && text.back().isHighSurrogate();
        if (n == maxChars && !secondHalf)
            return;
        ++m_textPos;
        if (c == QLatin1Char('\r'))
            continue;
        if (c.unicode() == char16_t(kCtrlZ)) {
            m_end = true;
            m_pos = m_size = 0;
            m_text.clear();
            m_textPos = 0;
            return;
        }
        text.append(c);
        if (!secondHalf)
            ++n;
        if (c == QLatin1Char('\n'))
            return;
    }
}

bool TextReader::readPiece(QString &text, qsizetype maxChars)
{
    if (!m_data)
        return false;
    if (m_encoding == Encoding::Ansi) {
        QVarLengthArray<char, 80> bytes(maxChars);
        qsizetype size = 0;
        if (!readPiece(bytes.data(), maxChars, size))
            return false;
        text = fromAnsi(bytes.data(), size);
        return true;
    }
    readTextLine(text, maxChars);
    // A last piece cut short by the end of the data counts like any other.
    if (text.isEmpty())
        return false;
    if (text.back() == QLatin1Char('\n'))
        text.chop(1);
    const qsizetype zero = text.indexOf(QChar(0));
    if (zero >= 0)
        text.truncate(zero);
    return true;
}

void TextReader::skipToEnd()
{
    if (!m_data)
        return;
    m_text.clear();
    m_textPos = 0;
    m_pos = m_size;
    while (fill())
        m_pos = m_size;
}

std::optional<quint64> TextReader::digest() const
{
    if (!m_fileEnded)
        return std::nullopt;
    return qHashBits(&m_bytesRead, sizeof m_bytesRead, m_digest);
}

void TextReader::close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_id.reset();
    m_data = nullptr;
    m_memory.clear();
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

NameTarget lookAtName(const QString &path)
{
    NameTarget name;
    if (path.isEmpty())
        return name;
    name.throughLink = FileOps::isLink(QFile::encodeName(path));
    name.target = FileOps::followLinks(path);
    if (name.target.isEmpty()) {
        if (errno == EACCES)
            name.kind = NameTarget::Kind::ForeignLink;
        return name;
    }
    struct stat st;
    switch (kindOf(name.target, st)) {
    case Kind::Missing:
        name.kind = NameTarget::Kind::Missing;
        break;
    case Kind::Regular:
        name.kind = NameTarget::Kind::Regular;
        name.id = idOf(st);
        break;
    case Kind::Other:
        name.kind = NameTarget::Kind::Other;
        break;
    case Kind::Unknown:
        break;
    }
    return name;
}

namespace {
struct LockWait
{
    std::chrono::milliseconds time {10000};
    FileLock::WaitHandler handler;
};

LockWait &lockWait()
{
    static LockWait wait;
    return wait;
}
} // namespace

std::chrono::milliseconds FileLock::waitTime()
{
    return lockWait().time;
}

void FileLock::setWaitTime(std::chrono::milliseconds wait)
{
    lockWait().time = wait;
}

FileLock::WaitHandler FileLock::setWaitHandler(WaitHandler handler)
{
    return std::exchange(lockWait().handler, std::move(handler));
}

void FileLock::tellWaiting(bool waiting)
{
    if (lockWait().handler)
        lockWait().handler(waiting);
}
