#pragma once

#include <QByteArray>
#include <QString>

// Text-mode files written: every LF becomes CR LF. Only regular files are opened, and links are
// followed by FileOps::followLinks's rule only, as for reading (text_reader.h).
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
    // Append only: the file's first bytes, up to three, where a byte-order mark would be.
    const QByteArray &head() const { return m_head; }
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
    QByteArray m_head;
};
