#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

#include <sys/stat.h>
#include <sys/types.h>

// The operating system's file primitives beneath the text files. Each side has a file of its own:
// file_ops_posix.cpp and file_ops_win.cpp. A file is named by its native bytes and handled
// through a descriptor, whose read, write, lseek, ftruncate, fstat and close both sides share.
namespace FileOps {

enum class Access {
    Read,
    Write,
    AppendOrCreate, // read and write, every write at the end; created when missing
};
// Opens a file as it is: its bytes read and written as they stand (no CR LF or Ctrl-Z
// translation), not handed to child processes, never as a controlling terminal and without
// waiting on a FIFO. A link at the name is not followed (followLinks does that, by its rule).
// -1 with errno when it cannot be opened.
int openFile(const QByteArray &native, Access access);
// Creates a file of that name for writing, failing with EEXIST when the name is taken.
int createFile(const QByteArray &native, int mode);
// Reads at an explicit offset. The file position may move (Windows), so callers never rely on it.
qint64 readAt(int fd, char *buffer, qint64 size, qint64 offset);
// The content (syncData) or the content and its metadata (syncFile) on disk.
bool syncData(int fd);
bool syncFile(int fd);
// The file is about to be read from start to end.
void adviseSequential(int fd);

// The file at the end of a chain of links, so that every link stays in place; for a dangling
// chain, the file that its last link names. In a folder that is sticky and that others may
// write, a link is followed only when it is this user's (the effective one) or the folder
// owner's, whatever the system's own setting: anyone else may have planted it there to lead a
// read or a write elsewhere. Empty, with errno EACCES, where the chain passes such a link; with
// ELOOP for a chain that never ends.
QByteArray followLinks(const QString &path);
// What the name itself is, a link not followed where there are links.
int statName(const char *native, struct stat *st);
// The name itself is a link.
bool isLink(const QByteArray &native);

// Held while a temporary is written, so that a later save can tell a temporary in use from one
// that a killed process left behind.
void holdWhileWritten(int fd);
// Removes, best effort, the files in the directory (empty for the current one) whose names match,
// that belong to this user, were last changed before the given time (seconds since the epoch) and
// that no process holds.
void removeUnheldFiles(const QByteArray &directory,
    const std::function<bool(const QByteArray &name)> &matches, qint64 changedBefore);

// Gives the new file what the old one had besides its content (owner, group, mode, extended
// attributes), and no more. False with errno when some of it may not be given.
bool keepAttributes(int from, const struct stat &old, int to);
// Renames a file over another one.
bool replaceFile(const QByteArray &from, const QByteArray &to);
// Puts on disk the directory entry of a file just renamed or created.
bool syncDirectoryOf(const QByteArray &native);
// Takes the room for size bytes before they are written; true also where a file system cannot.
bool reserveSpace(int fd, qint64 size);

// What names a file and what a write changes of it: the file system and the file's number on it,
// its size and its last change, in nanoseconds since the epoch.
struct FileState
{
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = 0;
    qint64 modified = 0;
    bool sameFile(const FileState &other) const
    {
        return device == other.device && inode == other.inode;
    }
};
std::optional<FileState> stateOf(int fd);
std::optional<FileState> stateOfName(const QByteArray &native);

// Opens for reading a file that this user made for themselves alone: a regular file of theirs
// with one name and mode 0600, not reached through a link. Nothing else under the name is opened
// at all. -1 otherwise, with errno ENOENT when nothing has the name and EPERM when something else
// has it.
int openPrivateFile(const QByteArray &native);
// Whether the name holds such a file (a link not followed).
bool isPrivateFile(const QByteArray &native);
// Makes a file of that name that only this user may read and write (0600 whatever the umask),
// failing with EEXIST when the name is taken.
int createPrivateFile(const QByteArray &native);
// Removes the name if it still is that file.
bool removeFileNamed(const QByteArray &native, const FileState &file);
// This user's own folder for what the program keeps between runs, made (0700) when missing and
// create is set; empty when there is none, or when it is not theirs alone. Ends in a separator.
QByteArray stateFolder(bool create);

} // namespace FileOps
