/*
 * Tells whether a print left a complete PDF, and removes the file if it was absent when the object
 * was made, so construct it before the print starts.
 */
#include "printed_file.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>

PrintedFile::PrintedFile(const QString &path)
    : m_path(path)
    , m_existed(!path.isEmpty() && QFileInfo::exists(path))
{ }

bool PrintedFile::isWholePdf() const
{
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const qint64 size = file.size();
    const qint64 tailSize = qMin<qint64>(size, 1024);
    if (!file.seek(size - tailSize))
        return false;
    const QByteArray tail = file.read(tailSize).trimmed();
    const QByteArray marker("startxref");
    // The last marker counts, since an updated PDF can hold earlier ones.
    const qsizetype at = tail.lastIndexOf(marker);
    if (at < 0 || !tail.endsWith("%%EOF"))
        return false;
    // The 5 is the length of "%%EOF": a 20-byte tail "startxref\n1234\n%%EOF" gives 6 bytes from
    // 9, trimmed to "1234".
    const QByteArray offsetText
        = tail.mid(at + marker.size(), tail.size() - 5 - at - marker.size()).trimmed();
    bool number = false;
    const qint64 offset = offsetText.toLongLong(&number);
    return number && offset >= 0 && offset < size && file.seek(offset)
        && file.read(4) == QByteArrayLiteral("xref");
}

void PrintedFile::removeIfMade() const
{
    if (!m_existed)
        QFile::remove(m_path);
}

QString PrintedFile::shownName() const
{
    return QDir::toNativeSeparators(m_path);
}
