#pragma once

#include <QByteArray>
#include <QString>
#include <QStringDecoder>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

// Text-mode files. Reading drops every CR wherever it stands, ends the data at the first Ctrl-Z
// and hands out lines of bounded length; writing turns every LF into CR LF. Only regular files are
// opened: a FIFO or a device could block or never end, and a directory holds no text. Links are
// followed by FileOps::followLinks's rule only: one that may not be followed refuses the name.
//
// A file is Windows-1251 bytes unless it starts with a byte-order mark, as editors write text in
// Unicode; then it is read as that text, and the same rules apply to its characters.

// Which file it is, whatever its name: its device and inode.
struct FileId
{
    quint64 device = 0;
    quint64 inode = 0;
    bool operator==(const FileId &other) const
    {
        return device == other.device && inode == other.inode;
    }
    bool operator!=(const FileId &other) const { return !(*this == other); }
};

// What a name stands for now, its links followed by the same rule as every open here.
struct NameTarget
{
    enum class Kind {
        Missing, // nothing at the chain's end
        Regular,
        Other, // a directory, a FIFO, a device
        ForeignLink, // the chain passes a link that may not be followed
        Unknown, // a chain that never ends, or a name that cannot be looked at
    };
    Kind kind = Kind::Unknown;
    bool throughLink = false; // the name itself is a link
    QByteArray target; // the name at the chain's end, empty when it has none
    std::optional<FileId> id; // of a regular file
};
NameTarget lookAtName(const QString &path);

class TextReader
{
public:
    enum class OpenResult {
        Opened,
        Missing, // nothing of that name
        Refused, // there is something, but it cannot be read as a text file
    };

    // What the data is, from its first bytes: Windows-1251 without a mark.
    enum class Encoding { Ansi, Utf8, Utf16Le, Utf16Be };

    TextReader();
    ~TextReader();
    TextReader(const TextReader &) = delete;
    TextReader &operator=(const TextReader &) = delete;

    // Opens for reading only, and reads the first block to learn the encoding.
    OpenResult open(const QString &path);
    // Reads the bytes by the same rules as a file's, so that what a file would give back is known
    // without one. They have no digest.
    void openBytes(const QByteArray &bytes);
    Encoding encoding() const { return m_encoding; }
    // The mark that starts data of that encoding; empty for Windows-1251.
    static QByteArray markOf(Encoding encoding);
    // Windows-1251 data only (the fast path of a long load): reads the bytes up to and including
    // the next LF, but at most maxBytes of them, counted after dropping CR. Returns how many were
    // stored; 0 only once the data has ended.
    qsizetype readLine(char *buffer, qsizetype maxBytes);
    // Windows-1251 data only: reads a piece, a line as readLine gives it, without its LF and cut
    // at its first zero byte, as a C string would hold it. False once the data has ended.
    bool readPiece(char *buffer, qsizetype maxBytes, qsizetype &size);
    // A piece as text, of any encoding: at most maxChars characters counting the LF, which is
    // dropped, cut at the first zero character. False once the data has ended.
    bool readPiece(QString &text, qsizetype maxChars);
    // Reads the rest of the file without looking at it, so that digest() covers all of it.
    void skipToEnd();
    // A read error, not the end of the file, ended the data.
    bool failed() const { return m_failed; }
    // A digest of every byte of the file, once reading has reached its real end (not a Ctrl-Z,
    // not an error). It depends on the sizes the reads returned as well: two reads of the same
    // bytes in the same blocks give the same digest, while a read cut short elsewhere gives
    // another one, which costs its caller a needless reread and nothing more.
    std::optional<quint64> digest() const;
    // The file that open opened, while it is open.
    std::optional<FileId> fileId() const { return m_id; }
    void close();

private:
    bool fill();
    void detectEncoding();
    // Marked data: decodes the next bytes into m_text. False once the data has ended.
    bool decodeMore();
    void readTextLine(QString &text, qsizetype maxChars);

    int m_fd = -1;
    std::optional<FileId> m_id;
    std::unique_ptr<char[]> m_buffer;
    QByteArray m_memory; // what openBytes reads
    const char *m_data = nullptr; // m_buffer or m_memory, null when closed
    qsizetype m_pos = 0;
    qsizetype m_size = 0;
    quint64 m_digest = 0;
    qint64 m_bytesRead = 0;
    bool m_end = false;
    bool m_fileEnded = false;
    bool m_failed = false;
    Encoding m_encoding = Encoding::Ansi;
    QStringDecoder m_decoder; // marked data only
    QString m_text; // marked data: what is decoded and not yet handed out, from m_textPos
    qsizetype m_textPos = 0;
};

class TextWriter
{
public:
    enum class Mode {
        // Replaces the whole file: the new content goes to a temporary file beside it, which gets
        // the file's owner, group, mode and extended attributes and is then renamed over it, so
        // the file is always the old content or the new one. Where that cannot keep the file as
        // it was (its owner cannot be given, it has more than one name, or the directory takes no
        // new file), the file is rewritten in place, once all of the new content is at hand and,
        // where the directory takes a new file, on disk beside it (see finishInterruptedReplace).
        // A replace also removes the temporary files that killed replaces left beside the file.
        Replace,
        // Adds to the end, creating the file when it is missing. A failure cuts the file back to
        // the length it had, so it never keeps half an addition.
        Append,
    };

    TextWriter();
    ~TextWriter();
    TextWriter(const TextWriter &) = delete;
    TextWriter &operator=(const TextWriter &) = delete;

    // False when the file may not be written or cannot be created; nothing is changed then. A
    // chain of symbolic links is followed to its end (unless it passes a link that may not be
    // followed: false then), where a missing file is created; every link stays a link.
    bool open(const QString &path, Mode mode);
    // Append only: the file is not empty and its last byte is not LF.
    bool endsInsideLine() const { return m_endsInsideLine; }
    // Append only: the file's last bytes, up to four, for text whose LF is more than one byte.
    const QByteArray &tail() const { return m_tail; }
    void write(const QByteArray &bytes) { write(bytes.constData(), bytes.size()); }
    void write(const char *data, qsizetype size);
    // Writes the bytes as they are, LF not turned into CR LF: in UTF-16 a byte 10 need not be one.
    void writeBytes(const QByteArray &bytes);
    // Writes out what is buffered, syncs, closes and, for a replace, puts the new file in place
    // and syncs its directory. False when anything failed since open; the file then holds its
    // former content, except where a replace had to write in place. An unfinished writer
    // discards its work the same way.
    bool finish();

private:
    bool openReplace(const QString &path);
    bool openAppend(const QString &path);
    bool pushBuffer();
    bool finishInPlace();
    void discard();

    Mode m_mode = Mode::Replace;
    int m_fd = -1;
    QByteArray m_target; // replace: the file that is replaced
    QByteArray m_temporary; // replace: the new file beside it, until it is renamed
    qint64 m_oldSize = 0;
    QByteArray m_buffer;
    bool m_open = false;
    bool m_failed = false;
    bool m_inPlace = false;
    bool m_endsInsideLine = false;
    QByteArray m_tail;
};

// A replace written in place keeps a copy of the new content beside the file until the file holds
// all of it. A process killed meanwhile leaves the copy behind, and maybe the file torn, new bytes
// up to some point and old ones after it.
enum class InterruptedReplace {
    None, // no copy, or one that cannot be looked at now
    Removed, // the file was whole (old or new) or changed since, and the copy is gone
    Repaired, // the file was torn and now holds the copy's content, and the copy is gone
    Failed, // the file was torn and could not be written; the copy stays
};
// Whether a copy is there, cheaply.
bool interruptedReplaceBeside(const QString &path);
// Finishes what the copy beside the file tells. Call it with the file's lock held: a replace
// that is under way keeps a copy too.
InterruptedReplace finishInterruptedReplace(const QString &path);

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

    // What holds the lock: file_ops_posix.cpp and file_ops_win.cpp each have their own.
    struct Held;
    std::unique_ptr<Held> m_held;
    bool m_busy = false;
};
