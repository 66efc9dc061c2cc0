#include "denomination_files.h"
#include "files_test_support.h"
#include "name_target.h"
#include "text_reader.h"
#include "totals.h"
#include "value_list.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include <sys/stat.h>

#ifdef TALLIVO_POSIX_TESTS
#include <sys/mount.h>
#include <unistd.h>
#endif

using namespace std::string_literals;

namespace {
std::string repeat(char c, size_t n)
{
    return std::string(n, c);
}

// prefix0 .. prefix(n-1), each followed by lineEnd.
std::string numbered(const std::string &prefix, int n, const std::string &lineEnd)
{
    std::string out;
    for (int i = 0; i < n; ++i)
        out += prefix + std::to_string(i) + lineEnd;
    return out;
}

// ---- Loading: bytes on disk to rows. Expected rows follow the reading rules: CR dropped
// anywhere, data ending at the first Ctrl-Z, pieces of at most 79 bytes up to and including LF,
// the LF removed, the text cut at a zero byte, and each piece a keyed write of "0".

struct LoadCase
{
    const char *name;
    std::string bytes;
    std::string rows;
};

const LoadCase kLoadCases[] = {
    {"EmptyFileShowsTheBlankRow", "", "="},
    {"CtrlZFirstEndsTheData",
        "\x1A"
        "100\r\n",
        "="},
    // The data ends at the Ctrl-Z, so "50" is a last line without a line end.
    {"CtrlZInTheMiddle",
        "100\r\n50\x1A"
        "20\r\n",
        "100=0|50=0"},
    {"CtrlZRightAfterALineEnd", "5\r\n\x1A", "5=0"},
    {"WrittenFileLoadsInOrder", "100\r\n50\r\n10\r\n", "100=0|50=0|10=0"},
    {"LfAloneEndsALine", "100\n50\n", "100=0|50=0"},
    {"CrAnywhereIsDropped", "10\r20\n\r\r5\r\n", "1020=0|5=0"},
    {"LoneCrLeavesAnEmptyLine", "\r\n\r", "=0"},
    {"LastLineWithoutLineEndIsLoaded", "100\r\n50", "100=0|50=0"},
    {"Exactly79BytesWithoutLineEnd", repeat('1', 79), repeat('1', 79) + "=0"},
    // The piece is full at 79 bytes; the line end left over reads as an empty line.
    {"Exactly79BytesWithLineEnd", repeat('1', 79) + "\r\n", repeat('1', 79) + "=0|=0"},
    {"Line80BytesWithoutLineEnd", repeat('1', 80), repeat('1', 79) + "=0|1=0"},
    {"Line80BytesWithLineEnd", repeat('2', 79) + "3\r\n", repeat('2', 79) + "=0|3=0"},
    {"LongLineLoadsInPieces", repeat('a', 79) + repeat('b', 79) + repeat('c', 42) + "\n",
        repeat('a', 79) + "=0|" + repeat('b', 79) + "=0|" + repeat('c', 42) + "=0"},
    // 40 + 39 bytes once the CR is gone: one full piece, and the LF after it an empty line.
    {"CrDoesNotCountTowardsThePiece", repeat('1', 40) + "\r" + repeat('2', 39) + "\n",
        repeat('1', 40) + repeat('2', 39) + "=0|=0"},
    {"EmptyLinesMergeIntoOneEntry", "\r\n5\r\n\r\n", "=0|5=0"},
    {"RepeatsMergeAtTheFirstIgnoringCase", "Ab\r\n5\r\naB\r\nAB\r\n5\r\n", "Ab=0|5=0"},
    // "РУБ" and "руб" in Windows-1251: Р=D0 У=D3 Б=C1, р=F0 у=F3 б=E1.
    {"CyrillicRepeatsMergeIgnoringCase", "\xD0\xD3\xC1\r\n\xF0\xF3\xE1\r\n", "РУБ=0"},
    // Each "=" line is an entry of its own; the plain "100" then sets the count of the first.
    {"EqualsSplitsAndNeverMerges", "100=5\r\n100=5\r\n100\r\n", "100=0|100=5=0"},
    // Far more lines than a load reads ahead: "к0".."к299", then in capitals, then again.
    {"RepeatsMergeFarApart",
        numbered("\xEA", 300, "\r\n") + numbered("\xCA", 300, "\r\n")
            + numbered("\xEA", 300, "\r\n"),
        numbered("к", 300, "=0|").substr(0, numbered("к", 300, "=0|").size() - 1)},
    {"PlainLineSetsTheCountOfAnEarlierEqualsLine", "5=3\r\nx\r\n5\r\n5\r\n", "5=0|x=0"},
    {"ZeroByteEndsTheText", "12\0 34\r\n\0abc\r\n"s, "12=0|=0"},
    {"SpacesCount", " 50 \r\n50\r\n", " 50 =0|50=0"},
};

// What a list's name led to at the load is told by the file's identity, as the system gives it.
class FileIdentity : public FilesTest
{ };

TEST_F(FileIdentity, TellsFilesApartAndKnowsOneAgainThroughItsName)
{
    writeFile("rus.dms", "5000\r\n");
    writeFile("ue.dms", "100\r\n");
    const NameTarget rubles = lookAtName(QStringLiteral("rus.dms"));
    const NameTarget units = lookAtName(QStringLiteral("ue.dms"));
    ASSERT_TRUE(rubles.id && units.id);
    EXPECT_NE(*rubles.id, *units.id);
    TextReader reader;
    ASSERT_EQ(reader.open(QStringLiteral("rus.dms")), TextReader::OpenResult::Opened);
    ASSERT_TRUE(reader.fileId());
    EXPECT_EQ(*reader.fileId(), *rubles.id);
}

class Load : public FilesTest, public testing::WithParamInterface<LoadCase>
{ };

TEST_P(Load, ReadsTheFileIntoTheList)
{
    const LoadCase &c = GetParam();
    writeFile("rus.dms", c.bytes);
    EXPECT_EQ(loadedRows(0), c.rows);
    EXPECT_EQ(joined(m_messages), "");
    // Loading never writes.
    EXPECT_EQ(readFile("rus.dms"), c.bytes);
}

INSTANTIATE_TEST_SUITE_P(DenominationFiles, Load, testing::ValuesIn(kLoadCases),
    [](const auto &info) { return std::string(info.param.name); });

// ---- Lists that an editor saved in Unicode, with a byte-order mark: the same text in each
// encoding loads as its Windows-1251 bytes do, by the same rules, and the close writes it in
// Windows-1251 with CR LF.

const char *const kMarkedEncodings[] = {"UTF-8", "UTF-16LE", "UTF-16BE"};

std::string nameOf(const char *encoding)
{
    std::string name;
    for (const char *c = encoding; *c; ++c) {
        if (*c != '-')
            name += *c;
    }
    return name;
}

class MarkedLoad : public FilesTest,
                   public testing::WithParamInterface<std::tuple<LoadCase, const char *>>
{ };

TEST_P(MarkedLoad, ReadsTheTextAsItsCodePageBytesAndClosesInTheCodePage)
{
    const auto &[c, encoding] = GetParam();
    writeFile("rus.dms", c.bytes);
    std::string ansiSaved;
    {
        ValueList ansi;
        ASSERT_EQ(reported(LoadDenominationFile(0, ansi)), FileResult::Done);
        reported(SaveDenominationFile(0, ansi));
        ansiSaved = readFile("rus.dms");
    }
    const std::string marked = markedText(c.bytes, encoding);
    writeFile("rus.dms", marked);
    ValueList list;
    KnownDenominations known;
    ASSERT_EQ(reported(LoadDenominationFile(0, list, &known)), FileResult::Done);
    EXPECT_EQ(rows(list), c.rows);
    EXPECT_EQ(readFile("rus.dms"), marked);
    reported(SaveDenominationFile(0, list, &known));
    EXPECT_EQ(readFile("rus.dms"), ansiSaved);
    EXPECT_EQ(joined(m_messages), "");
}

INSTANTIATE_TEST_SUITE_P(DenominationFiles, MarkedLoad,
    testing::Combine(testing::ValuesIn(kLoadCases), testing::ValuesIn(kMarkedEncodings)),
    [](const auto &info) {
        return std::string(std::get<0>(info.param).name) + "_" + nameOf(std::get<1>(info.param));
    });

// The rules count characters, not bytes, and see a line end or a Ctrl-Z only as a character.
struct MarkedTextCase
{
    const char *name;
    std::string text; // UTF-8
    std::string rows;
};

std::string repeatText(const std::string &text, int n)
{
    std::string out;
    for (int i = 0; i < n; ++i)
        out += text;
    return out;
}

const MarkedTextCase kMarkedTextCases[] = {
    {"Cyrillic79CharactersFillOnePiece", repeatText("ж", 79) + "\r\n",
        repeatText("ж", 79) + "=0|=0"},
    {"Cyrillic80CharactersMakeTwoPieces", repeatText("ж", 80), repeatText("ж", 79) + "=0|ж=0"},
    // Outside the 16-bit plane a character is two UTF-16 units: it counts once and stays whole.
    {"CharacterOutsideThePlaneCountsOnce", repeat('1', 78) + "😀\n", repeat('1', 78) + "😀=0|=0"},
    // Ċ is 0A 01 in UTF-16LE and 01 0A in UTF-16BE, Ě 1A 01 and 01 1A, č 0D 01 and 01 0D.
    {"BytesOfLineEndCtrlZAndCrInsideACharacter", "ĊĚč\r\n5\r\n", "ĊĚč=0|5=0"},
    // The mark is read once; another after it is a character of the text.
    {"SecondMarkIsACharacter",
        "\xEF\xBB\xBF"
        "5\r\n",
        "\xEF\xBB\xBF"
        "5=0"},
    {"LettersOutsideTheCodePageMergeIgnoringCase", "Ωμ\r\nωΜ\r\n", "Ωμ=0"},
};

class MarkedText : public FilesTest,
                   public testing::WithParamInterface<std::tuple<MarkedTextCase, const char *>>
{ };

TEST_P(MarkedText, CountsCharacters)
{
    const auto &[c, encoding] = GetParam();
    writeFile("rus.dms", markedText(c.text, encoding, "UTF-8"));
    EXPECT_EQ(loadedRows(0), c.rows);
    EXPECT_EQ(joined(m_messages), "");
}

INSTANTIATE_TEST_SUITE_P(DenominationFiles, MarkedText,
    testing::Combine(testing::ValuesIn(kMarkedTextCases), testing::ValuesIn(kMarkedEncodings)),
    [](const auto &info) {
        return std::string(std::get<0>(info.param).name) + "_" + nameOf(std::get<1>(info.param));
    });

// A denomination that Windows-1251 cannot hold, from a Unicode list: the close leaves the file as
// it was and says so, unless the row is gone by then.
struct UnmappableCase
{
    const char *name;
    std::string loaded; // UTF-8, saved with a mark
    std::vector<std::string> deleted; // by this window
    std::optional<std::string> rewritten; // UTF-8, saved with a mark by another program meanwhile
    bool known; // the save knows what the window loaded
    std::string saved; // empty: the file as it was
};

const UnmappableCase kUnmappableCases[] = {
    {"RowOnScreen", "100\r\nΩ5\r\n", {}, std::nullopt, true, ""},
    {"RowOnScreenWithoutWhatWasLoaded", "100\r\nΩ5\r\n", {}, std::nullopt, false, ""},
    {"RowAddedElsewhere", "100\r\n", {}, "100\r\nΩ5\r\n"s, true, ""},
    {"RowDeletedHere", "100\r\nΩ5\r\n", {"Ω5"}, std::nullopt, true, "100\r\n"},
    {"RowDeletedElsewhere", "100\r\nΩ5\r\n", {}, "100\r\n"s, true, "100\r\n"},
    {"AfterAZeroCharacterNothingIsWritten", "100\r\n5\0Ω\r\n"s, {}, std::nullopt, true,
        "100\r\n5\r\n"},
};

class Unmappable : public FilesTest,
                   public testing::WithParamInterface<std::tuple<UnmappableCase, const char *>>
{ };

TEST_P(Unmappable, LeavesTheFileAsItWasWithTheMessage)
{
    const auto &[c, encoding] = GetParam();
    writeFile("rus.dms", markedText(c.loaded, encoding, "UTF-8"));
    ValueList list;
    KnownDenominations known;
    ASSERT_EQ(reported(LoadDenominationFile(0, list, &known)), FileResult::Done);
    for (const std::string &key : c.deleted) {
        for (int entry = 0; entry < list.entryCount(); ++entry) {
            if (list.at(entry).key == QString::fromStdString(key))
                list.removeAt(entry);
        }
    }
    if (c.rewritten)
        writeFile("rus.dms", markedText(*c.rewritten, encoding, "UTF-8"));
    const std::string before = readFile("rus.dms");
    reported(SaveDenominationFile(0, list, c.known ? &known : nullptr));
    EXPECT_EQ(readFile("rus.dms"), c.saved.empty() ? before : c.saved);
    EXPECT_EQ(joined(m_messages), c.saved.empty() ? kCannotWrite : "");
    EXPECT_EQ(entryNames(), QStringLiteral("rus.dms"));
}

INSTANTIATE_TEST_SUITE_P(DenominationFiles, Unmappable,
    testing::Combine(testing::ValuesIn(kUnmappableCases), testing::ValuesIn(kMarkedEncodings)),
    [](const auto &info) {
        return std::string(std::get<0>(info.param).name) + "_" + nameOf(std::get<1>(info.param));
    });

// An addition to a Unicode list is written in its encoding, so that the file stays one text.
struct MarkedAppendCase
{
    const char *name;
    std::string before; // UTF-8, after the mark
    std::string added; // UTF-8
    std::string after;
    std::string loaded;
};

const MarkedAppendCase kMarkedAppendCases[] = {
    {"AddsALine", "5000\r\n", "Сто", "5000\r\nСто\r\n", "5000=0|Сто=0"},
    {"EndsAnUnendedLastLineFirst", "5000", "Сто", "5000\r\nСто\r\n", "5000=0|Сто=0"},
    {"LfAloneEndsTheLastLine", "5000\n", "Сто", "5000\nСто\r\n", "5000=0|Сто=0"},
    {"MarkAloneGetsNoLineEndFirst", "", "Сто", "Сто\r\n", "Сто=0"},
    // Ċ ends in the byte 10 in UTF-16BE (01 0A), and is no line end.
    {"LastCharacterEndingInByte10", "Ċ", "Сто", "Ċ\r\nСто\r\n", "Ċ=0|Сто=0"},
    {"LineEndInTheTextIsWrittenAsCrLf", "5\r\n", "1\n2", "5\r\n1\r\n2\r\n", "5=0|1=0|2=0"},
    {"ZeroCharacterEndsTheText", "5\r\n",
        "7\0"
        "8"s,
        "5\r\n7\r\n", "5=0|7=0"},
};

class MarkedAppend : public FilesTest,
                     public testing::WithParamInterface<std::tuple<MarkedAppendCase, const char *>>
{ };

TEST_P(MarkedAppend, WritesInTheFilesEncoding)
{
    const auto &[c, encoding] = GetParam();
    writeFile("rus.dms", markedText(c.before, encoding, "UTF-8"));
    KnownDenominations known;
    reported(AppendDenomination(
        0, QString::fromUtf8(c.added.data(), qsizetype(c.added.size())), &known));
    EXPECT_EQ(readFile("rus.dms"), markedText(c.after, encoding, "UTF-8"));
    EXPECT_EQ(loadedRows(0), c.loaded);
    EXPECT_EQ(joined(m_messages), "");
}

INSTANTIATE_TEST_SUITE_P(DenominationFiles, MarkedAppend,
    testing::Combine(testing::ValuesIn(kMarkedAppendCases), testing::ValuesIn(kMarkedEncodings)),
    [](const auto &info) {
        return std::string(std::get<0>(info.param).name) + "_" + nameOf(std::get<1>(info.param));
    });

class DenominationFiles : public FilesTest
{ };

// A mark read as a character would make the first row no number.
TEST_F(DenominationFiles, MarkedListTotals)
{
    const char *const counts[] = {"2", "3", "1"};
    for (const char *encoding : kMarkedEncodings) {
        SCOPED_TRACE(encoding);
        writeFile("rus.dms", markedText("5000\r\n1000\r\n0,5\r\n", encoding));
        ValueList list;
        ASSERT_EQ(reported(LoadDenominationFile(0, list)), FileResult::Done);
        ASSERT_EQ(list.entryCount(), 3);
        for (int entry = 0; entry < 3; ++entry)
            list.setValueAt(entry, QLatin1String(counts[entry]));
        EXPECT_EQ(calculateTotal(list, QLatin1Char(',')), 13000.5);
    }
}

TEST_F(DenominationFiles, LoadAddsToWhatTheListHolds)
{
    writeFile("ue.dms", "100\r\n50\r\n");
    ValueList list;
    list.append(QStringLiteral("x"), QStringLiteral("1"));
    list.append(QStringLiteral("100"), QStringLiteral("7"));
    EXPECT_EQ(reported(LoadDenominationFile(1, list)), FileResult::Done);
    EXPECT_EQ(rows(list), "x=1|100=0|50=0");
}

// ---- Loading what is not a readable file: the message, and the list as the caller left it.

struct RefusedLoadCase
{
    const char *name;
    Thing thing;
    FileResult result;
};

const RefusedLoadCase kRefusedLoadCases[] = {
    {"MissingFile", Thing::Nothing, FileResult::Missing},
    {"DirectoryOfThatName", Thing::Directory, FileResult::Unreadable},
#ifdef TALLIVO_POSIX_TESTS
    {"DanglingLink", Thing::DanglingLink, FileResult::Missing},
    {"Fifo", Thing::Fifo, FileResult::Unreadable},
    {"LinkToDevZero", Thing::LinkToDevZero, FileResult::Unreadable},
#endif
};

class RefusedLoad : public FilesTest, public testing::WithParamInterface<RefusedLoadCase>
{ };

TEST_P(RefusedLoad, ShowsTheMessageAndLeavesTheList)
{
    const RefusedLoadCase &c = GetParam();
    ASSERT_TRUE(makeThing(c.thing, path("rus.dms")));
    const auto load = [&] {
        ValueList list;
        list.append(QStringLiteral("5"), QStringLiteral("3"));
        const FileResult result = reported(LoadDenominationFile(0, list));
        return std::to_string(int(result)) + ";" + joined(m_messages) + ";" + rows(list);
    };
#ifdef TALLIVO_POSIX_TESTS
    // In a child, so that a FIFO or a device read forever fails the case instead of hanging it.
    const ChildResult child = runInChild(load, 10);
    ASSERT_TRUE(child.ok) << child.text;
    const std::string outcome = child.text;
#else
    const std::string outcome = load();
#endif
    EXPECT_EQ(outcome, std::to_string(int(c.result)) + ";" + kCannotOpen + ";5=3");
}

INSTANTIATE_TEST_SUITE_P(DenominationFiles, RefusedLoad, testing::ValuesIn(kRefusedLoadCases),
    [](const auto &info) { return std::string(info.param.name); });

// ---- Appending: the bytes after one append, and what loading them then shows.

struct AppendCase
{
    const char *name;
    std::optional<std::string> before; // no value: the file is missing
    std::string text; // UTF-8
    std::string after;
    std::string loaded;
};

const AppendCase kAppendCases[] = {
    {"MissingFileIsCreated", std::nullopt, "100", "100\r\n", "100=0"},
    {"AddsALineAtTheEnd", "50\r\n"s, "100", "50\r\n100\r\n", "50=0|100=0"},
    {"EndsAnUnendedLastLineFirst", "50"s, "100", "50\r\n100\r\n", "50=0|100=0"},
    {"EmptyFileGetsNoLineEndFirst", ""s, "7", "7\r\n", "7=0"},
    {"EmptyTextAddsAnEmptyLine", "50\r\n"s, "", "50\r\n\r\n", "50=0|=0"},
    // The last byte is not LF, so a line end comes first; nothing after the Ctrl-Z loads.
    {"AfterCtrlZ", "50\r\n\x1A"s, "7", "50\r\n\x1A\r\n7\r\n", "50=0"},
    {"LastByteCr", "50\r"s, "7", "50\r\r\n7\r\n", "50=0|7=0"},
    // Loaded in pieces of 79, 79, 79 and 63 bytes, the equal ones merged.
    {"LongTextIsWrittenWhole", ""s, repeat('9', 300), repeat('9', 300) + "\r\n",
        repeat('9', 79) + "=0|" + repeat('9', 63) + "=0"},
    // Windows-1251: С=D1 т=F2 о=EE; € is 88; 中 is not in the code page.
    {"CyrillicInTheCodePage", ""s, "Сто", "\xD1\xF2\xEE\r\n", "Сто=0"},
    {"UnencodableBecomesQuestionMark", ""s, "5€中", "5\x88?\r\n", "5€?=0"},
    {"LineEndInTheTextIsWrittenAsCrLf", ""s, "1\n2", "1\r\n2\r\n", "1=0|2=0"},
};

class Append : public FilesTest, public testing::WithParamInterface<AppendCase>
{ };

TEST_P(Append, AddsOneLine)
{
    const AppendCase &c = GetParam();
    if (c.before)
        writeFile("rus.dms", *c.before);
    reported(AppendDenomination(0, QString::fromStdString(c.text)));
    EXPECT_EQ(readFile("rus.dms"), c.after);
    EXPECT_EQ(loadedRows(0), c.loaded);
    EXPECT_EQ(joined(m_messages), "");
}

INSTANTIATE_TEST_SUITE_P(DenominationFiles, Append, testing::ValuesIn(kAppendCases),
    [](const auto &info) { return std::string(info.param.name); });

// ---- Saving: the list's denominations replace whatever the file held.

struct SaveCase
{
    const char *name;
    std::vector<std::string> keys; // UTF-8, added in order without merging
    std::string after;
    std::string reloaded;
};

const SaveCase kSaveCases[] = {
    {"NoEntriesWritesAnEmptyFile", {}, "", "="},
    {"EntriesInListOrder", {"100", "50", "100"}, "100\r\n50\r\n100\r\n", "100=0|50=0"},
    {"EmptyDenominationIsNotWritten", {"", "5", ""}, "5\r\n", "5=0"},
    {"SpacesAreKept", {" 5 "}, " 5 \r\n", " 5 =0"},
    {"LongTextIsWrittenWhole", {repeat('7', 100)}, repeat('7', 100) + "\r\n",
        repeat('7', 79) + "=0|" + repeat('7', 21) + "=0"},
    // Windows-1251: С=D1 т=F2 о=EE, ё=B8 Ё=A8 №=B9.
    {"CyrillicInTheCodePage", {"Сто", "ёЁ№"}, "\xD1\xF2\xEE\r\n\xB8\xA8\xB9\r\n", "Сто=0|ёЁ№=0"},
    // The list holds it as the denomination 100 with the count 5=0.
    {"EqualsEntryWritesTheDenominationOnly", {"100=5"}, "100\r\n", "100=0"},
};

class Save : public FilesTest, public testing::WithParamInterface<SaveCase>
{ };

TEST_P(Save, ReplacesTheFileWithTheDenominations)
{
    const SaveCase &c = GetParam();
    writeFile("ue.dms", oldContent());
    ValueList list;
    fillKeys(list, c.keys);
    reported(SaveDenominationFile(1, list));
    EXPECT_EQ(readFile("ue.dms"), c.after);
    EXPECT_EQ(loadedRows(1), c.reloaded);
    EXPECT_EQ(joined(m_messages), "");
}

INSTANTIATE_TEST_SUITE_P(DenominationFiles, Save, testing::ValuesIn(kSaveCases),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(DenominationFiles, CyrillicRoundTripsThroughAppendSaveAndLoad)
{
    // Every letter of the code page, upper and lower case, with Ё/ё and the other extras.
    QString all;
    for (char16_t c = 0x0410; c <= 0x044F; ++c)
        all += QChar(c);
    const QString extras = QStringLiteral("ЁёЂђЃѓЄєЅѕІіЇїЈјЉљЊњЋћЌќЎўЏџҐґ№");
    reported(AppendDenomination(0, all.left(32)));
    // Lower case alone would merge with the upper-case line.
    reported(AppendDenomination(0, all.mid(32) + QLatin1Char('1')));
    reported(AppendDenomination(0, extras));
    ValueList list;
    ASSERT_EQ(reported(LoadDenominationFile(0, list)), FileResult::Done);
    ASSERT_EQ(list.entryCount(), 3);
    EXPECT_EQ(list.at(0).key, all.left(32));
    EXPECT_EQ(list.at(1).key, all.mid(32) + QLatin1Char('1'));
    EXPECT_EQ(list.at(2).key, extras);
    reported(SaveDenominationFile(0, list));
    // One byte a character, each line with its CR LF.
    EXPECT_EQ(readFile("rus.dms").size(), size_t(32 + 2 + 33 + 2 + extras.size() + 2));
    ValueList again;
    ASSERT_EQ(reported(LoadDenominationFile(0, again)), FileResult::Done);
    EXPECT_EQ(rows(again), rows(list));
    EXPECT_EQ(joined(m_messages), "");
}

TEST_F(DenominationFiles, PathIsTheCurrentDirectoryAtEachCall)
{
    EXPECT_EQ(DenominationFilePath(0), QDir::currentPath() + QStringLiteral("/rus.dms"));
    EXPECT_EQ(DenominationFilePath(1), QDir::currentPath() + QStringLiteral("/ue.dms"));
    ASSERT_TRUE(QDir().mkdir(QStringLiteral("sub")));
    ASSERT_TRUE(QDir::setCurrent(path("sub")));
    EXPECT_EQ(DenominationFilePath(1), path("sub/ue.dms"));
    reported(AppendDenomination(1, QStringLiteral("5")));
    EXPECT_EQ(readFile("sub/ue.dms"), "5\r\n");
    EXPECT_FALSE(QFileInfo::exists(path("ue.dms")));
}

// What killed saves left beside the list, by the name a save gives its temporary file, goes with
// the next save once it is no longer new; names of other forms (a user's own among them) and other
// lists' stay.
TEST_F(DenominationFiles, StaleTemporariesGoWithTheNextSave)
{
    writeFile("rus.dms", "100\r\n");
    const char *const kNames[] = {".rus.dms.tallivo-Ab12Cd.tmp", ".rus.dms.tallivo-Young1.tmp",
        ".rus.dms.tallivo-Ab12C.tmp", ".rus.dms.tallivo-Ab12Cd", ".ue.dms.tallivo-Ab12Cd.tmp",
        "rus.dms.tallivo-Ab12Cd.tmp", ".rus.dms.Ab12Cd", ".rus.dms.backup"};
    const QDateTime anHourAgo = QDateTime::currentDateTimeUtc().addSecs(-3600);
    for (const char *name : kNames) {
        writeFile(name, "5\r\n");
        if (std::string(name) == ".rus.dms.tallivo-Young1.tmp")
            continue;
        QFile file(path(name));
        ASSERT_TRUE(file.open(QIODevice::ReadWrite)) << name;
        ASSERT_TRUE(file.setFileTime(anHourAgo, QFileDevice::FileModificationTime)) << name;
    }
    ValueList list;
    fillKeys(list, {"7"});
    reported(SaveDenominationFile(0, list));
    EXPECT_EQ(readFile("rus.dms"), "7\r\n");
    EXPECT_EQ(joined(m_messages), "");
    EXPECT_EQ(entryNames(),
        QStringLiteral(".rus.dms.Ab12Cd,.rus.dms.backup,.rus.dms.tallivo-Ab12C.tmp,"
                       ".rus.dms.tallivo-Ab12Cd,.rus.dms.tallivo-Young1.tmp,"
                       ".ue.dms.tallivo-Ab12Cd.tmp,rus.dms,rus.dms.tallivo-Ab12Cd.tmp"));
}

TEST_F(DenominationFiles, OtherIndexesTouchNothing)
{
    for (int index : {-1, 2, 1000}) {
        EXPECT_EQ(DenominationFilePath(index), QString()) << index;
        ValueList list;
        list.append(QStringLiteral("5"), QStringLiteral("3"));
        EXPECT_EQ(reported(LoadDenominationFile(index, list)), FileResult::NoCurrency) << index;
        reported(AppendDenomination(index, QStringLiteral("7")));
        reported(SaveDenominationFile(index, list));
        EXPECT_EQ(rows(list), "5=3") << index;
    }
    EXPECT_EQ(entryNames(m_dir.path()), QString());
    EXPECT_EQ(joined(m_messages), "");
}

#ifdef TALLIVO_POSIX_TESTS
TEST_F(DenominationFiles, SaveThroughALinkReplacesItsTargetAndKeepsTheLink)
{
    ASSERT_TRUE(QDir().mkdir(QStringLiteral("real")));
    writeFile("real/rus.dms", "old\r\n");
    ASSERT_TRUE(QFile::link(QStringLiteral("real/rus.dms"), path("rus.dms")));
    ValueList list;
    fillKeys(list, {"100", "50"});
    reported(SaveDenominationFile(0, list));
    reported(AppendDenomination(0, QStringLiteral("10")));
    EXPECT_TRUE(QFileInfo(path("rus.dms")).isSymLink());
    EXPECT_EQ(readFile("real/rus.dms"), "100\r\n50\r\n10\r\n");
    EXPECT_EQ(loadedRows(0), "100=0|50=0|10=0");
    // Nothing but the link and the target: no temporary file was left beside either.
    EXPECT_EQ(entryNames(m_dir.path()), QStringLiteral("real,rus.dms"));
    EXPECT_EQ(entryNames(path("real")), QStringLiteral("rus.dms"));
    EXPECT_EQ(joined(m_messages), "");
}

// A dangling chain: the save creates the file at its end, relative links resolved from the
// folder of each link, and every link stays a link.
TEST_F(DenominationFiles, SaveThroughADanglingChainOfTwoLinksCreatesItsEnd)
{
    ASSERT_TRUE(QDir().mkdir(QStringLiteral("real")));
    ASSERT_TRUE(QDir().mkdir(QStringLiteral("links")));
    ASSERT_EQ(::symlink("links/middle", "rus.dms"), 0);
    ASSERT_EQ(::symlink("../real/end.dms", "links/middle"), 0);
    const auto isLink = [](const char *name) {
        struct stat st;
        return ::lstat(name, &st) == 0 && S_ISLNK(st.st_mode);
    };
    ValueList list;
    fillKeys(list, {"100", "50"});
    reported(SaveDenominationFile(0, list));
    EXPECT_EQ(readFile("real/end.dms"), "100\r\n50\r\n");
    // And again, now that the chain ends in a file; then an addition through it.
    fillKeys(list, {"5"});
    reported(SaveDenominationFile(0, list));
    reported(AppendDenomination(0, QStringLiteral("1")));
    EXPECT_EQ(readFile("real/end.dms"), "100\r\n50\r\n5\r\n1\r\n");
    EXPECT_TRUE(isLink("rus.dms"));
    EXPECT_TRUE(isLink("links/middle"));
    EXPECT_EQ(entryNames(m_dir.path()), QStringLiteral("links,real,rus.dms"));
    EXPECT_EQ(entryNames(path("links")), QStringLiteral("middle"));
    EXPECT_EQ(entryNames(path("real")), QStringLiteral("end.dms"));
    EXPECT_EQ(loadedRows(0), "100=0|50=0|5=0|1=0");
    EXPECT_EQ(joined(m_messages), "");
}

// A folder whose name is not UTF-8 (here KOI8-R): its path cannot be told as text without loss,
// and the files are found all the same.
TEST_F(DenominationFiles, FolderNamedInAnotherEncodingHoldsTheFiles)
{
    const char kFolder[] = "\xf0\xd2\xcf\xc2\xc1"; // «Проба»
    ASSERT_EQ(::mkdir(kFolder, 0755), 0);
    ASSERT_EQ(::chdir(kFolder), 0);
    {
        std::ofstream out("rus.dms", std::ios::binary);
        out << "100\r\n50\r\n";
    }
    ValueList list;
    EXPECT_EQ(reported(LoadDenominationFile(0, list)), FileResult::Done);
    EXPECT_EQ(rows(list), "100=0|50=0");
    const auto bytesOf = [](const char *name) {
        std::ifstream in(name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    reported(AppendDenomination(0, QStringLiteral("10")));
    EXPECT_EQ(bytesOf("rus.dms"), "100\r\n50\r\n10\r\n");
    fillKeys(list, {"5"});
    reported(SaveDenominationFile(0, list));
    reported(SaveDenominationFile(1, list));
    EXPECT_EQ(bytesOf("rus.dms"), "100\r\n50\r\n5\r\n");
    EXPECT_EQ(bytesOf("ue.dms"), "100\r\n50\r\n5\r\n");
    EXPECT_EQ(entryNames(), QStringLiteral("rus.dms,ue.dms"));
    EXPECT_EQ(joined(m_messages), "");
    // The folder's name is shown as well as it can be: its bytes, no longer the same text.
    EXPECT_TRUE(DenominationFilePath(0).endsWith(QStringLiteral("/rus.dms")));
    // The temporary directory's removal goes by text, which cannot name this folder.
    ::unlink("rus.dms");
    ::unlink("ue.dms");
    ASSERT_EQ(::chdir(".."), 0);
    EXPECT_EQ(::rmdir(kFolder), 0);
}

TEST_F(DenominationFiles, SavedFileIsOrdinaryAndKeepsItsMode)
{
    ValueList list;
    fillKeys(list, {"100"});
    const mode_t mask = ::umask(022);
    reported(SaveDenominationFile(0, list));
    reported(AppendDenomination(1, QStringLiteral("5")));
    ::umask(mask);
    struct stat created;
    ASSERT_EQ(::stat(QFile::encodeName(path("rus.dms")).constData(), &created), 0);
    EXPECT_TRUE(S_ISREG(created.st_mode));
    EXPECT_EQ(created.st_mode & 07777, mode_t(0644)); // 0666 under the umask 022
    struct stat appended;
    ASSERT_EQ(::stat(QFile::encodeName(path("ue.dms")).constData(), &appended), 0);
    EXPECT_EQ(appended.st_mode & 07777, mode_t(0644));

    ASSERT_EQ(::chmod(QFile::encodeName(path("rus.dms")).constData(), 0604), 0);
    reported(SaveDenominationFile(0, list));
    struct stat replaced;
    ASSERT_EQ(::stat(QFile::encodeName(path("rus.dms")).constData(), &replaced), 0);
    EXPECT_EQ(replaced.st_mode & 07777, mode_t(0604));
    EXPECT_EQ(joined(m_messages), "");
}

// In a child: a tmpfs of its own as the root directory, with /proc, so that a case about the
// root never touches the real one.
void enterPrivateRoot(const QString &root)
{
    mountPrivateTmpfs(root, "1m");
    // Replacing a file goes through /proc/self/fd, as on any running system.
    const QByteArray proc = QFile::encodeName(root + QStringLiteral("/proc"));
    if (::mkdir(proc.constData(), 0555) != 0
        || ::mount("/proc", proc.constData(), nullptr, MS_BIND | MS_REC, nullptr) != 0)
        throw ChildSetupError("cannot show /proc in the new root");
    if (::chroot(QFile::encodeName(root).constData()) != 0 || ::chdir("/") != 0)
        throw ChildSetupError("cannot make the tmpfs the root directory");
}

TEST_F(DenominationFiles, RootDirectoryHoldsTheFiles)
{
    ASSERT_TRUE(QDir().mkdir(QStringLiteral("root")));
    const QString root = path("root");
    const ChildResult child = runInChild([&] {
        enterPrivateRoot(root);
        const QString filePath = DenominationFilePath(0);
        reported(AppendDenomination(0, QStringLiteral("100")));
        ValueList list;
        reported(LoadDenominationFile(0, list));
        list.append(QStringLiteral("5"), QStringLiteral("0"));
        reported(SaveDenominationFile(0, list));
        QFile file(QStringLiteral("/rus.dms"));
        if (!file.open(QIODevice::ReadOnly))
            throw ChildSetupError("no /rus.dms");
        return filePath.toStdString() + ";" + rows(list) + ";" + file.readAll().toStdString() + ";"
            + joined(m_messages);
    });
    ASSERT_TRUE(child.ok) << child.text;
    // Either spelling names the file in the root.
    const std::string rest = ";100=0|5=0;100\r\n5\r\n;";
    EXPECT_TRUE(child.text == "//rus.dms" + rest || child.text == "/rus.dms" + rest) << child.text;
}

TEST_F(DenominationFiles, RemovedCurrentDirectoryNamesNoFile)
{
    ASSERT_TRUE(QDir().mkdir(QStringLiteral("root")));
    const QString root = path("root");
    const ChildResult child = runInChild([&] {
        enterPrivateRoot(root);
        if (::mkdir("/gone", 0755) != 0 || ::chdir("/gone") != 0 || ::rmdir("/gone") != 0)
            throw ChildSetupError("cannot remove the current directory");
        ValueList list;
        list.append(QStringLiteral("5"), QStringLiteral("3"));
        const FileResult result = reported(LoadDenominationFile(0, list));
        reported(AppendDenomination(0, QStringLiteral("7")));
        reported(SaveDenominationFile(1, list));
        return std::to_string(int(result)) + ";" + joined(m_messages) + ";" + rows(list) + ";"
            + entryNames(QStringLiteral("/")).toStdString();
    });
    ASSERT_TRUE(child.ok) << child.text;
    // Nothing was read from or written to the root instead.
    EXPECT_EQ(child.text,
        std::to_string(int(FileResult::Missing)) + ";" + kCannotOpen + "|" + kCannotOpen + "|"
            + kCannotCreate + ";5=3;proc");
}
#endif
} // namespace
