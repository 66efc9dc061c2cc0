#include "denomination_files.h"

#include "cp1251.h"
#include "message.h"
#include "text_file.h"
#include "user_locale.h"
#include "value_list.h"

// The set of pieces a load has seen. Slower without abseil, but it gives the same loads.
#ifdef TALLIVO_ABSEIL
#include <absl/container/flat_hash_set.h>
using SeenSet = absl::flat_hash_set<std::string_view>;
inline void prefetchSeen(const SeenSet &seen, std::string_view piece)
{
    // An empty set has no table to fetch from.
    if (!seen.empty())
        seen.prefetch(piece);
}
#else
#include <unordered_set>
using SeenSet = std::unordered_set<std::string_view>;
inline void prefetchSeen(const SeenSet &, std::string_view) { }
#endif

#include <QDir>

#include <QSet>
#include <QStringList>

#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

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

QString repairedAfterKill()
{
    return QStringLiteral("Файл восстановлен после прерванной записи");
}

// Pieces are read into an 80-byte line buffer that keeps one byte for its terminating zero.
constexpr qsizetype kPieceBytes = 79;

// What a piece of the file names, as the list sees it: the text before its first "=", letter case
// ignored.
QString keyOf(const QString &text)
{
    const qsizetype equals = text.indexOf(QLatin1Char('='));
    return caseFoldKey(equals < 0 ? text : text.left(equals));
}

// The denominations that bytes give when read back from the file.
QStringList piecesOf(const QByteArray &bytes)
{
    TextReader reader;
    reader.openBytes(bytes);
    QStringList pieces;
    char piece[kPieceBytes];
    for (qsizetype n = 0; reader.readPiece(piece, kPieceBytes, n);)
        pieces << fromAnsi(piece, n);
    return pieces;
}

// A denomination is written as a C string would be: up to its first zero character.
void appendLine(QByteArray &out, const QString &text)
{
    const QByteArray bytes = toAnsi(text);
    const qsizetype zero = bytes.indexOf('\0');
    out.append(bytes.constData(), zero < 0 ? bytes.size() : zero);
    out.append('\n');
}

// The file as it is opened: by its name, in the current directory, whatever bytes the
// directory's path holds. Empty where there is no current directory.
QString openPathOf(int currencyIndex)
{
    if (DenominationFilePath(currencyIndex).isEmpty())
        return QString();
    return QLatin1String(fileNameOf(currencyIndex));
}

// Puts right what a save killed half way through left behind, and says so when it had torn the
// file. Only with the file's lock held: a save under way keeps its copy too. False when the file
// is torn and stays so.
bool repairInterruptedSave(const QString &path, const FileLock &lock)
{
    if (!lock.held())
        return true;
    switch (finishInterruptedReplace(path)) {
    case InterruptedReplace::Repaired:
        showMessage(repairedAfterKill());
        return true;
    case InterruptedReplace::Failed:
        return false;
    case InterruptedReplace::None:
    case InterruptedReplace::Removed:
        break;
    }
    return true;
}

// Opens the file for a load, putting right first what a killed save left behind. The result of
// the load when it cannot be opened, which has been told already; nothing when it is open.
std::optional<LoadResult> openForLoad(const QString &path, TextReader &reader)
{
    if (!path.isEmpty() && interruptedReplaceBeside(path)) {
        const FileLock lock(path);
        if (!repairInterruptedSave(path, lock)) {
            showMessage(cannotOpen());
            return LoadResult::Unreadable;
        }
    }
    switch (reader.open(path)) {
    case TextReader::OpenResult::Opened:
        return std::nullopt;
    case TextReader::OpenResult::Missing:
        showMessage(cannotOpen());
        return LoadResult::Missing;
    case TextReader::OpenResult::Refused:
        break;
    }
    showMessage(cannotOpen());
    return LoadResult::Unreadable;
}

// Pieces by their bytes. The set holds views; the bytes live in blocks that stay put while it
// grows.
class SeenPieces
{
public:
    // Whether the piece is new; a repeat is looked up once and leaves no copy.
    bool add(std::string_view piece)
    {
        constexpr size_t kBlock = 1 << 16;
        if (m_blocks.empty() || m_left < piece.size()) {
            m_blocks.emplace_back(new char[kBlock]);
            m_left = kBlock;
        }
        char *stored = m_blocks.back().get() + (kBlock - m_left);
        std::memcpy(stored, piece.data(), piece.size());
        if (!m_set.insert(std::string_view(stored, piece.size())).second)
            return false;
        m_left -= piece.size();
        return true;
    }
    void prefetch(std::string_view piece) const { prefetchSeen(m_set, piece); }

private:
    SeenSet m_set;
    std::vector<std::unique_ptr<char[]>> m_blocks;
    size_t m_left = 0;
};
} // namespace

bool KnownDenominations::contains(const QString &denomination) const
{
    if (!m_loaded.empty()) {
        m_keys.reserve(m_keys.size() + qsizetype(m_loaded.size()));
        for (const QString &text : m_loaded)
            m_keys.insert(keyOf(text));
        std::vector<QString>().swap(m_loaded);
    }
    return m_keys.contains(keyOf(denomination));
}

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

LoadResult LoadDenominationFile(int currencyIndex, ValueList &list, KnownDenominations *known)
{
    if (!fileNameOf(currencyIndex))
        return LoadResult::NoCurrency;
    TextReader reader;
    if (const std::optional<LoadResult> failed = openForLoad(openPathOf(currencyIndex), reader))
        return *failed;

    const QString zero = QStringLiteral("0");
    // The pieces this load has already handed to the list. Handing one over again would change
    // nothing: its first entry already has the count "0" and nothing can come before it. Skipping
    // repeats before decoding and folding them is most of a long file's work. A piece that holds
    // "=" is never skipped, as each of them adds an entry.
    SeenPieces seen;
    // Read a few pieces ahead, so that looking them up overlaps the memory fetches of the others.
    constexpr int kAhead = 64;
    struct Piece
    {
        qsizetype size;
        char bytes[kPieceBytes];
        bool split;
    };
    Piece pieces[kAhead];
    for (bool more = true; more;) {
        int count = 0;
        while (count < kAhead) {
            Piece &piece = pieces[count];
            if (!reader.readPiece(piece.bytes, kPieceBytes, piece.size)) {
                more = false;
                break;
            }
            piece.split = std::memchr(piece.bytes, '=', size_t(piece.size)) != nullptr;
            seen.prefetch(std::string_view(piece.bytes, size_t(piece.size)));
            ++count;
        }
        for (int i = 0; i < count; ++i) {
            const Piece &piece = pieces[i];
            if (!piece.split && !seen.add(std::string_view(piece.bytes, size_t(piece.size))))
                continue;
            const QString text = fromAnsi(piece.bytes, piece.size);
            if (known)
                known->m_loaded.push_back(text);
            list.setValueOf(text, zero);
        }
    }
    if (known)
        known->m_loadedDigest = reader.digest();
    // What was read stays, but a file cut short by a read error must not be written back as whole.
    return reader.failed() ? LoadResult::Unreadable : LoadResult::Loaded;
}

void AppendDenomination(int currencyIndex, const QString &text, KnownDenominations *known)
{
    if (!fileNameOf(currencyIndex))
        return;
    if (known) {
        // Known also when the file refuses it: the row stays on screen all the same.
        for (const QString &piece : piecesOf(toAnsi(text)))
            known->m_keys.insert(keyOf(piece));
        known->m_loadedDigest.reset();
    }
    const QString path = openPathOf(currencyIndex);
    const FileLock lock(path);
    if (!repairInterruptedSave(path, lock)) {
        showMessage(cannotWrite());
        return;
    }
    TextWriter writer;
    if (!writer.open(path, TextWriter::Mode::Append)) {
        showMessage(cannotOpen());
        return;
    }
    QByteArray bytes;
    // Otherwise the new line would run on from the last one.
    if (writer.endsInsideLine())
        bytes.append('\n');
    appendLine(bytes, text);
    writer.write(bytes);
    if (!writer.finish())
        showMessage(cannotWrite());
}

namespace {
// The denominations in the file now that the window does not know of, in the file's order, each
// once.
QStringList newcomers(const QString &path, const KnownDenominations &known,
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
    QStringList found;
    QSet<QString> taken;
    char piece[kPieceBytes];
    for (qsizetype n = 0; reader.readPiece(piece, kPieceBytes, n);) {
        QString text = fromAnsi(piece, n);
        text.truncate(
            text.indexOf(QLatin1Char('=')) < 0 ? text.size() : text.indexOf(QLatin1Char('=')));
        const QString key = caseFoldKey(text);
        // An empty denomination is never written.
        if (text.isEmpty() || known.contains(text) || taken.contains(key))
            continue;
        taken.insert(key);
        found << text;
    }
    return found;
}
} // namespace

void SaveDenominationFile(int currencyIndex, const ValueList &list, const KnownDenominations *known)
{
    if (!fileNameOf(currencyIndex))
        return;
    const QString path = openPathOf(currencyIndex);
    // Held until the new file is in place, so that no addition lands in between.
    const FileLock lock(path);
    if (!repairInterruptedSave(path, lock)) {
        showMessage(cannotWrite());
        return;
    }
    const QStringList others
        = known ? newcomers(path, *known, known->m_loadedDigest) : QStringList();
    TextWriter writer;
    if (!writer.open(path, TextWriter::Mode::Replace)) {
        showMessage(cannotCreate());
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
    for (const QString &text : others) {
        line.clear();
        appendLine(line, text);
        writer.write(line);
    }
    if (!writer.finish())
        showMessage(cannotWrite());
}
