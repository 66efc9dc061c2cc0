#include "cp1251.h"
#include "denomination_files.h"
#include "files_test_support.h"
#include "list_format.h"
#include "value_list.h"

#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <optional>
#include <random>
#include <string>

#ifdef TALLIVO_POSIX_TESTS
#include "file_steps.h"

#include <fstream>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

// Whatever the denomination file is or holds, loading ends in bounded time and memory, and what
// is not a regular file is refused rather than read or written.

namespace {
class HostileFiles : public FilesTest
{ };

#ifdef TALLIVO_POSIX_TESTS
long peakKiB()
{
    rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

TEST_F(HostileFiles, GibibyteWithoutLineEndLoadsInBoundedMemory)
{
    constexpr off_t kSize = off_t(1) << 30;
    // "100", then zero bytes to the end, without any LF: sparse, so it takes no room on disk.
    writeFile("rus.dms", "100");
    ASSERT_EQ(::truncate(QFile::encodeName(path("rus.dms")).constData(), kSize), 0);
    ASSERT_EQ(QFileInfo(path("rus.dms")).size(), qint64(kSize));

    const ChildResult child = runInChild(
        [&] {
            const long before = peakKiB();
            ValueList list;
            const FileResult result = reported(LoadDenominationFile(0, list));
            const long grown = peakKiB() - before;
            std::printf("loading 1 GiB without a line end: peak RSS %ld KiB, %ld KiB above the "
                        "start\n",
                peakKiB(), grown);
            return std::to_string(int(result)) + ";" + rows(list) + ";"
                + (grown < 64 * 1024 ? "bounded" : std::to_string(grown) + " KiB more");
        },
        120);
    ::unlink(QFile::encodeName(path("rus.dms")).constData());
    ASSERT_TRUE(child.ok) << child.text;
    // The first piece is "100" and 76 zero bytes; every later one, the last included, is only
    // zero bytes: the empty denomination, merged into one entry.
    EXPECT_EQ(child.text, std::to_string(int(FileResult::Done)) + ";100=0|=0;bounded");
}
#endif

// The reading rules, byte by byte, with none of the loader's buffering: CR dropped, the data
// ended at the first Ctrl-Z, pieces up to LF or 79 bytes, the LF removed, the text cut at zero.
std::string referenceRows(const std::string &bytes)
{
    ValueList list;
    std::string piece;
    const auto flush = [&] {
        if (!piece.empty() && piece.back() == '\n')
            piece.pop_back();
        const std::string text = piece.substr(0, piece.find('\0'));
        list.setValueOf(fromAnsi(text.data(), qsizetype(text.size())), QStringLiteral("0"));
        piece.clear();
    };
    for (char c : bytes) {
        if (c == 26)
            break;
        if (c == '\r')
            continue;
        piece += c;
        if (c == '\n' || piece.size() == size_t(kPieceBytes))
            flush();
    }
    if (!piece.empty())
        flush();
    return rows(list);
}

struct RandomCase
{
    const char *name;
    int lineEndPercent;
    int zeroPercent;
    bool ctrlZAnywhere; // otherwise one Ctrl-Z, three quarters in
};

const RandomCase kRandomCases[] = {
    {"UniformBytes", 0, 0, true},
    {"LinesWithZerosAndCr", 8, 4, false},
    {"LongRunsWithoutLineEnd", 0, 1, false},
};

class RandomContent : public FilesTest, public testing::WithParamInterface<RandomCase>
{ };

TEST_P(RandomContent, LoadsAsTheReadingRulesSay)
{
    const RandomCase &c = GetParam();
    // More than one read block of the loader, so that pieces cross block boundaries.
    constexpr size_t kSize = 1 << 20;
    std::mt19937 random(20240611u);
    std::uniform_int_distribution<int> byte(0, 255);
    std::uniform_int_distribution<int> percent(0, 99);
    std::string bytes;
    bytes.reserve(kSize);
    while (bytes.size() < kSize) {
        const int p = percent(random);
        char b = char(byte(random));
        if (p < c.lineEndPercent)
            b = p % 2 ? '\n' : '\r';
        else if (p < c.lineEndPercent + c.zeroPercent)
            b = 0;
        else if (b == 26 && !c.ctrlZAnywhere)
            b = 'z';
        else if (b == '\n' && c.lineEndPercent == 0)
            b = 'n';
        bytes += b;
    }
    if (!c.ctrlZAnywhere)
        bytes[kSize * 3 / 4] = 26;
    writeFile("rus.dms", bytes);

    EXPECT_EQ(loadedRows(0), referenceRows(bytes));
    EXPECT_EQ(joined(m_messages), "");
}

INSTANTIATE_TEST_SUITE_P(HostileFiles, RandomContent, testing::ValuesIn(kRandomCases),
    [](const auto &info) { return std::string(info.param.name); });

#ifdef TALLIVO_POSIX_TESTS
// ---- Writing to what is not a regular file.

enum class Op { Append, Save };

struct TargetCase
{
    const char *name;
    Thing thing;
    Op op;
    const char *message;
};

const TargetCase kTargetCases[] = {
    {"AppendToFifo", Thing::Fifo, Op::Append, kCannotOpen},
    {"SaveOverFifo", Thing::Fifo, Op::Save, kCannotCreate},
    {"AppendToDirectory", Thing::Directory, Op::Append, kCannotOpen},
    {"SaveOverDirectory", Thing::Directory, Op::Save, kCannotCreate},
    {"AppendToLinkToDevZero", Thing::LinkToDevZero, Op::Append, kCannotOpen},
};

class NotAFile : public FilesTest, public testing::WithParamInterface<TargetCase>
{ };

TEST_P(NotAFile, IsRefusedAndLeftAsItWas)
{
    const TargetCase &c = GetParam();
    const QByteArray target = QFile::encodeName(path("ue.dms"));
    ASSERT_TRUE(makeThing(c.thing, path("ue.dms")));
    const ChildResult child = runInChild(
        [&] {
            ValueList list;
            list.append(QStringLiteral("5"), QStringLiteral("0"));
            if (c.op == Op::Append)
                reported(AppendDenomination(1, QStringLiteral("5")));
            else
                reported(SaveDenominationFile(1, list));
            return joined(m_messages);
        },
        10);
    ASSERT_TRUE(child.ok) << child.text;
    EXPECT_EQ(child.text, c.message);
    struct stat st;
    ASSERT_EQ(::lstat(target.constData(), &st), 0);
    switch (c.thing) {
    case Thing::Fifo:
        EXPECT_TRUE(S_ISFIFO(st.st_mode));
        break;
    case Thing::Directory:
        EXPECT_TRUE(S_ISDIR(st.st_mode));
        break;
    case Thing::LinkToDevZero:
        EXPECT_TRUE(S_ISLNK(st.st_mode));
        EXPECT_EQ(QFileInfo(path("ue.dms")).symLinkTarget(), QStringLiteral("/dev/zero"));
        break;
    default:
        ADD_FAILURE() << "no such case";
    }
}

INSTANTIATE_TEST_SUITE_P(HostileFiles, NotAFile, testing::ValuesIn(kTargetCases),
    [](const auto &info) { return std::string(info.param.name); });
#endif

#ifdef TALLIVO_POSIX_TESTS
// ---- What another account puts under the name of a save's copy, in a folder that everyone may
// write (sticky, as /tmp): never taken for an interrupted save, and no hindrance to the next one.

enum class Plant {
    TheirCopy, // a whole copy, made by their own torn save of the very list
    TheirCopyOfAnUnreadableList, // the same, without the old content's digest
    TheirSparseCopy, // that copy grown to gigabytes without taking room
    OwnSparseCopy, // this user's own copy grown so: its size is not what its trailer says
    LinkToOwnCopy, // a link to a whole copy of this user's elsewhere
    Directory,
    Fifo,
};

struct PlantCase
{
    const char *name;
    Plant plant;
    bool oursAndRemoved; // the entry is this user's and goes at the load
};

const PlantCase kPlantCases[] = {
    {"TheirCopy", Plant::TheirCopy, false},
    {"TheirCopyOfAnUnreadableList", Plant::TheirCopyOfAnUnreadableList, false},
    {"TheirSparseCopy", Plant::TheirSparseCopy, false},
    {"OwnSparseCopy", Plant::OwnSparseCopy, true},
    {"LinkToOwnCopy", Plant::LinkToOwnCopy, false},
    {"Directory", Plant::Directory, false},
    {"Fifo", Plant::Fifo, false},
};

class PlantedCopy : public FilesTest, public testing::WithParamInterface<PlantCase>
{
protected:
    // The bytes this process has read so far, whatever from.
    static long long bytesRead()
    {
        std::ifstream io("/proc/self/io");
        std::string word;
        long long value = -1;
        while (io >> word >> value) {
            if (word == "rchar:")
                return value;
        }
        throw ChildSetupError("no rchar in /proc/self/io");
    }

    struct Entry
    {
        dev_t device;
        ino_t inode;
        mode_t mode;
        uid_t owner;
        off_t size;
        bool operator==(const Entry &o) const
        {
            return device == o.device && inode == o.inode && mode == o.mode && owner == o.owner
                && size == o.size;
        }
    };
    std::optional<Entry> entry(const char *name) const
    {
        struct stat st;
        if (::lstat(QFile::encodeName(path(name)).constData(), &st) != 0)
            return std::nullopt;
        return Entry {st.st_dev, st.st_ino, st.st_mode, st.st_uid, st.st_size};
    }
};

TEST_P(PlantedCopy, IsNotTakenAndDoesNotBlockASave)
{
    const PlantCase &c = GetParam();
    ASSERT_EQ(::geteuid(), 0u) << "the case plants files as another account";
    const TestAccount account;
    ASSERT_TRUE(account.isValid());
    openDirectoryToOthers();
    ASSERT_TRUE(QDir().mkdir(QStringLiteral("shared")));
    ASSERT_EQ(::chmod("shared", 01777), 0);
    const std::string old = oldContent();
    ValueList fresh;
    const std::string freshBytes = fillNumbered(fresh, "new ", 30000);

    // Their own list of that name, torn by a save of theirs that a failing write stopped, with
    // its whole copy beside it.
    const bool unreadable = c.plant == Plant::TheirCopyOfAnUnreadableList;
    const ChildResult made = runInChild([&] {
        account.become();
        setStateHome("home", nullptr);
        if (::chdir("shared") != 0)
            throw ChildSetupError(errorText("chdir"));
        const auto writeOld = [&] {
            std::ofstream out("rus.dms", std::ios::binary | std::ios::trunc);
            out << old;
        };
        writeOld();
        if (::chmod("rus.dms", unreadable ? 0200 : 0600) != 0 || ::link("rus.dms", "other.dms"))
            throw ChildSetupError(errorText("making their list"));
        resetFileSteps();
        reported(SaveDenominationFile(0, fresh));
        const int copyWrites = fileStepCount(FileStep::Write) / 2 + 1;
        writeOld();
        resetFileSteps();
        failFileStep(FileStep::Write, copyWrites + 2);
        reported(SaveDenominationFile(0, fresh));
        resetFileSteps();
        return joined(m_messages) + ";" + (::access(".rus.dms.new", F_OK) == 0 ? "copy" : "none");
    });
    ASSERT_TRUE(made.ok) << made.text;
    ASSERT_EQ(made.text, std::string(kCannotWrite) + ";copy");

    const QByteArray copy = QFile::encodeName(path("shared/.rus.dms.new"));
    const QByteArray aside = QFile::encodeName(path("aside.new"));
    constexpr off_t kSparse = off_t(3) << 30;
    switch (c.plant) {
    case Plant::TheirCopy:
    case Plant::TheirCopyOfAnUnreadableList:
        break;
    case Plant::TheirSparseCopy:
        ASSERT_EQ(::truncate(copy.constData(), kSparse), 0);
        break;
    case Plant::OwnSparseCopy:
        ASSERT_EQ(::chown(copy.constData(), 0, 0), 0);
        ASSERT_EQ(::truncate(copy.constData(), kSparse), 0);
        break;
    case Plant::LinkToOwnCopy:
        ASSERT_EQ(::rename(copy.constData(), aside.constData()), 0);
        ASSERT_EQ(::chown(aside.constData(), 0, 0), 0);
        ASSERT_EQ(::symlink(aside.constData(), copy.constData()), 0);
        break;
    case Plant::Directory:
        ASSERT_EQ(::unlink(copy.constData()), 0);
        ASSERT_EQ(::mkdir(copy.constData(), 0755), 0);
        break;
    case Plant::Fifo:
        ASSERT_EQ(::unlink(copy.constData()), 0);
        ASSERT_EQ(::mkfifo(copy.constData(), 0644), 0);
        break;
    }
    if (c.plant != Plant::OwnSparseCopy)
        account.give(path("shared/.rus.dms.new"));
    // The list is root's now and whole, the old content in the file their copy names.
    const QByteArray list = QFile::encodeName(path("shared/rus.dms"));
    ASSERT_EQ(::chown(list.constData(), 0, 0), 0);
    ASSERT_EQ(::chmod(list.constData(), 0644), 0);
    writeFile("shared/rus.dms", old);
    const std::optional<Entry> planted = entry("shared/.rus.dms.new");
    ASSERT_TRUE(planted);
    const std::string asideBytes = readFile("aside.new");

    // A start.
    const ChildResult loaded = runInChild([&] {
        if (::chdir("shared") != 0)
            throw ChildSetupError(errorText("chdir"));
        const long long before = bytesRead();
        ValueList shown;
        const FileResult result = reported(LoadDenominationFile(0, shown));
        const long long read = bytesRead() - before;
        return std::string(result == FileResult::Done ? "loaded" : "not loaded") + ";"
            + joined(m_messages) + ";" + std::to_string(shown.entryCount()) + " rows;"
            + (read < (1 << 20) ? "bounded" : std::to_string(read) + " bytes read");
    });
    ASSERT_TRUE(loaded.ok) << loaded.text;
    EXPECT_EQ(loaded.text, "loaded;;100 rows;bounded");
    EXPECT_EQ(readFile("shared/rus.dms"), old);
    if (c.oursAndRemoved)
        EXPECT_FALSE(entry("shared/.rus.dms.new"));
    else
        EXPECT_EQ(entry("shared/.rus.dms.new"), planted);
    EXPECT_EQ(readFile("aside.new"), asideBytes);

    // A save, in place for the list's second name.
    const ChildResult saved = runInChild([&] {
        if (::chdir("shared") != 0)
            throw ChildSetupError(errorText("chdir"));
        reported(SaveDenominationFile(0, fresh));
        return joined(m_messages);
    });
    ASSERT_TRUE(saved.ok) << saved.text;
    EXPECT_EQ(saved.text, "");
    EXPECT_EQ(readFile("shared/rus.dms"), freshBytes);
    EXPECT_EQ(readFile("shared/other.dms"), freshBytes);
    EXPECT_EQ(readFile("aside.new"), asideBytes);
    if (c.oursAndRemoved) {
        EXPECT_EQ(entryNames(path("shared")), QStringLiteral("other.dms,rus.dms"));
        EXPECT_FALSE(QFileInfo::exists(stateFolder()));
    } else {
        EXPECT_EQ(entry("shared/.rus.dms.new"), planted);
        // Qt lists a FIFO among no entries.
        EXPECT_EQ(entryNames(path("shared")),
            QStringLiteral("%1other.dms,rus.dms")
                .arg(c.plant == Plant::Fifo ? "" : ".rus.dms.new,"));
        // The copy went to the state folder, made for it, and is gone again.
        EXPECT_TRUE(QFileInfo(stateFolder()).isDir());
        EXPECT_EQ(entryNames(stateFolder()), QString());
    }
}

INSTANTIATE_TEST_SUITE_P(HostileFiles, PlantedCopy, testing::ValuesIn(kPlantCases),
    [](const auto &info) { return std::string(info.param.name); });
#endif
} // namespace
