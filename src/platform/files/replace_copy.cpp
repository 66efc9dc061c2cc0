#include "replace_copy.h"

#include "file_basics.h"
#include "file_steps.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QtEndian>

#include <algorithm>
#include <cerrno>
#include <memory>

#include <unistd.h>

namespace FileParts {
using FileOps::Access;
namespace {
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
    bool ok = writeBlocks(fd, bytes.constData(), bytes.size())
        && writeBlocks(fd, trailer.constData(), trailer.size()) && !fileStepFails(FileStep::Flush)
        && FileOps::syncFile(fd);
    ok = ::close(fd) == 0 && ok;
    ok = ok && !fileStepFails(FileStep::SyncDirectory) && FileOps::syncDirectoryOf(name);
    if (!ok)
        ::unlink(name.constData());
    return ok ? 1 : 0;
}
} // namespace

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

QByteArray hashOf(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
}

// The first limit bytes of a file (all of it for -1), from its start; nothing when it cannot be
// read to there.
std::optional<Content> contentOf(int fd, qint64 limit)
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

QByteArray pathDigestOf(const QByteArray &target)
{
    return hashOf(QFile::encodeName(QFileInfo(QFile::decodeName(target)).absoluteFilePath()));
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
} // namespace FileParts
