#include "text_file.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <array>
#include <cerrno>
#include <cstring>

#include "posix_io.h"

namespace {
constexpr qsizetype kReadBlock = qsizetype(1) << 18;
constexpr qsizetype kWriteBlock = qsizetype(1) << 16;
constexpr char kCtrlZ = 26;

struct StepCounters
{
    std::array<int, 4> count {};
    std::array<int, 4> armed {};
};

StepCounters &steps()
{
    static StepCounters counters;
    return counters;
}

bool stepFails(FileStep step)
{
    StepCounters &s = steps();
    const auto i = size_t(step);
    return ++s.count[i] == s.armed[i];
}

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

// The file a link finally names, so that the link itself stays in place.
QString followLinks(const QString &path)
{
    const QFileInfo info(path);
    if (!info.isSymLink())
        return path;
    const QString target = info.canonicalFilePath();
    return target.isEmpty() ? info.symLinkTarget() : target;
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
    m_failed = false;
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
            return true;
        }
        if (n < 0 && errno == EINTR)
            continue;
        m_failed = n < 0;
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
    m_endsInsideLine = false;
    m_buffer.clear();
    if (path.isEmpty())
        return false;

    if (mode == Mode::Replace) {
        const QString target = followLinks(path);
        const QByteArray native = QFile::encodeName(target);
        const Kind kind = kindOf(native);
        if (kind == Kind::Other || kind == Kind::Unknown)
            return false;
        if (kind == Kind::Regular) {
            // The check the rename would skip: a file that may not be written stays as it is.
            const int fd = ::open(native.constData(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
            if (fd < 0)
                return false;
            ::close(fd);
        }
        m_save = std::make_unique<QSaveFile>(target);
        m_save->setDirectWriteFallback(true);
        if (!m_save->open(QIODevice::WriteOnly)) {
            m_save.reset();
            return false;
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
        if (m_buffer.size() >= kWriteBlock && !pushBuffer())
            return;
    }
    if (m_buffer.size() >= kWriteBlock)
        pushBuffer();
}

bool TextWriter::pushBuffer()
{
    if (m_failed)
        return false;
    const char *data = m_buffer.constData();
    qsizetype left = m_buffer.size();
    while (left > 0) {
        if (stepFails(FileStep::Write)) {
            m_failed = true;
            break;
        }
        if (m_mode == Mode::Replace) {
            if (m_save->write(data, left) != left)
                m_failed = true;
            break;
        }
        const ssize_t n = ::write(m_fd, data, size_t(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            m_failed = true;
            break;
        }
        data += n;
        left -= n;
    }
    m_buffer.clear();
    return !m_failed;
}

bool TextWriter::finish()
{
    if (!m_open)
        return false;
    m_open = false;
    bool ok = pushBuffer();

    if (m_mode == Mode::Replace) {
        if (ok && (stepFails(FileStep::Flush) || !m_save->flush()))
            ok = false;
        // Closing and renaming happen inside commit(); an injected failure of either is undone as
        // commit() undoes a real one, by dropping the temporary file.
        if (ok && (stepFails(FileStep::Close) || stepFails(FileStep::Rename)))
            ok = false;
        if (!ok)
            m_save->cancelWriting();
        const bool committed = m_save->commit();
        m_save.reset();
        return ok && committed;
    }

    if (ok && (stepFails(FileStep::Flush) || ::fsync(m_fd) != 0))
        ok = false;
    if (!ok)
        cutBack(m_fd, m_oldSize);
    const bool closeFails = stepFails(FileStep::Close);
    const bool closed = ::close(m_fd) == 0;
    m_fd = -1;
    return ok && closed && !closeFails;
}

void TextWriter::discard()
{
    m_open = false;
    m_buffer.clear();
    if (m_save) {
        m_save->cancelWriting();
        m_save->commit();
        m_save.reset();
    }
    if (m_fd >= 0) {
        cutBack(m_fd, m_oldSize);
        ::close(m_fd);
        m_fd = -1;
    }
}

void resetFileSteps()
{
    steps() = StepCounters {};
}

void failFileStep(FileStep step, int n)
{
    steps().armed[size_t(step)] = n;
}

int fileStepCount(FileStep step)
{
    return steps().count[size_t(step)];
}
