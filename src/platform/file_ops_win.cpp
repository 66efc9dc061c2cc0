#include "file_ops.h"

#include "text_file.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>

#include <fcntl.h>
#include <io.h>

#include <windows.h>

// The C runtime's calls, with two things made explicit that POSIX takes for granted: a file is
// opened in binary mode, so that its bytes are read and written as they are, and it is not handed
// to child processes. Advice to the cache, controlling terminals and non-blocking opens have no
// counterpart here.
namespace {
constexpr int kOpenFlags = _O_NOINHERIT | _O_BINARY;
} // namespace

namespace FileOps {

int openFile(const QByteArray &native, Access access)
{
    switch (access) {
    case Access::Read:
        return ::_open(native.constData(), _O_RDONLY | kOpenFlags);
    case Access::Write:
        return ::_open(native.constData(), _O_WRONLY | kOpenFlags);
    case Access::AppendOrCreate:
        return ::_open(
            native.constData(), _O_RDWR | _O_APPEND | _O_CREAT | kOpenFlags, _S_IREAD | _S_IWRITE);
    }
    return -1;
}

int createFile(const QByteArray &native, int mode)
{
    return ::_open(native.constData(), _O_WRONLY | _O_CREAT | _O_EXCL | kOpenFlags, mode);
}

qint64 readAt(int fd, char *buffer, qint64 size, qint64 offset)
{
    if (::_lseeki64(fd, offset, SEEK_SET) < 0)
        return -1;
    return ::_read(fd, buffer, unsigned(size));
}

bool syncData(int fd)
{
    return ::_commit(fd) == 0;
}

bool syncFile(int fd)
{
    return ::_commit(fd) == 0;
}

void adviseSequential(int) { }

// The file a link finally names, so that the link itself stays in place.
QByteArray followLinks(const QString &path)
{
    const QFileInfo info(path);
    if (!info.isSymLink())
        return QFile::encodeName(path);
    const QString target = info.canonicalFilePath();
    return QFile::encodeName(target.isEmpty() ? info.symLinkTarget() : target);
}

int statName(const char *native, struct stat *st)
{
    return ::stat(native, st);
}

bool isLink(const QByteArray &native)
{
    return QFileInfo(QFile::decodeName(native)).isSymLink();
}

// A file that another process holds open cannot be removed here, which tells a temporary in use.
void holdWhileWritten(int) { }

void removeUnheldFiles(const QByteArray &directory,
    const std::function<bool(const QByteArray &name)> &matches, qint64 changedBefore)
{
    const QDir folder(directory.isEmpty() ? QStringLiteral(".") : QFile::decodeName(directory));
    for (const QFileInfo &info : folder.entryInfoList(QDir::Files | QDir::Hidden)) {
        if (matches(QFile::encodeName(info.fileName()))
            && info.lastModified().toSecsSinceEpoch() <= changedBefore)
            QFile::remove(info.filePath());
    }
}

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

bool reserveSpace(int, qint64)
{
    return true;
}

} // namespace FileOps

// A file held open cannot be renamed over on Windows, so the lock is a file of its own beside it,
// which a process that dies leaves stale and the next taker removes.
struct FileLock::Held
{
    explicit Held(const QString &name)
        : file(name)
    { }
    QLockFile file;
};

FileLock::FileLock(const QString &path)
    : m_held(std::make_unique<Held>(
        QFile::decodeName(FileOps::followLinks(path)) + QStringLiteral(".lock")))
{
    if (m_held->file.tryLock(0))
        return;
    if (m_held->file.error() == QLockFile::LockFailedError) {
        tellWaiting(true);
        const bool locked = m_held->file.tryLock(int(waitTime().count()));
        tellWaiting(false);
        if (locked)
            return;
        m_busy = m_held->file.error() == QLockFile::LockFailedError;
    }
    m_held.reset();
}

FileLock::~FileLock() = default;

bool FileLock::held() const
{
    return m_held != nullptr;
}
