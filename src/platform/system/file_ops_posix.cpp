#include "file_ops.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {
constexpr int kOpenFlags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW;

bool unsupported(int error)
{
    return error == ENOTSUP || error == EOPNOTSUPP;
}

QByteArray directoryOf(const QByteArray &native)
{
    const qsizetype slash = native.lastIndexOf('/');
    if (slash < 0)
        return QByteArrayLiteral(".");
    return slash == 0 ? QByteArrayLiteral("/") : native.left(slash);
}

// A link in a folder that is sticky and that others may write may have been planted there by
// anyone: only this user's own links and the folder owner's are followed, as the kernel's
// protection of such folders would.
bool mayFollow(const QByteArray &link, const struct stat &st)
{
    struct stat folder;
    if (::stat(directoryOf(link).constData(), &folder) != 0)
        return false;
    constexpr mode_t kShared = S_ISVTX | S_IWOTH;
    if ((folder.st_mode & kShared) != kShared)
        return true;
    return st.st_uid == ::geteuid() || st.st_uid == folder.st_uid;
}

// Worked out on the path's bytes, whatever they are. Every link is checked in its own folder.
QByteArray followLinkChain(const QByteArray &path)
{
    QByteArray current = path;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st;
        if (::lstat(current.constData(), &st) != 0 || !S_ISLNK(st.st_mode))
            return current;
        if (!mayFollow(current, st)) {
            errno = EACCES;
            return {};
        }
        QByteArray target(qsizetype(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
        ssize_t n;
        while ((n = ::readlink(current.constData(), target.data(), size_t(target.size())))
            == ssize_t(target.size()))
            target.resize(target.size() * 2);
        if (n <= 0) {
            if (n == 0)
                errno = ENOENT;
            return {};
        }
        target.truncate(n);
        if (!target.startsWith('/'))
            target.prepend(current.left(current.lastIndexOf('/') + 1));
        current = target;
    }
    errno = ELOOP;
    return {};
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

// The access list lives among the extended attributes (system.posix_acl_access).
bool copyAttributes(int from, int to, std::vector<char> &names)
{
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
    return true;
}

// A new file takes its folder's default access list, which would give others a way in that the
// old file did not: what the old file lacks goes.
bool dropOtherAttributes(int to, const std::vector<char> &kept)
{
    std::vector<char> given;
    if (!attributeNames(to, given))
        return false;
    for (const char *name = given.data(); name < given.data() + given.size();
         name += std::strlen(name) + 1) {
        if (!listsName(kept, name) && ::fremovexattr(to, name) != 0 && errno != ENODATA)
            return false;
    }
    return true;
}

FileOps::FileState stateFromStat(const struct stat &st)
{
    return {quint64(st.st_dev), quint64(st.st_ino), qint64(st.st_size),
        qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

// A file that this user made for themselves alone, and that has no other name.
bool isPrivate(const struct stat &st)
{
    return S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && st.st_nlink == 1
        && (st.st_mode & 07777) == 0600;
}
} // namespace

namespace FileOps {

int openFile(const QByteArray &native, Access access)
{
    switch (access) {
    case Access::Read:
        return ::open(native.constData(), O_RDONLY | kOpenFlags);
    case Access::Write:
        return ::open(native.constData(), O_WRONLY | kOpenFlags);
    case Access::AppendOrCreate:
        return ::open(native.constData(), O_RDWR | O_APPEND | O_CREAT | kOpenFlags, 0666);
    }
    return -1;
}

int createFile(const QByteArray &native, int mode)
{
    return ::open(
        native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, mode_t(mode));
}

qint64 readAt(int fd, char *buffer, qint64 size, qint64 offset)
{
    return ::pread(fd, buffer, size_t(size), off_t(offset));
}

bool syncData(int fd)
{
    return ::fdatasync(fd) == 0;
}

bool syncFile(int fd)
{
    return ::fsync(fd) == 0;
}

void adviseSequential(int fd)
{
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
}

QByteArray followLinks(const QString &path)
{
    return followLinkChain(QFile::encodeName(path));
}

int statName(const char *native, struct stat *st)
{
    return ::lstat(native, st);
}

bool isLink(const QByteArray &native)
{
    struct stat st;
    return ::lstat(native.constData(), &st) == 0 && S_ISLNK(st.st_mode);
}

void holdWhileWritten(int fd)
{
    ::flock(fd, LOCK_EX | LOCK_NB);
}

void removeUnheldFiles(const QByteArray &directory,
    const std::function<bool(const QByteArray &name)> &matches, qint64 changedBefore)
{
    DIR *folder = ::opendir(directory.isEmpty() ? "." : directory.constData());
    if (!folder)
        return;
    while (const dirent *entry = ::readdir(folder)) {
        const QByteArray name(entry->d_name);
        if (!matches(name))
            continue;
        const QByteArray native = directory + name;
        const int fd = ::open(native.constData(), O_RDONLY | kOpenFlags | O_NOFOLLOW);
        if (fd < 0)
            continue;
        struct stat st;
        // Root's sweep in a shared folder too leaves other users' files alone.
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid()
            && st.st_mtime <= changedBefore && ::flock(fd, LOCK_EX | LOCK_NB) == 0)
            ::unlink(native.constData());
        ::close(fd);
    }
    ::closedir(folder);
}

bool keepAttributes(int from, const struct stat &old, int to)
{
    struct stat fresh;
    if (::fstat(to, &fresh) != 0)
        return false;
    // The owner, above all, which only root may give away.
    if ((fresh.st_uid != old.st_uid || fresh.st_gid != old.st_gid)
        && ::fchown(to, old.st_uid, old.st_gid) != 0)
        return false;
    std::vector<char> names;
    if (!copyAttributes(from, to, names) || !dropOtherAttributes(to, names))
        return false;
    // Last: a change of owner clears the set-user-ID and set-group-ID bits.
    return ::fchmod(to, old.st_mode & 07777) == 0;
}

bool replaceFile(const QByteArray &from, const QByteArray &to)
{
    return ::rename(from.constData(), to.constData()) == 0;
}

// Until the directory is synced, a power cut may bring back the old name.
bool syncDirectoryOf(const QByteArray &native)
{
    const int directory
        = ::open(directoryOf(native).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const bool synced = directory >= 0 && (::fsync(directory) == 0 || errno == EINVAL);
    if (directory >= 0)
        ::close(directory);
    return synced;
}

bool reserveSpace(int fd, qint64 size)
{
    return ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, off_t(size)) == 0 || unsupported(errno);
}

std::optional<FileState> stateOf(int fd)
{
    struct stat st;
    if (::fstat(fd, &st) != 0)
        return std::nullopt;
    return stateFromStat(st);
}

std::optional<FileState> stateOfName(const QByteArray &native)
{
    struct stat st;
    if (::stat(native.constData(), &st) != 0)
        return std::nullopt;
    return stateFromStat(st);
}

int openPrivateFile(const QByteArray &native)
{
    // Looked at before it is opened, so that a FIFO or a device planted there is never opened.
    struct stat named;
    if (::lstat(native.constData(), &named) != 0)
        return -1;
    if (!isPrivate(named)) {
        errno = EPERM;
        return -1;
    }
    const int fd = ::open(native.constData(), O_RDONLY | kOpenFlags | O_NOFOLLOW);
    if (fd < 0) {
        if (errno != ENOENT)
            errno = EPERM;
        return -1;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0 || !isPrivate(st) || st.st_dev != named.st_dev
        || st.st_ino != named.st_ino) {
        ::close(fd);
        errno = EPERM;
        return -1;
    }
    return fd;
}

bool isPrivateFile(const QByteArray &native)
{
    struct stat st;
    return ::lstat(native.constData(), &st) == 0 && isPrivate(st);
}

int createPrivateFile(const QByteArray &native)
{
    const int fd = createFile(native, 0600);
    if (fd >= 0 && ::fchmod(fd, 0600) != 0) {
        const int error = errno;
        ::close(fd);
        ::unlink(native.constData());
        errno = error;
        return -1;
    }
    return fd;
}

bool removeFileNamed(const QByteArray &native, const FileState &file)
{
    struct stat st;
    return ::lstat(native.constData(), &st) == 0 && stateFromStat(st).sameFile(file)
        && ::unlink(native.constData()) == 0;
}

QByteArray stateFolder(bool create)
{
    // As the base directory rules say: a relative value counts as none.
    QByteArray base = qgetenv("XDG_STATE_HOME");
    if (!base.startsWith('/')) {
        const QByteArray home = qgetenv("HOME");
        if (!home.startsWith('/'))
            return {};
        base = home + "/.local/state";
    }
    const QByteArray folder = base + "/tallivo";
    if (create) {
        for (qsizetype slash = folder.indexOf('/', 1); slash >= 0;
             slash = folder.indexOf('/', slash + 1))
            ::mkdir(folder.left(slash).constData(), 0700);
        ::mkdir(folder.constData(), 0700);
    }
    // Theirs alone: nobody else may put a file there or take one away.
    struct stat st;
    if (::lstat(folder.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()
        || (st.st_mode & 022) != 0)
        return {};
    return folder + '/';
}

} // namespace FileOps
