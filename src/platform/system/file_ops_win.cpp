#include "file_ops.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <io.h>

#include <windows.h>

#include <aclapi.h>

// The C runtime's calls, with two things made explicit that POSIX takes for granted: a file is
// opened in binary mode, so that its bytes are read and written as they are, and it is not handed
// to child processes. Advice to the cache, controlling terminals and non-blocking opens have no
// counterpart here.
namespace {
constexpr int kOpenFlags = _O_NOINHERIT | _O_BINARY;

// Between 1601 and 1970, in the 100 ns steps of a FILETIME.
constexpr qint64 kEpochSteps = 116444736000000000LL;

std::optional<FileOps::FileState> stateOfHandle(HANDLE handle, DWORD *links = nullptr)
{
    BY_HANDLE_FILE_INFORMATION info;
    if (handle == INVALID_HANDLE_VALUE || !::GetFileInformationByHandle(handle, &info))
        return std::nullopt;
    if (links)
        *links = info.nNumberOfLinks;
    const auto wide = [](DWORD high, DWORD low) { return (quint64(high) << 32) | low; };
    return FileOps::FileState {info.dwVolumeSerialNumber,
        wide(info.nFileIndexHigh, info.nFileIndexLow),
        qint64(wide(info.nFileSizeHigh, info.nFileSizeLow)),
        (qint64(wide(info.ftLastWriteTime.dwHighDateTime, info.ftLastWriteTime.dwLowDateTime))
            - kEpochSteps)
            * 100};
}

// The name itself, a link or junction not followed.
HANDLE openName(const QByteArray &native)
{
    return ::CreateFileA(native.constData(), FILE_READ_ATTRIBUTES | READ_CONTROL,
        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
        FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
}

// Whether the file's owner is the user this process runs as.
bool ownedByUser(HANDLE handle)
{
    PSID owner = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (::GetSecurityInfo(handle, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr,
            nullptr, nullptr, &descriptor)
        != ERROR_SUCCESS)
        return false;
    bool owned = false;
    HANDLE token = nullptr;
    if (::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) {
        char buffer[256];
        DWORD size = 0;
        if (::GetTokenInformation(token, TokenUser, buffer, sizeof buffer, &size))
            owned = ::EqualSid(owner, reinterpret_cast<TOKEN_USER *>(buffer)->User.Sid) != 0;
        ::CloseHandle(token);
    }
    ::LocalFree(descriptor);
    return owned;
}

// A regular file of this user's with one name, the name not a link.
bool isPrivateName(const QByteArray &native)
{
    const DWORD attributes = ::GetFileAttributesA(native.constData());
    if (attributes == INVALID_FILE_ATTRIBUTES
        || (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0)
        return false;
    const HANDLE handle = openName(native);
    DWORD links = 0;
    const bool yes = stateOfHandle(handle, &links) && links == 1 && ownedByUser(handle);
    if (handle != INVALID_HANDLE_VALUE)
        ::CloseHandle(handle);
    return yes;
}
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
            && info.lastModified().toSecsSinceEpoch() <= changedBefore
            && isPrivateName(QFile::encodeName(QDir::toNativeSeparators(info.filePath()))))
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

std::optional<FileState> stateOf(int fd)
{
    return stateOfHandle(reinterpret_cast<HANDLE>(::_get_osfhandle(fd)));
}

std::optional<FileState> stateOfName(const QByteArray &native)
{
    const HANDLE handle = ::CreateFileA(native.constData(), FILE_READ_ATTRIBUTES,
        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
        FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    const std::optional<FileState> state = stateOfHandle(handle);
    if (handle != INVALID_HANDLE_VALUE)
        ::CloseHandle(handle);
    return state;
}

// There is no mode to ask for: a file of this user's, with one name, not a link.
int openPrivateFile(const QByteArray &native)
{
    if (::GetFileAttributesA(native.constData()) == INVALID_FILE_ATTRIBUTES) {
        errno = ENOENT;
        return -1;
    }
    if (!isPrivateName(native)) {
        errno = EPERM;
        return -1;
    }
    const int fd = ::_open(native.constData(), _O_RDONLY | kOpenFlags);
    DWORD links = 0;
    const HANDLE handle = fd >= 0 ? reinterpret_cast<HANDLE>(::_get_osfhandle(fd)) : nullptr;
    if (fd >= 0 && stateOfHandle(handle, &links) && links == 1 && ownedByUser(handle))
        return fd;
    if (fd >= 0)
        ::_close(fd);
    errno = EPERM;
    return -1;
}

bool isPrivateFile(const QByteArray &native)
{
    return isPrivateName(native);
}

int createPrivateFile(const QByteArray &native)
{
    return createFile(native, _S_IREAD | _S_IWRITE);
}

bool removeFileNamed(const QByteArray &native, const FileState &file)
{
    const std::optional<FileState> named = stateOfName(native);
    return named && named->sameFile(file) && ::_unlink(native.constData()) == 0;
}

QByteArray stateFolder(bool create)
{
    const QString base = qEnvironmentVariable("LOCALAPPDATA");
    if (base.isEmpty() || QDir::isRelativePath(base))
        return {};
    const QString folder = QDir::cleanPath(base + QStringLiteral("/Tallivo"));
    if (create)
        QDir().mkpath(folder);
    if (!QFileInfo(folder).isDir())
        return {};
    return QFile::encodeName(QDir::toNativeSeparators(folder)) + '\\';
}

} // namespace FileOps
