#include "denomination_files.h"

#include "cp1251.h"
#include "currencies.h"
#include "file_lock.h"
#include "interrupted_replace.h"
#include "key_index.h"
#include "list_format.h"
#include "name_target.h"
#include "piece_batch.h"
#include "text_reader.h"
#include "text_writer.h"
#include "value_list.h"

#include <QDir>
#include <QFileInfo>

#include <QSet>
#include <QStringEncoder>
#include <QStringList>

#include <cstring>
#include <optional>
#include <vector>

namespace {
const char *fileNameOf(int currencyIndex)
{
    const Currency *currency = currencyAt(currencyIndex);
    return currency ? currency->fileName : nullptr;
}

// Whether a save or an addition may go where the name leads now.
bool mayWrite(const QString &path, const KnownDenominations *known)
{
    const NameTarget now = lookAtName(path);
    return now.kind != NameTarget::Kind::ForeignLink && (!known || known->mayWriteTo(now));
}

// The denominations that bytes give when read back from the file.
QStringList piecesOf(const QByteArray &bytes)
{
    TextReader reader;
    reader.openBytes(bytes);
    QStringList pieces;
    for (QString piece; reader.readPiece(piece, kPieceBytes);)
        pieces << piece;
    return pieces;
}

// A denomination is written as a C string would be: up to its first zero character.
QString writtenPart(const QString &text)
{
    const qsizetype zero = text.indexOf(QChar(0));
    return zero < 0 ? text : text.left(zero);
}

// In Windows-1251, where a character that the code page cannot hold becomes "?".
void appendLine(QByteArray &out, const QString &text)
{
    const QByteArray bytes = toAnsi(text);
    const qsizetype zero = bytes.indexOf('\0');
    out.append(bytes.constData(), zero < 0 ? bytes.size() : zero);
    out.append('\n');
}

// Appends the line as appendLine does, or, when the text holds a character that the code page
// cannot hold (a list read from a text in Unicode may), nothing, and is false: a save does not
// turn a denomination into another.
bool appendSavedLine(QByteArray &out, const QString &text)
{
    const qsizetype start = out.size();
    appendLine(out, text);
    // Looked at closely only where a "?" was written, which a long save seldom meets.
    if (!std::memchr(out.constData() + start, '?', size_t(out.size() - start))
        || fitsAnsi(writtenPart(text)))
        return true;
    out.truncate(start);
    return false;
}

// The file as it is opened: by its name, in the current directory, whatever bytes the
// directory's path holds. Empty where there is no current directory.
QString openPathOf(int currencyIndex)
{
    if (DenominationFilePath(currencyIndex).isEmpty())
        return QString();
    return QLatin1String(fileNameOf(currencyIndex));
}

// Puts right what a save killed half way through left behind, and marks the outcome repaired when
// it had torn the file. Only with the file's lock held: a save under way keeps its copy too. False
// when the file is torn and stays so.
bool repairInterruptedSave(const QString &path, const FileLock &lock, FileOutcome &outcome)
{
    if (!lock.held())
        return true;
    switch (finishInterruptedReplace(path)) {
    case InterruptedReplace::Repaired:
        outcome.repaired = true;
        return true;
    case InterruptedReplace::Failed:
        return false;
    case InterruptedReplace::None:
    case InterruptedReplace::Removed:
        break;
    }
    return true;
}

// Whether an addition or a save may write, with the file's lock taken: not while another holds
// it, never through a name that may not be written through, and not into a torn file that stays
// torn. False with the outcome's result set; the outcome also learns of a repair.
bool mayStartWriting(const QString &path, const FileLock &lock, const KnownDenominations *known,
    FileOutcome &outcome)
{
    if (lock.busy())
        outcome.result = FileResult::Busy;
    else if (!mayWrite(path, known))
        outcome.result = FileResult::Refused;
    else if (!repairInterruptedSave(path, lock, outcome))
        outcome.result = FileResult::CannotWrite;
    else
        return true;
    return false;
}

// Opens the file for a load, putting right first what a killed save left behind. Done when it is
// open.
FileOutcome openForLoad(const QString &path, TextReader &reader)
{
    FileOutcome outcome;
    if (!path.isEmpty() && interruptedReplaceBeside(path)) {
        const FileLock lock(path);
        if (!repairInterruptedSave(path, lock, outcome)) {
            outcome.result = FileResult::Unreadable;
            return outcome;
        }
    }
    switch (reader.open(path)) {
    case TextReader::OpenResult::Opened:
        return outcome;
    case TextReader::OpenResult::Missing:
        outcome.result = FileResult::Missing;
        return outcome;
    case TextReader::OpenResult::Refused:
        break;
    }
    outcome.result = FileResult::Unreadable;
    return outcome;
}

// A text with a byte-order mark takes the slower way: each piece is a QString from the start.
void loadText(TextReader &reader, ValueList &list, std::vector<QString> *decoded)
{
    KeyIndex index(list);
    const QString zero = QStringLiteral("0");
    for (QString piece; reader.readPiece(piece, kPieceBytes);) {
        const int entries = list.entryCount();
        index.setValueOf(piece, zero);
        if (decoded && (list.entryCount() != entries || piece.contains(QLatin1Char(kSplit))))
            decoded->push_back(piece);
    }
}
} // namespace

QString DenominationFilePath(int currencyIndex)
{
    const char *name = fileNameOf(currencyIndex);
    if (!name)
        return QString();
    // A current directory that was removed cannot be asked for. No path is given then, rather
    // than one that names a file in the root.
    const QString directory = QDir::currentPath();
    if (directory.isEmpty())
        return QString();
    // At the root this gives "//rus.dms", which names the file in the root as well.
    return directory + QLatin1Char('/') + QLatin1String(name);
}

QString denominationFileName(int currencyIndex)
{
    return QFileInfo(DenominationFilePath(currencyIndex)).fileName();
}

FileOutcome LoadDenominationFile(int currencyIndex, ValueList &list, KnownDenominations *known)
{
    if (!fileNameOf(currencyIndex))
        return {FileResult::NoCurrency, false};
    const QString path = openPathOf(currencyIndex);
    const NameTarget name = lookAtName(path);
    TextReader reader;
    FileOutcome outcome = openForLoad(path, reader);
    if (known && (outcome.result == FileResult::Done || outcome.result == FileResult::Missing)) {
        known->m_loadRecorded = true;
        known->m_loadedThroughLink = name.throughLink;
        known->m_loadedTarget = name.target;
        known->m_loadedId = reader.fileId();
    }
    if (outcome.result != FileResult::Done)
        return outcome;

    std::vector<QString> *decoded = known ? &known->m_loaded : nullptr;
    if (reader.encoding() == TextReader::Encoding::Ansi) {
        KeyIndex index(list);
        PieceBatch batch;
        while (batch.read(reader, index))
            batch.store(index, decoded);
    } else {
        loadText(reader, list, decoded);
    }
    if (known)
        known->m_loadedDigest = reader.digest();
    // What was read stays, but a file cut short by a read error must not be written back as whole.
    if (reader.failed())
        outcome.result = FileResult::CutShort;
    return outcome;
}

namespace {
QByteArray encoded(const QString &text, TextReader::Encoding encoding)
{
    QStringEncoder encoder(TextReader::converterOf(encoding));
    return encoder(text);
}

// The line to add to a text with a byte-order mark, in its own encoding, so that the file stays
// one text: after a line end of its own when the last line has none.
QByteArray markedLine(const QString &text, TextReader::Encoding encoding, const QByteArray &tail)
{
    const QByteArray lineEnd = encoded(QStringLiteral("\n"), encoding);
    const bool onlyTheMark = tail == TextReader::markOf(encoding);
    // Every line end CR LF, as the code page's writer gives them.
    QString line = writtenPart(text);
    line.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    line += QStringLiteral("\r\n");
    if (!onlyTheMark && !tail.endsWith(lineEnd))
        line.prepend(QStringLiteral("\r\n"));
    return encoded(line, encoding);
}
} // namespace

FileOutcome AppendDenomination(int currencyIndex, const QString &text, KnownDenominations *known)
{
    FileOutcome outcome;
    if (!fileNameOf(currencyIndex)) {
        outcome.result = FileResult::NoCurrency;
        return outcome;
    }
    if (known) {
        // Known also when the file refuses it: the row stays on screen all the same.
        for (const QString &piece : piecesOf(toAnsi(text)))
            known->m_addedKeys.insert(keyOf(piece));
        known->m_loadedDigest.reset();
    }
    const QString path = openPathOf(currencyIndex);
    const FileLock lock(path);
    if (!mayStartWriting(path, lock, known, outcome))
        return outcome;
    TextWriter writer;
    if (!writer.open(path, TextWriter::Mode::Append)) {
        outcome.result = FileResult::CannotOpen;
        return outcome;
    }
    // A file made here, or found empty, is Windows-1251.
    const TextReader::Encoding encoding = TextReader::encodingOf(writer.head());
    if (encoding != TextReader::Encoding::Ansi) {
        writer.writeBytes(markedLine(text, encoding, writer.tail()));
    } else {
        QByteArray bytes;
        // Otherwise the new line would run on from the last one.
        if (writer.endsInsideLine())
            bytes.append('\n');
        appendLine(bytes, text);
        writer.write(bytes);
    }
    if (!writer.finish())
        outcome.result = FileResult::CannotWrite;
    return outcome;
}

namespace {
// What the file holds now, against what the window knows of it.
struct FileNow
{
    // The file was read: it changed since the load.
    bool read = false;
    // The keys of every denomination in it.
    QSet<QString> keys;
    // Those the window does not know of, in the file's order, each once.
    QStringList newcomers;
};

FileNow fileNow(const QString &path, const KnownDenominations &known,
    const std::optional<quint64> &loadedDigest)
{
    TextReader reader;
    if (reader.open(path) != TextReader::OpenResult::Opened)
        return {};
    if (loadedDigest) {
        reader.skipToEnd();
        if (reader.digest() == loadedDigest)
            return {};
        if (reader.open(path) != TextReader::OpenResult::Opened)
            return {};
    }
    FileNow now;
    for (QString text; reader.readPiece(text, kPieceBytes);) {
        text = denominationOf(text);
        // An empty denomination is never written.
        if (text.isEmpty())
            continue;
        const QString key = caseFoldKey(text);
        if (now.keys.contains(key))
            continue;
        now.keys.insert(key);
        if (!known.contains(text))
            now.newcomers << text;
    }
    // Cut short, the file does not tell what was deleted.
    now.read = !reader.failed();
    return now;
}

// A row the file held at the load and holds no more was deleted elsewhere, unless this window
// added it since.
bool deletedElsewhere(const QString &key, const FileNow &now, const KnownDenominations &known)
{
    const QString folded = caseFoldKey(key);
    return !now.keys.contains(folded) && !known.wasAdded(key) && known.wasLoaded(key);
}
} // namespace

FileOutcome SaveDenominationFile(
    int currencyIndex, const ValueList &list, const KnownDenominations *known)
{
    FileOutcome outcome;
    if (!fileNameOf(currencyIndex)) {
        outcome.result = FileResult::NoCurrency;
        return outcome;
    }
    const QString path = openPathOf(currencyIndex);
    // Held until the new file is in place, so that no addition lands in between; never skipped.
    const FileLock lock(path);
    if (!mayStartWriting(path, lock, known, outcome))
        return outcome;
    const FileNow now = known ? fileNow(path, *known, known->m_loadedDigest) : FileNow();
    TextWriter writer;
    if (!writer.open(path, TextWriter::Mode::Replace)) {
        outcome.result = FileResult::CannotCreate;
        return outcome;
    }
    // An unfinished writer leaves the file as it was.
    QByteArray line;
    for (int entry = 0; entry < list.entryCount(); ++entry) {
        line.clear();
        const QString &key = list.at(entry).key;
        if (known && now.read && deletedElsewhere(key, now, *known))
            continue;
        if (!appendSavedLine(line, key)) {
            outcome.result = FileResult::CannotWrite;
            return outcome;
        }
        // An entry whose denomination writes as nothing would come back as a phantom empty one.
        if (line.size() > 1)
            writer.write(line);
    }
    for (const QString &text : now.newcomers) {
        line.clear();
        if (!appendSavedLine(line, text)) {
            outcome.result = FileResult::CannotWrite;
            return outcome;
        }
        writer.write(line);
    }
    if (!writer.finish())
        outcome.result = FileResult::CannotWrite;
    return outcome;
}
