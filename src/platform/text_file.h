#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

class QSaveFile;

// Text-mode files. Reading drops every CR wherever it stands, ends the data at the first Ctrl-Z
// and hands out lines of bounded length; writing turns every LF into CR LF. Only regular files are
// opened: a FIFO or a device could block or never end, and a directory holds no text.

class TextReader
{
public:
    enum class OpenResult {
        Opened,
        Missing, // nothing of that name
        Refused, // there is something, but it cannot be read as a text file
    };

    TextReader();
    ~TextReader();
    TextReader(const TextReader &) = delete;
    TextReader &operator=(const TextReader &) = delete;

    // Opens for reading only.
    OpenResult open(const QString &path);
    // Reads the bytes up to and including the next LF, but at most maxBytes of them, counted after
    // dropping CR. Returns how many were stored; 0 only once the data has ended.
    qsizetype readLine(char *buffer, qsizetype maxBytes);
    // The end of the data was met: a read went past it, reached a Ctrl-Z or failed.
    bool atEnd() const { return m_end; }
    // A read error, not the end of the file, ended the data.
    bool failed() const { return m_failed; }
    void close();

private:
    bool fill();

    int m_fd = -1;
    std::unique_ptr<char[]> m_buffer;
    qsizetype m_pos = 0;
    qsizetype m_size = 0;
    bool m_end = false;
    bool m_failed = false;
};

class TextWriter
{
public:
    enum class Mode {
        // Replaces the whole file: the new content goes to a temporary file beside it that is then
        // renamed over it, so the file is always the old content or the new one. Where the
        // directory takes no new file but the file may be written, it is rewritten in place.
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
    // symbolic link is followed and stays a link.
    bool open(const QString &path, Mode mode);
    // Append only: the file is not empty and its last byte is not LF.
    bool endsInsideLine() const { return m_endsInsideLine; }
    void write(const QByteArray &bytes) { write(bytes.constData(), bytes.size()); }
    void write(const char *data, qsizetype size);
    // Writes out what is buffered, closes and, for a replace, puts the new file in place. False
    // when anything failed since open; the file then holds its former content, except where a
    // replace had to write in place. An unfinished writer discards its work the same way.
    bool finish();

private:
    bool pushBuffer();
    void discard();

    Mode m_mode = Mode::Replace;
    std::unique_ptr<QSaveFile> m_save;
    int m_fd = -1;
    qint64 m_oldSize = 0;
    QByteArray m_buffer;
    bool m_open = false;
    bool m_failed = false;
    bool m_endsInsideLine = false;
};

// Test seam: the steps a TextWriter takes, counted since the last reset. An armed step fails as
// the system call would, once; the writer then handles it as a real failure.
enum class FileStep { Write, Flush, Close, Rename };
void resetFileSteps();
// The n-th step of that kind from the last reset on fails (n counted from 1; 0 disarms).
void failFileStep(FileStep step, int n);
int fileStepCount(FileStep step);
