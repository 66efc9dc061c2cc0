#include "denomination_files.h"
#include "file_steps.h"
#include "files_test_support.h"
#include "text_file.h"
#include "value_list.h"

#include <QDir>

#include <cstdio>
#include <string>

#ifdef TALLIVO_POSIX_TESTS
#include <csignal>
#include <random>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

// A write, flush, close or rename that fails, and a process killed in the middle of a save: the
// file is always its old content or its new content, whole.

namespace {
const char *stepName(FileStep step)
{
    switch (step) {
    case FileStep::Write:
        return "write";
    case FileStep::Flush:
        return "flush";
    case FileStep::Close:
        return "close";
    case FileStep::Rename:
        return "rename";
    case FileStep::SyncDirectory:
        return "directory sync";
    case FileStep::Truncate:
        return "truncate";
    case FileStep::RemoveCopy:
        return "copy removal";
    }
    return "?";
}

enum class Op { Save, Append };

class InjectedFault : public FilesTest, public testing::WithParamInterface<Op>
{
protected:
    void TearDown() override
    {
        resetFileSteps();
        FilesTest::TearDown();
    }
};

TEST_P(InjectedFault, EveryFailingStepLeavesAWholeFileAndIsReported)
{
    const Op op = GetParam();
    const std::string old = oldContent();
    ValueList list;
    // Several blocks for a save; an addition is written at once.
    std::string fresh = fillNumbered(list, "new ", 30000);
    const QString text = QString(200 * 1024, QLatin1Char('8'));
    if (op == Op::Append)
        fresh = old + text.toStdString() + "\r\n";
    const auto run = [&] {
        if (op == Op::Save)
            SaveDenominationFile(0, list);
        else
            AppendDenomination(0, text);
    };

    writeFile("rus.dms", old);
    resetFileSteps();
    run();
    ASSERT_EQ(fileState(readFile("rus.dms"), old, fresh), "new");
    ASSERT_EQ(joined(m_messages), "");
    int counts[4];
    for (FileStep step : {FileStep::Write, FileStep::Flush, FileStep::Close, FileStep::Rename})
        counts[int(step)] = fileStepCount(step);
    ASSERT_GE(counts[int(FileStep::Write)], op == Op::Save ? 3 : 1);
    ASSERT_EQ(counts[int(FileStep::Flush)], 1);
    ASSERT_EQ(counts[int(FileStep::Close)], 1);
    ASSERT_EQ(counts[int(FileStep::Rename)], op == Op::Save ? 1 : 0);

    int injected = 0;
    for (FileStep step : {FileStep::Write, FileStep::Flush, FileStep::Close, FileStep::Rename}) {
        for (int n = 1; n <= counts[int(step)]; ++n) {
            SCOPED_TRACE(std::string(stepName(step)) + " #" + std::to_string(n));
            writeFile("rus.dms", old);
            m_messages.clear();
            resetFileSteps();
            failFileStep(step, n);
            run();
            ++injected;
            // A replaced file is old until the rename; an addition is cut back unless all of it
            // was written before the close failed.
            const bool written = op == Op::Append && step == FileStep::Close;
            EXPECT_EQ(fileState(readFile("rus.dms"), old, fresh), written ? "new" : "old");
            EXPECT_EQ(joined(m_messages), kCannotWrite);
            EXPECT_EQ(entryNames(), QStringLiteral("rus.dms"));

            // And the program goes on: the same operation now succeeds.
            writeFile("rus.dms", old);
            m_messages.clear();
            resetFileSteps();
            run();
            EXPECT_EQ(fileState(readFile("rus.dms"), old, fresh), "new");
            EXPECT_EQ(joined(m_messages), "");
        }
    }
    std::printf("%s: %d faults injected, each left a whole file\n",
        op == Op::Save ? "save" : "append", injected);
}

INSTANTIATE_TEST_SUITE_P(FileReliability, InjectedFault, testing::Values(Op::Save, Op::Append),
    [](const auto &info) { return std::string(info.param == Op::Save ? "Save" : "Append"); });

#ifdef TALLIVO_POSIX_TESTS
// The saving child tells each step it takes (each block written, the sync, the close, the
// rename, the directory's sync) and waits for a go before it takes it; the parent picks one of
// them and kills the child right after its go. So the kills spread over every stage of a save
// however fast the machine is, each landing somewhere between one step and the next.
int g_progress = -1;
int g_go = -1;

void tellAndWait(FileStep step)
{
    const char told = char('0' + int(step));
    char go = 0;
    if (::write(g_progress, &told, 1) != 1 || ::read(g_go, &go, 1) != 1)
        ::_exit(4);
}

class KilledSave : public FilesTest
{
protected:
    void TearDown() override
    {
        resetFileSteps();
        FilesTest::TearDown();
    }
};

TEST_F(KilledSave, LeavesTheOldOrTheNewFileWhole)
{
    constexpr int kRows = 100000;
    constexpr int kKills = 200;
    ValueList first;
    ValueList second;
    const std::string firstBytes = fillNumbered(first, "", kRows);
    const std::string secondBytes = fillNumbered(second, "1,", kRows);

    // The steps of one save, counted here; the child saves the second list, then the first.
    writeFile("rus.dms", firstBytes);
    resetFileSteps();
    SaveDenominationFile(0, second);
    int stepsPerSave = 0;
    for (FileStep step : {FileStep::Write, FileStep::Flush, FileStep::Close, FileStep::Rename,
             FileStep::SyncDirectory})
        stepsPerSave += fileStepCount(step);
    resetFileSteps();
    ASSERT_EQ(readFile("rus.dms"), secondBytes);
    ASSERT_GE(stepsPerSave, 5);
    ASSERT_EQ(joined(m_messages), "");

    const unsigned seed = std::random_device {}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    // 0: before the first step; n: right after the go for the n-th step of the two saves.
    std::uniform_int_distribution<int> moment(0, 2 * stepsPerSave);
    int firstSeen = 0;
    int secondSeen = 0;
    for (int kill = 0; kill < kKills; ++kill) {
        // The old content before each kill, so that what the file holds shows where it landed.
        writeFile("rus.dms", firstBytes);
        int progress[2];
        int go[2];
        ASSERT_EQ(::pipe2(progress, O_CLOEXEC), 0);
        ASSERT_EQ(::pipe2(go, O_CLOEXEC), 0);
        std::fflush(nullptr);
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::alarm(30);
            g_progress = progress[1];
            g_go = go[0];
            observeFileSteps(tellAndWait);
            for (;;) {
                SaveDenominationFile(0, second);
                SaveDenominationFile(0, first);
            }
        }
        ::close(progress[1]);
        ::close(go[0]);
        const int target = moment(random);
        bool lost = false;
        for (int step = 0; step < target; ++step) {
            char told = 0;
            const char next = 'g';
            if (::read(progress[0], &told, 1) != 1 || ::write(go[1], &next, 1) != 1) {
                lost = true;
                break;
            }
        }
        ::kill(pid, SIGKILL);
        ::close(progress[0]);
        ::close(go[1]);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_FALSE(lost) << "the saving process stopped telling its steps, kill " << kill;
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
            << "the saving process ended by itself, kill " << kill;
        const std::string state = fileState(readFile("rus.dms"), firstBytes, secondBytes);
        ASSERT_NE(state.rfind("a mix", 0), 0u)
            << state << " after kill " << kill << " at step " << target;
        ++(state == "old" ? firstSeen : secondSeen);
    }
    const QStringList left
        = QDir().entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    std::printf("%d kills survived (%d steps a save): %d times the first list, %d times the "
                "second; %lld file(s) left in the directory\n",
        kKills, stepsPerSave, firstSeen, secondSeen, static_cast<long long>(left.size()));
    // Both outcomes, or the kills never landed on both sides of a rename.
    EXPECT_GT(firstSeen, 0);
    EXPECT_GT(secondSeen, 0);
}
#endif
} // namespace
