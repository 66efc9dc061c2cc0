#include "cp1251.h"
#include "denomination_files.h"
#include "files_test_support.h"
#include "value_list.h"

#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <random>
#include <string>

#ifdef TALLIVO_POSIX_TESTS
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
            const LoadResult result = LoadDenominationFile(0, list);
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
    EXPECT_EQ(child.text, std::to_string(int(LoadResult::Loaded)) + ";100=0|=0;bounded");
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
        if (c == '\n' || piece.size() == 79)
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
            list.insertRow(QStringLiteral("5"), QStringLiteral("0"));
            if (c.op == Op::Append)
                AppendDenomination(1, QStringLiteral("5"));
            else
                SaveDenominationFile(1, list);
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
} // namespace
