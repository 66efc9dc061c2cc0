// Loads arbitrary bytes as a denomination file, saves the list and loads the saved file again.
//
// What must hold. Let L1 be the list the bytes load as. Saving L1 writes each non-empty
// denomination of L1, in order, as its Windows-1251 bytes and CR LF, and nothing else. Loading
// that file gives L2: the non-empty denominations of L1 in order, each 79-byte one followed by an
// empty denomination (its line end is read as an empty line of its own), merged ignoring case at
// their first place, every count "0". L1 itself may differ from L2: it can hold the empty
// denomination anywhere, repeats split off "=" lines, and counts other than "0". From L2 on the
// list is settled: saving L2 and loading it gives L2 again, and the same bytes as the save of L2.
// Bytes that start with a byte-order mark load as Unicode text, by the same rules on characters;
// when L1 then holds a character that Windows-1251 cannot, the save says «Файл не удается
// записать» and leaves the bytes as they were. No other message is ever shown. A save whose first
// line starts with the bytes of a mark (a first denomination «п»ї…», «яю…» or «юя…») is read back
// as Unicode: the save is checked, the round trip is not asked of it.

#include "cp1251.h"
#include "denomination_files.h"
#include "message.h"
#include "value_list.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QStringList>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <unistd.h>

namespace {
char g_directory[] = "/dev/shm/tallivo-fuzz-load-XXXXXX";
char g_fallback[] = "/tmp/tallivo-fuzz-load-XXXXXX";
const char *g_used = nullptr;

void removeDirectory()
{
    if (!g_used)
        return;
    QDir(QString::fromLocal8Bit(g_used)).removeRecursively();
}

[[noreturn]] void fail(const char *what)
{
    std::fprintf(stderr, "fuzz_load: %s\n", what);
    std::abort();
}

QByteArray readAll()
{
    QFile file(DenominationFilePath(0));
    if (!file.open(QIODevice::ReadOnly))
        fail("the saved file cannot be read");
    return file.readAll();
}

void writeAll(const uint8_t *data, size_t size)
{
    QFile file(DenominationFilePath(0));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || file.write(reinterpret_cast<const char *>(data), qint64(size)) != qint64(size))
        fail("the input cannot be written");
}

QStringList rowsOf(const ValueList &list)
{
    QStringList rows;
    for (int entry = 0; entry < list.entryCount(); ++entry)
        rows << list.at(entry).key + QLatin1Char('=') + list.at(entry).value;
    return rows;
}

// A save may fail to write (a denomination outside the code page), and in no other way.
void saveExpectingAtMostAWriteFailure(const ValueList &list)
{
    const FileOutcome saved = SaveDenominationFile(0, list);
    if (saved.repaired
        || (saved.result != FileResult::Done && saved.result != FileResult::CannotWrite))
        fail("a save failed other than in its write");
}

void load(ValueList &list)
{
    const FileOutcome loaded = LoadDenominationFile(0, list);
    if (loaded.result != FileResult::Done || loaded.repaired)
        fail("a regular file did not load");
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    // In memory where there is a tmpfs: each run saves, and a save waits for the disk.
    g_used = ::mkdtemp(g_directory);
    if (!g_used)
        g_used = ::mkdtemp(g_fallback);
    if (!g_used || ::chdir(g_used) != 0)
        fail("no working directory");
    std::atexit(removeDirectory);
    // The operations return what happened: nothing below the window shows a message.
    setMessageHandler([](const QString &text) {
        std::fprintf(stderr, "fuzz_load: message shown: %s\n", text.toUtf8().constData());
        std::abort();
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    writeAll(data, size);
    ValueList first;
    load(first);

    const FileOutcome saved = SaveDenominationFile(0, first);
    const QByteArray firstSave = readAll();
    bool fits = true;
    for (int entry = 0; entry < first.entryCount(); ++entry)
        fits = fits && fitsAnsi(first.at(entry).key);
    if (!fits) {
        if (saved.result != FileResult::CannotWrite || saved.repaired)
            fail("a denomination outside the code page was saved without a word");
        if (firstSave != QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)))
            fail("a refused save changed the file");
        return 0;
    }
    if (saved.result != FileResult::Done || saved.repaired)
        fail("a save of what the code page holds failed");
    QByteArray expectedSave;
    ValueList expected;
    for (int entry = 0; entry < first.entryCount(); ++entry) {
        const QString key = first.at(entry).key;
        if (key.isEmpty())
            continue;
        const QByteArray bytes = toAnsi(key);
        expectedSave += bytes + "\r\n";
        expected.setValueOf(key, QStringLiteral("0"));
        if (bytes.size() == 79)
            expected.setValueOf(QString(), QStringLiteral("0"));
    }
    if (firstSave != expectedSave)
        fail("the save did not write the list's non-empty denominations");
    for (const char *mark : {"\xEF\xBB\xBF", "\xFF\xFE", "\xFE\xFF"}) {
        if (firstSave.startsWith(mark))
            return 0;
    }

    ValueList second;
    load(second);
    if (rowsOf(second) != rowsOf(expected))
        fail("the saved file loads as another list");

    saveExpectingAtMostAWriteFailure(second);
    const QByteArray secondSave = readAll();
    ValueList third;
    load(third);
    if (rowsOf(third) != rowsOf(second))
        fail("a settled list changed on a save and load");
    saveExpectingAtMostAWriteFailure(third);
    if (readAll() != secondSave)
        fail("a settled list saved as other bytes");
    return 0;
}
