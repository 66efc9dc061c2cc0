#include "denomination_files.h"

#include "message.h"
#include "text_file.h"
#include "user_locale.h"
#include "value_list.h"

#include <QDir>

#include <cstring>

namespace {
const char *fileNameOf(int currencyIndex)
{
    switch (currencyIndex) {
    case 0:
        return "rus.dms";
    case 1:
        return "ue.dms";
    default:
        return nullptr;
    }
}

QString cannotOpen()
{
    return QStringLiteral("Файл не удается открыть");
}

QString cannotCreate()
{
    return QStringLiteral("Файл не удается создать");
}

QString cannotWrite()
{
    return QStringLiteral("Файл не удается записать");
}

// Pieces are read into an 80-byte line buffer that keeps one byte for its terminating zero.
constexpr qsizetype kPieceBytes = 79;

// A denomination is written as a C string would be: up to its first zero character.
void appendLine(QByteArray &out, const QString &text)
{
    const QByteArray bytes = toAnsi(text);
    const qsizetype zero = bytes.indexOf('\0');
    out.append(bytes.constData(), zero < 0 ? bytes.size() : zero);
    out.append('\n');
}

class UpdateBatch
{
public:
    explicit UpdateBatch(ValueList &list)
        : m_list(list)
    {
        m_list.beginUpdate();
    }
    ~UpdateBatch() { m_list.endUpdate(); }
    UpdateBatch(const UpdateBatch &) = delete;
    UpdateBatch &operator=(const UpdateBatch &) = delete;

private:
    ValueList &m_list;
};
} // namespace

QString DenominationFilePath(int currencyIndex)
{
    const char *name = fileNameOf(currencyIndex);
    if (!name)
        return QString();
    // At the root this gives "//rus.dms", which names the file in the root as well.
    return QDir::currentPath() + QLatin1Char('/') + QLatin1String(name);
}

LoadResult LoadDenominationFile(int currencyIndex, ValueList &list)
{
    if (!fileNameOf(currencyIndex))
        return LoadResult::NoFile;
    TextReader reader;
    switch (reader.open(DenominationFilePath(currencyIndex))) {
    case TextReader::OpenResult::Opened:
        break;
    case TextReader::OpenResult::Missing:
        ShowMessage(cannotOpen());
        return LoadResult::Missing;
    case TextReader::OpenResult::Refused:
        ShowMessage(cannotOpen());
        return LoadResult::Unreadable;
    }

    const QString zero = QStringLiteral("0");
    char piece[kPieceBytes];
    UpdateBatch batch(list);
    // A last piece cut short by the end of the data counts like any other.
    for (qsizetype n; (n = reader.readLine(piece, kPieceBytes)) > 0;) {
        if (piece[n - 1] == '\n')
            --n;
        if (const void *nul = std::memchr(piece, 0, size_t(n)))
            n = static_cast<const char *>(nul) - piece;
        list.setValueOf(fromAnsi(piece, n), zero);
    }
    // What was read stays, but a file cut short by a read error must not be written back as whole.
    return reader.failed() ? LoadResult::Unreadable : LoadResult::Loaded;
}

void AppendDenomination(int currencyIndex, const QString &text)
{
    if (!fileNameOf(currencyIndex))
        return;
    TextWriter writer;
    if (!writer.open(DenominationFilePath(currencyIndex), TextWriter::Mode::Append)) {
        ShowMessage(cannotOpen());
        return;
    }
    QByteArray bytes;
    // Otherwise the new line would run on from the last one.
    if (writer.endsInsideLine())
        bytes.append('\n');
    appendLine(bytes, text);
    writer.write(bytes);
    if (!writer.finish())
        ShowMessage(cannotWrite());
}

void SaveDenominationFile(int currencyIndex, const ValueList &list)
{
    if (!fileNameOf(currencyIndex))
        return;
    TextWriter writer;
    if (!writer.open(DenominationFilePath(currencyIndex), TextWriter::Mode::Replace)) {
        ShowMessage(cannotCreate());
        return;
    }
    QByteArray line;
    for (int row = 1; row < list.rowCount(); ++row) {
        line.clear();
        appendLine(line, list.key(row));
        // An entry whose denomination writes as nothing would come back as a phantom empty one.
        if (line.size() > 1)
            writer.write(line);
    }
    if (!writer.finish())
        ShowMessage(cannotWrite());
}
