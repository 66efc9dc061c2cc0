/*
 * Turns a file or a byte array into text pieces of bounded length, pulling data through one
 * window, m_pos to m_size in m_data. open and openBytes both set up that window and then look for
 * a byte-order mark. Unmarked data goes from the window through readLine; marked data is first
 * decoded into m_text and cut there by readTextLine. Both routes refill through fill, which also
 * feeds the digest and records in m_end, m_fileEnded and m_failed how the data ended.
 */
#include "text_reader.h"

#include "cp1251.h"

#include "file_basics.h"
#include "file_ops.h"

#include <QHashFunctions>
#include <QVarLengthArray>

#include <cerrno>
#include <cstring>

#include <unistd.h>

using namespace FileParts;
using FileOps::Access;

TextReader::TextReader() = default;

TextReader::~TextReader()
{
    close();
}

TextReader::OpenResult TextReader::open(const QString &path)
{
    close();
    m_end = false;
    m_fileEnded = false;
    m_failed = false;
    m_digest = 0;
    m_bytesRead = 0;
    m_id.reset();
    // An empty path names nothing: no current directory.
    if (path.isEmpty())
        return OpenResult::Missing;
    const QByteArray native = FileOps::followLinks(path);
    if (native.isEmpty())
        return OpenResult::Refused;
    // Looked at before opening, so that opening a FIFO or a device has no effect at all.
    switch (kindOf(native)) {
    case Kind::Missing:
        return OpenResult::Missing;
    case Kind::Regular:
        break;
    default:
        return OpenResult::Refused;
    }
    const int fd = openRegular(native, Access::Read);
    // The name may have vanished since kindOf looked at it, which still counts as Missing.
    if (fd < 0)
        return errno == ENOENT ? OpenResult::Missing : OpenResult::Refused;
    FileOps::adviseSequential(fd);
    m_fd = fd;
    m_id = idOf(fd);
    if (!m_buffer)
        m_buffer.reset(new char[size_t(kReadBlock)]);
    m_data = m_buffer.get();
    m_pos = 0;
    m_size = 0;
    // The result is not needed: an empty file or a failed first read still opens, the window stays
    // empty, and the first piece asked for reports the end.
    fill();
    detectEncoding();
    return OpenResult::Opened;
}

QByteArray TextReader::markOf(Encoding encoding)
{
    switch (encoding) {
    case Encoding::Utf8:
        return QByteArrayLiteral("\xEF\xBB\xBF");
    case Encoding::Utf16Le:
        return QByteArrayLiteral("\xFF\xFE");
    case Encoding::Utf16Be:
        return QByteArrayLiteral("\xFE\xFF");
    case Encoding::Ansi:
        break;
    }
    return QByteArray();
}

// From the first block alone: a regular file's first read returns the whole of it, or a block.
TextReader::Encoding TextReader::encodingOf(QByteArrayView start)
{
    // No mark is the beginning of another, so the order of the tests does not matter.
    for (const Encoding encoding : {Encoding::Utf8, Encoding::Utf16Le, Encoding::Utf16Be}) {
        if (start.startsWith(markOf(encoding)))
            return encoding;
    }
    return Encoding::Ansi;
}

// Not for Ansi, which would come out as Utf16BE; detectEncoding returns before calling this for
// unmarked data.
QStringConverter::Encoding TextReader::converterOf(Encoding encoding)
{
    return encoding == Encoding::Utf8   ? QStringConverter::Utf8
        : encoding == Encoding::Utf16Le ? QStringConverter::Utf16LE
                                        : QStringConverter::Utf16BE;
}

void TextReader::detectEncoding()
{
    m_text.clear();
    m_textPos = 0;
    m_encoding = encodingOf(QByteArrayView(m_data + m_pos, m_size - m_pos));
    if (m_encoding == Encoding::Ansi)
        return;
    m_pos += markOf(m_encoding).size();
    // The mark is skipped here; one more after it is a character of the text.
    m_decoder = QStringDecoder(converterOf(m_encoding), QStringConverter::Flag::ConvertInitialBom);
}

bool TextReader::fill()
{
    // Memory data has m_end set from the start, so read is not reached without a descriptor.
    if (m_end)
        return false;
    for (;;) {
        const ssize_t n = ::read(m_fd, m_buffer.get(), size_t(kReadBlock));
        if (n > 0) {
            m_pos = 0;
            m_size = n;
            // Each block's hash is seeded with the one before, which is why block boundaries
            // affect the result.
            m_digest = qHashBits(m_buffer.get(), size_t(n), m_digest);
            m_bytesRead += n;
            return true;
        }
        if (n < 0 && errno == EINTR)
            continue;
        m_failed = n < 0;
        m_fileEnded = n == 0;
        m_end = true;
        m_pos = m_size = 0;
        return false;
    }
}

void TextReader::openBytes(const QByteArray &bytes)
{
    close();
    // Keeping a QByteArray of its own keeps the bytes that m_data points to alive until close.
    m_memory = bytes;
    m_data = m_memory.constData();
    m_pos = 0;
    m_size = m_memory.size();
    // No file to fill from: the end of the bytes is the end of the data.
    m_end = true;
    m_fileEnded = false;
    m_failed = false;
    detectEncoding();
}

// A line longer than maxBytes comes in several calls. With maxBytes 3, "abc" CR LF gives "abc"
// first and then a lone LF, which readPiece turns into an empty piece.
qsizetype TextReader::readLine(char *out, qsizetype maxBytes)
{
    if (!m_data)
        return 0;
    qsizetype n = 0;
    while (n < maxBytes) {
        if (m_pos == m_size && !fill())
            break;
        const char *p = m_data + m_pos;
        const char *const end = m_data + m_size;
        while (p < end && n < maxBytes) {
            const char c = *p++;
            if (c == '\r')
                continue;
            if (c == kCtrlZ) {
                // Emptying the window drops what follows the Ctrl-Z in this block, and m_end keeps
                // fill from bringing in more.
                m_end = true;
                m_pos = m_size = 0;
                return n;
            }
            out[n++] = c;
            if (c == '\n') {
                m_pos = p - m_data;
                return n;
            }
        }
        m_pos = p - m_data;
    }
    return n;
}

bool TextReader::readPiece(char *buffer, qsizetype maxBytes, qsizetype &size)
{
    qsizetype n = readLine(buffer, maxBytes);
    // A last piece cut short by the end of the data counts like any other.
    if (n == 0)
        return false;
    if (buffer[n - 1] == '\n')
        --n;
    if (const void *nul = std::memchr(buffer, 0, size_t(n)))
        n = static_cast<const char *>(nul) - buffer;
    size = n;
    return true;
}

bool TextReader::decodeMore()
{
    m_text.clear();
    m_textPos = 0;
    // A block may end inside a character and decode to nothing yet; the decoder keeps the partial
    // bytes, so the loop feeds it the next block.
    while (m_text.isEmpty()) {
        if (m_pos == m_size && !fill())
            return false;
        m_text = m_decoder(QByteArrayView(m_data + m_pos, m_size - m_pos));
        m_pos = m_size;
    }
    return true;
}

// readLine's rules on characters; a character outside the BMP counts once, its two halves never
// parted.
void TextReader::readTextLine(QString &text, qsizetype maxChars)
{
    text.clear();
    qsizetype n = 0;
    for (;;) {
        if (m_textPos == m_text.size() && !decodeMore())
            return;
        const QChar c = m_text.at(m_textPos);
        const bool secondHalf
            = c.isLowSurrogate() && !text.isEmpty() && text.back().isHighSurrogate();
        // The limit is tested only after looking at the next character, so a pair may finish past
        // it. With maxChars 2, "a" and a surrogate pair give three QChars, counted as two.
        if (n == maxChars && !secondHalf)
            return;
        ++m_textPos;
        if (c == QLatin1Char('\r'))
            continue;
        if (c.unicode() == char16_t(kCtrlZ)) {
            m_end = true;
            m_pos = m_size = 0;
            m_text.clear();
            m_textPos = 0;
            return;
        }
        text.append(c);
        if (!secondHalf)
            ++n;
        if (c == QLatin1Char('\n'))
            return;
    }
}

bool TextReader::readPiece(QString &text, qsizetype maxChars)
{
    if (!m_data)
        return false;
    if (m_encoding == Encoding::Ansi) {
        // One byte is one character in Windows-1251, so maxChars bytes are enough.
        QVarLengthArray<char, 80> bytes(maxChars);
        qsizetype size = 0;
        if (!readPiece(bytes.data(), maxChars, size))
            return false;
        text = fromAnsi(bytes.data(), size);
        return true;
    }
    readTextLine(text, maxChars);
    // A last piece cut short by the end of the data counts like any other.
    if (text.isEmpty())
        return false;
    if (text.back() == QLatin1Char('\n'))
        text.chop(1);
    const qsizetype zero = text.indexOf(QChar(0));
    if (zero >= 0)
        text.truncate(zero);
    return true;
}

void TextReader::skipToEnd()
{
    if (!m_data)
        return;
    m_text.clear();
    m_textPos = 0;
    // Marking the window as consumed makes later reads find no data.
    m_pos = m_size;
    while (fill())
        m_pos = m_size;
}

std::optional<quint64> TextReader::digest() const
{
    if (!m_fileEnded)
        return std::nullopt;
    // The total length is mixed in last, so even an empty file has a digest.
    return qHashBits(&m_bytesRead, sizeof m_bytesRead, m_digest);
}

// The buffer stays for the next open, and the end flags stay too, so failed and digest still
// answer after closing.
void TextReader::close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_id.reset();
    m_data = nullptr;
    m_memory.clear();
}
