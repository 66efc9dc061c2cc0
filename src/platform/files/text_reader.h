#pragma once

#include "file_id.h"

#include <QByteArray>
#include <QString>
#include <QStringDecoder>

#include <memory>
#include <optional>

// Text-mode files read: every CR is dropped wherever it stands, the data ends at the first Ctrl-Z
// and lines come out of bounded length. Only regular files are opened: a FIFO or a device could
// block or never end, and a directory holds no text. Links are followed by FileOps::followLinks's
// rule only: one that may not be followed refuses the name.
//
// A file is Windows-1251 bytes unless it starts with a byte-order mark, as editors write text in
// Unicode; then it is read as that text, and the same rules apply to its characters.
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
    // The encoding that data starting with these bytes has: its mark's, else Windows-1251.
    static Encoding encodingOf(QByteArrayView start);
    // Qt's converter for a text with a mark (not Windows-1251, which is the code page's).
    static QStringConverter::Encoding converterOf(Encoding encoding);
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
