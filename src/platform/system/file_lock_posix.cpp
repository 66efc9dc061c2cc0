#include "file_lock.h"

#include "file_ops.h"

#include <cerrno>
#include <chrono>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// As every open of a list: no terminal, no blocking on a FIFO, no link at the end.
constexpr int kOpenFlags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW;
} // namespace

struct FileLock::Held
{
    int fd = -1;
};

namespace {
enum class Try { Locked, Busy, Failed };

// One try at the file's lock: fd is its descriptor, locked, for Locked. Failed when it cannot be
// opened or is not a regular file.
Try tryLock(const QByteArray &native, int &fd)
{
    fd = ::open(native.constData(), O_RDONLY | kOpenFlags);
    if (fd < 0 && errno == EACCES)
        fd = ::open(native.constData(), O_WRONLY | kOpenFlags);
    if (fd < 0)
        return Try::Failed;
    struct stat held;
    if (::fstat(fd, &held) != 0 || !S_ISREG(held.st_mode)) {
        ::close(fd);
        return Try::Failed;
    }
    Try result = Try::Busy;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        // A save that held it may have renamed a new file over it meanwhile: lock that one.
        struct stat named;
        if (::lstat(native.constData(), &named) == 0 && named.st_dev == held.st_dev
            && named.st_ino == held.st_ino)
            return Try::Locked;
    } else if (errno != EWOULDBLOCK && errno != EINTR) {
        result = Try::Failed;
    }
    ::close(fd);
    fd = -1;
    return result;
}
} // namespace

FileLock::FileLock(const QString &path)
{
    const QByteArray native = FileOps::followLinks(path);
    if (native.isEmpty())
        return;
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + waitTime();
    bool waiting = false;
    for (;;) {
        int fd = -1;
        const Try tried = tryLock(native, fd);
        if (tried == Try::Locked)
            m_held.reset(new Held {fd});
        if (tried != Try::Busy)
            break;
        if (Clock::now() >= deadline) {
            m_busy = true;
            break;
        }
        if (!waiting) {
            waiting = true;
            tellWaiting(true);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (waiting)
        tellWaiting(false);
}

FileLock::~FileLock()
{
    if (m_held)
        ::close(m_held->fd);
}

bool FileLock::held() const
{
    return m_held != nullptr;
}
