/*
 * Keeps one wait time and one wait handler for the whole process, which its locks share.
 */
#include "file_lock.h"

#include <utility>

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
    // Handing the old handler back lets a caller restore it later; an empty one turns the notices
    // off.
    return std::exchange(lockWait().handler, std::move(handler));
}

void FileLock::tellWaiting(bool waiting)
{
    if (lockWait().handler)
        lockWait().handler(waiting);
}
