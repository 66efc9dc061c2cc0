#pragma once

#include <QString>

#include <chrono>
#include <functional>
#include <memory>

// An advisory lock on a file (flock), held for the life of the object, so that two processes do
// not interleave their read-modify-write of it. The kernel drops it when the process dies. A lock
// that another process holds is waited for as long as a user would wait at a busy window; after
// that the lock is busy, and whoever wanted it writes nothing rather than go on without it. A
// missing file, or one behind a link that may not be followed, is not locked.
class FileLock
{
public:
    explicit FileLock(const QString &path);
    ~FileLock();
    FileLock(const FileLock &) = delete;
    FileLock &operator=(const FileLock &) = delete;

    bool held() const;
    // Another process held the lock for the whole wait.
    bool busy() const { return m_busy; }

    // How long a lock held elsewhere is waited for: ten seconds unless set otherwise, as tests do.
    static std::chrono::milliseconds waitTime();
    static void setWaitTime(std::chrono::milliseconds wait);
    // Told true when a wait begins and false when it ends, so that a window may show that it is
    // busy meanwhile. Returns the handler that was installed before.
    using WaitHandler = std::function<void(bool waiting)>;
    static WaitHandler setWaitHandler(WaitHandler handler);

private:
    static void tellWaiting(bool waiting);

    // What holds the lock: file_lock_posix.cpp and file_lock_win.cpp each have their own.
    struct Held;
    std::unique_ptr<Held> m_held;
    bool m_busy = false;
};
