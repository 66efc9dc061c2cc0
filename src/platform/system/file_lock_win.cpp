#include "file_lock.h"

#include "file_ops.h"

#include <QFile>
#include <QLockFile>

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
{
    const QByteArray native = FileOps::followLinks(path);
    if (native.isEmpty())
        return;
    m_held = std::make_unique<Held>(QFile::decodeName(native) + QStringLiteral(".lock"));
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
