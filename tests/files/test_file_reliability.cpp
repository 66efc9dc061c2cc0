#include "denomination_files.h"
#include "file_steps.h"
#include "files_test_support.h"

#include "value_list.h"

#include <QDir>

#include <cstdio>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#ifdef TALLIVO_POSIX_TESTS
#include <chrono>
#include <csignal>
#include <ctime>
#include <random>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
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
{ };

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
            reported(SaveDenominationFile(0, list));
        else
            reported(AppendDenomination(0, text));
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
// A list with a second name is written in place. Each step of that failing in turn leaves the
// list old, new, or torn with the new content complete beside it; the next load makes it whole
// again, says so when it was torn, and leaves nothing else in the directory.
using InPlaceFault = FilesTest;

TEST_F(InPlaceFault, EveryFailingStepIsPutRightByTheNextLoad)
{
    const std::string old = oldContent();
    ValueList list;
    const std::string fresh = fillNumbered(list, "new ", 30000);
    const auto prepare = [&] {
        writeFile("rus.dms", old);
        ::unlink("other.dms");
        ASSERT_EQ(::link("rus.dms", "other.dms"), 0);
    };
    prepare();
    resetFileSteps();
    reported(SaveDenominationFile(0, list));
    ASSERT_EQ(fileState(readFile("other.dms"), old, fresh), "new");
    ASSERT_EQ(joined(m_messages), "");
    const FileStep kSteps[] = {FileStep::Write, FileStep::Flush, FileStep::SyncDirectory,
        FileStep::Truncate, FileStep::Close, FileStep::RemoveCopy};
    std::vector<int> counts;
    for (FileStep step : kSteps)
        counts.push_back(fileStepCount(step));
    // The copy's blocks and trailer, then the list's blocks; both synced.
    ASSERT_GE(counts[0], 2 * 4 + 1);
    ASSERT_EQ(counts[1], 2);
    ASSERT_EQ(counts[2], 1);
    ASSERT_EQ(counts[3], 1);
    ASSERT_EQ(counts[4], 1);
    ASSERT_EQ(counts[5], 1);
    ASSERT_EQ(fileStepCount(FileStep::Rename), 0);

    int torn = 0;
    for (size_t s = 0; s < std::size(kSteps); ++s) {
        for (int n = 1; n <= counts[s]; ++n) {
            SCOPED_TRACE(std::string(stepName(kSteps[s])) + " #" + std::to_string(n));
            prepare();
            m_messages.clear();
            resetFileSteps();
            failFileStep(kSteps[s], n);
            reported(SaveDenominationFile(0, list));
            resetFileSteps();
            const std::string saved = fileState(readFile("rus.dms"), old, fresh);
            // Only the copy's removal may fail unseen: the list is whole by then.
            EXPECT_EQ(joined(m_messages), kSteps[s] == FileStep::RemoveCopy ? "" : kCannotWrite);
            m_messages.clear();
            ValueList loaded;
            EXPECT_EQ(reported(LoadDenominationFile(0, loaded)), FileResult::Done);
            const std::string repaired = fileState(readFile("rus.dms"), old, fresh);
            if (saved.rfind("a mix", 0) == 0) {
                ++torn;
                EXPECT_EQ(repaired, "new") << "torn as " << saved;
                EXPECT_EQ(joined(m_messages), kRepaired);
            } else {
                EXPECT_EQ(repaired, saved);
                EXPECT_EQ(joined(m_messages), "");
            }
            EXPECT_EQ(readFile("other.dms"), readFile("rus.dms"));
            EXPECT_EQ(entryNames(), QStringLiteral("other.dms,rus.dms"));
            // Once: the next load finds nothing to put right.
            m_messages.clear();
            ValueList again;
            reported(LoadDenominationFile(0, again));
            EXPECT_EQ(joined(m_messages), "");
        }
    }
    std::printf("in-place save: %d of its failing steps tore the list, each put right\n", torn);
    // The writes of the list itself tear it; the others leave it whole.
    EXPECT_GT(torn, 0);
}
#endif

#ifdef TALLIVO_POSIX_TESTS
// A torn list and its copy, and then something else happens before the next load: the copy is
// trusted only while it is whole and the list is one that the save could have left.
enum class BeforeLoad {
    Nothing,
    ListRewritten,
    CopyDamaged,
    ListUnwritable,
    HandFixRenamed, // another file put in place by rename
    ListDatedBack, // its time set to before the save
};

struct TornCase
{
    const char *name;
    BeforeLoad before;
    std::string messages;
    std::string list; // "new", "torn", or the bytes an editor wrote
};

class TornList : public FilesTest, public testing::WithParamInterface<TornCase>
{ };

TEST_P(TornList, IsRepairedOnlyFromAWholeCopyThatFitsIt)
{
    const TornCase &c = GetParam();
    const std::string old = oldContent();
    ValueList list;
    const std::string fresh = fillNumbered(list, "new ", 30000);
    writeFile("rus.dms", old);
    ASSERT_EQ(::link("rus.dms", "other.dms"), 0);
    // The copy's blocks go first, then the list's: its second block fails.
    resetFileSteps();
    reported(SaveDenominationFile(0, list));
    const int copyWrites = fileStepCount(FileStep::Write) / 2 + 1;
    writeFile("rus.dms", old);
    resetFileSteps();
    failFileStep(FileStep::Write, copyWrites + 2);
    reported(SaveDenominationFile(0, list));
    resetFileSteps();
    const std::string torn = readFile("rus.dms");
    ASSERT_EQ(fileState(torn, old, fresh).rfind("a mix", 0), 0u) << fileState(torn, old, fresh);
    ASSERT_EQ(entryNames(), QStringLiteral(".rus.dms.new,other.dms,rus.dms"));
    m_messages.clear();

    std::string expected = c.list == "new" ? fresh : c.list == "torn" ? torn : c.list;
    std::string expectedOther;
    std::string messages;
    switch (c.before) {
    case BeforeLoad::Nothing:
        break;
    case BeforeLoad::ListRewritten:
        writeFile("rus.dms", c.list);
        break;
    case BeforeLoad::CopyDamaged: {
        std::string copy = readFile(".rus.dms.new");
        copy[copy.size() / 2] ^= 1;
        writeFile(".rus.dms.new", copy);
        break;
    }
    case BeforeLoad::ListUnwritable: {
        // The copy is this process's own: the list is kept from it by a read-only mount.
        const ChildResult child = runInChild([&] {
            mountReadOnly(m_dir.path());
            requireRefused(path("rus.dms"), O_WRONLY);
            ValueList loaded;
            const FileResult result = reported(LoadDenominationFile(0, loaded));
            return std::string(result == FileResult::Unreadable ? "unreadable" : "loaded") + ";"
                + joined(m_messages) + ";"
                + (::access(".rus.dms.new", F_OK) == 0 ? "copy kept" : "copy gone");
        });
        ASSERT_TRUE(child.ok) << child.text;
        messages = child.text + "|";
        break;
    }
    case BeforeLoad::HandFixRenamed:
        // Of the torn list's very size, so that only its being another file tells it apart.
        expected = "fix" + torn.substr(3);
        writeFile("fix.dms", expected);
        ASSERT_EQ(::rename("fix.dms", "rus.dms"), 0);
        expectedOther = torn;
        break;
    case BeforeLoad::ListDatedBack: {
        const timespec anHourAgo[2] = {{::time(nullptr) - 3600, 0}, {::time(nullptr) - 3600, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, "rus.dms", anHourAgo, 0), 0);
        break;
    }
    }
    ValueList loaded;
    EXPECT_EQ(reported(LoadDenominationFile(0, loaded)), FileResult::Done);
    EXPECT_EQ(messages + joined(m_messages), c.messages);
    EXPECT_EQ(readFile("rus.dms"), expected);
    EXPECT_EQ(readFile("other.dms"), expectedOther.empty() ? expected : expectedOther);
    EXPECT_EQ(entryNames(), QStringLiteral("other.dms,rus.dms"));
}

const TornCase kTornCases[] = {
    {"IsRepaired", BeforeLoad::Nothing, kRepaired, "new"},
    // Written by someone else since: the copy is of no use any more.
    {"RewrittenSinceIsLeft", BeforeLoad::ListRewritten, "", "7\r\n"},
    {"DamagedCopyIsNotUsed", BeforeLoad::CopyDamaged, "", "torn"},
    // A process that may not write the list says so and keeps the copy for one that may.
    {"UnwritableIsReportedAndRepairedLater", BeforeLoad::ListUnwritable,
        std::string("unreadable;") + kCannotOpen + ";copy kept|" + kRepaired, "new"},
    // Put right by hand: the user's file stays, and the copy of the torn one goes.
    {"HandFixByRenameIsKept", BeforeLoad::HandFixRenamed, "", "fixed"},
    {"ListOlderThanTheSaveIsLeft", BeforeLoad::ListDatedBack, "", "torn"},
};

INSTANTIATE_TEST_SUITE_P(FileReliability, TornList, testing::ValuesIn(kTornCases),
    [](const auto &info) { return std::string(info.param.name); });
#endif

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

// A child that only tells its steps and never waits: a kill then follows one of them by the clock
// and may land inside a write, as a user's kill does.
void tellOnly(FileStep step)
{
    const char told = char('0' + int(step));
    if (::write(g_progress, &told, 1) != 1)
        ::_exit(4);
}

// Whether the saving child waits for a go before each step it tells, or goes straight on.
enum class Pace { WaitForGo, TellOnly };

// Forks a child that saves `second`, then `first`, over and over, telling each step (and, at
// Pace::WaitForGo, waiting for its go); lets `steps` steps through, waits `pause`, kills it and
// reaps it. `lost` tells that the child stopped telling its steps before that; `status` is what
// waitpid gave. The child's alarm ends it should the parent never kill it. `setUp` runs in the
// child first; a child that it fails ends with status 5.
void killSavingChildAfter(int steps, const ValueList &first, const ValueList &second, bool &lost,
    int &status, Pace pace = Pace::WaitForGo, std::chrono::microseconds pause = {},
    unsigned alarmSeconds = 30, const std::function<void()> &setUp = {})
{
    const bool waits = pace == Pace::WaitForGo;
    int progress[2];
    int go[2] = {-1, -1};
    ASSERT_EQ(::pipe2(progress, O_CLOEXEC), 0);
    if (waits) {
        ASSERT_EQ(::pipe2(go, O_CLOEXEC), 0);
    }
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::alarm(alarmSeconds);
        try {
            if (setUp)
                setUp();
        } catch (...) {
            ::_exit(5);
        }
        g_progress = progress[1];
        g_go = go[0];
        observeFileSteps(waits ? tellAndWait : tellOnly);
        for (;;) {
            reported(SaveDenominationFile(0, second));
            reported(SaveDenominationFile(0, first));
        }
    }
    ::close(progress[1]);
    if (waits)
        ::close(go[0]);
    lost = false;
    for (int step = 0; step < steps; ++step) {
        char told = 0;
        const char next = 'g';
        if (::read(progress[0], &told, 1) != 1 || (waits && ::write(go[1], &next, 1) != 1)) {
            lost = true;
            break;
        }
    }
    std::this_thread::sleep_for(pause);
    ::kill(pid, SIGKILL);
    ::close(progress[0]);
    if (waits)
        ::close(go[1]);
    status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
}

// The steps of every kind taken since the last reset.
int allFileSteps()
{
    int steps = 0;
    for (int step = 0; step < kFileStepCount; ++step)
        steps += fileStepCount(FileStep(step));
    return steps;
}

// The two lists a killed in-place save alternates between, and what the kills left.
struct KillTally
{
    int whole = 0;
    int torn = 0;
};

class KilledSave : public FilesTest
{
protected:
    // After a kill: the list is old, new or torn; the next load makes it whole, saying so for a
    // torn one, and leaves the two names of one file and nothing else.
    void checkKilledInPlaceSave(const std::string &first, const std::string &second,
        KillTally &tally, const std::string &where)
    {
        SCOPED_TRACE(where);
        const std::string killed = fileState(readFile("rus.dms"), first, second);
        m_messages.clear();
        ValueList loaded;
        EXPECT_EQ(reported(LoadDenominationFile(0, loaded)), FileResult::Done);
        const std::string after = fileState(readFile("rus.dms"), first, second);
        if (killed.rfind("a mix", 0) == 0) {
            ++tally.torn;
            EXPECT_NE(after.rfind("a mix", 0), 0u) << "left torn: " << after;
            EXPECT_EQ(joined(m_messages), kRepaired);
        } else {
            ++tally.whole;
            EXPECT_EQ(after, killed);
            EXPECT_EQ(joined(m_messages), "");
        }
        EXPECT_EQ(readFile("other.dms"), readFile("rus.dms"));
        EXPECT_EQ(entryNames(), QStringLiteral("other.dms,rus.dms"));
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
    reported(SaveDenominationFile(0, second));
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
        const int target = moment(random);
        bool lost = false;
        int status = 0;
        ASSERT_NO_FATAL_FAILURE(killSavingChildAfter(target, first, second, lost, status));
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

// A kill right after the go for each step of an in-place save in turn, every one of them.
TEST_F(KilledSave, InPlaceAtEveryStepIsPutRightByTheNextLoad)
{
    constexpr int kRows = 20000;
    ValueList first;
    ValueList second;
    const std::string firstBytes = fillNumbered(first, "", kRows);
    const std::string secondBytes = fillNumbered(second, "1,", kRows);
    writeFile("rus.dms", firstBytes);
    ASSERT_EQ(::link("rus.dms", "other.dms"), 0);
    resetFileSteps();
    reported(SaveDenominationFile(0, second));
    const int stepsPerSave = allFileSteps();
    resetFileSteps();
    ASSERT_EQ(readFile("other.dms"), secondBytes);
    ASSERT_EQ(joined(m_messages), "");
    ASSERT_GE(stepsPerSave, 12);

    KillTally tally;
    for (int target = 0; target <= 2 * stepsPerSave; ++target) {
        writeFile("rus.dms", firstBytes);
        bool lost = false;
        int status = 0;
        ASSERT_NO_FATAL_FAILURE(killSavingChildAfter(target, first, second, lost, status));
        ASSERT_FALSE(lost) << "the saving process stopped telling its steps at " << target;
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
        checkKilledInPlaceSave(
            firstBytes, secondBytes, tally, "killed after step " + std::to_string(target));
        if (HasFailure())
            return;
    }
    std::printf("in-place save killed after each of its %d steps: %d times whole, %d times torn "
                "and put right\n",
        2 * stepsPerSave, tally.whole, tally.torn);
    EXPECT_GT(tally.torn, 0);
    EXPECT_GT(tally.whole, 0);
}

// A list that its user may write in a folder they may not is written in place, after a copy in
// their state folder. Killed after each step of that in turn, the next start as that user gives
// the old list, the new one, or the one being written put right from the copy: never a mix.
TEST_F(KilledSave, InPlaceWithoutRoomBesideIsPutRightFromTheStateFolder)
{
    ASSERT_EQ(::geteuid(), 0u) << "the case runs the saves as an account of its own";
    const TestAccount account;
    ASSERT_TRUE(account.isValid());
    constexpr int kRows = 20000;
    ValueList first;
    ValueList second;
    const std::string firstBytes = fillNumbered(first, "", kRows);
    const std::string secondBytes = fillNumbered(second, "1,", kRows);
    openDirectoryToOthers();
    ASSERT_TRUE(QDir().mkdir(QStringLiteral("d")));
    ASSERT_TRUE(QDir().mkdir(QStringLiteral("state")));
    account.give(path("state"));
    ASSERT_EQ(::chmod("state", 0700), 0);
    writeFile("d/rus.dms", firstBytes);
    account.give(path("d/rus.dms"));
    const QByteArray state = QFile::encodeName(path("state"));
    const QByteArray folder = QFile::encodeName(path("d"));
    const auto asTheUser = [&] {
        account.become();
        setStateHome("home", state.constData());
        if (::chdir(folder.constData()) != 0)
            throw ChildSetupError(errorText("chdir"));
        requireRefused(path("d/probe"), O_WRONLY | O_CREAT | O_EXCL);
    };
    const ChildResult counted = runInChild([&] {
        asTheUser();
        resetFileSteps();
        reported(SaveDenominationFile(0, second));
        return joined(m_messages) + ";" + std::to_string(allFileSteps());
    });
    ASSERT_TRUE(counted.ok) << counted.text;
    ASSERT_EQ(counted.text.substr(0, 1), ";") << counted.text;
    const int stepsPerSave = std::stoi(counted.text.substr(1));
    ASSERT_EQ(readFile("d/rus.dms"), secondBytes);
    ASSERT_GE(stepsPerSave, 12);
    const std::string firstRows = rows(first);
    const std::string secondRows = rows(second);

    KillTally tally;
    for (int target = 0; target <= 2 * stepsPerSave; ++target) {
        SCOPED_TRACE("killed after step " + std::to_string(target));
        writeFile("d/rus.dms", firstBytes);
        bool lost = false;
        int status = 0;
        ASSERT_NO_FATAL_FAILURE(killSavingChildAfter(
            target, first, second, lost, status, Pace::WaitForGo, {}, 30, asTheUser));
        ASSERT_FALSE(lost) << "the saving process stopped telling its steps";
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "status " << status;
        const std::string killed = fileState(readFile("d/rus.dms"), firstBytes, secondBytes);
        const ChildResult start = runInChild([&] {
            asTheUser();
            ValueList loaded;
            if (reported(LoadDenominationFile(0, loaded)) != FileResult::Done)
                return std::string("not loaded");
            const std::string shown = rows(loaded);
            return std::string(shown == firstRows ? "old"
                           : shown == secondRows  ? "new"
                                                  : "made-up rows")
                + ";" + joined(m_messages);
        });
        ASSERT_TRUE(start.ok) << start.text;
        const std::string after = fileState(readFile("d/rus.dms"), firstBytes, secondBytes);
        if (killed.rfind("a mix", 0) == 0) {
            ++tally.torn;
            EXPECT_EQ(start.text, after + ";" + kRepaired) << "torn as " << killed;
        } else {
            ++tally.whole;
            EXPECT_EQ(after, killed);
            EXPECT_EQ(start.text, killed + ";");
        }
        EXPECT_EQ(entryNames(path("d")), QStringLiteral("rus.dms"));
        EXPECT_EQ(entryNames(path("state/tallivo")), QString());
        if (HasFailure())
            return;
    }
    std::printf("in-place save without room beside killed after each of its %d steps: %d times "
                "whole, %d times torn and put right\n",
        2 * stepsPerSave, tally.whole, tally.torn);
    EXPECT_GT(tally.torn, 0);
    EXPECT_GT(tally.whole, 0);
}

// SIGKILL at moments of the clock on a list of several megabytes with a second name, as a
// user's kill lands: the saving child only tells its steps and never waits, and the kill follows
// one of them after a few microseconds, so that it may land inside a write.
TEST_F(KilledSave, InPlaceOfALargeListAtAnyMomentIsPutRightByTheNextLoad)
{
    // Long lines: megabytes of them, but not so many rows that a load under the sanitizers takes
    // seconds.
    constexpr int kRows = 100000;
    constexpr int kKills = 16;
    ValueList first;
    ValueList second;
    const std::string firstBytes = fillNumbered(first, "2,50000000000000000000 ", kRows);
    const std::string secondBytes = fillNumbered(second, "1,00000000000000000000 ", kRows);
    ASSERT_GT(secondBytes.size(), 2u << 20);
    writeFile("rus.dms", firstBytes);
    ASSERT_EQ(::link("rus.dms", "other.dms"), 0);
    resetFileSteps();
    reported(SaveDenominationFile(0, second));
    reported(SaveDenominationFile(0, first));
    const int stepsPerPair = allFileSteps();
    resetFileSteps();
    ASSERT_EQ(readFile("other.dms"), firstBytes);
    ASSERT_EQ(joined(m_messages), "");

    const unsigned seed = std::random_device {}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> after(1, stepsPerPair);
    std::uniform_int_distribution<int> delay(0, 300);
    KillTally tally;
    for (int kill = 0; kill < kKills; ++kill) {
        writeFile("rus.dms", firstBytes);
        const int steps = after(random);
        const std::chrono::microseconds pause(delay(random));
        bool lost = false;
        int status = 0;
        // A longer alarm than the others get: this child saves megabytes at a time.
        ASSERT_NO_FATAL_FAILURE(
            killSavingChildAfter(steps, first, second, lost, status, Pace::TellOnly, pause, 60));
        ASSERT_FALSE(lost) << "the saving process stopped telling its steps, kill " << kill;
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
        checkKilledInPlaceSave(firstBytes, secondBytes, tally,
            "kill " + std::to_string(kill) + " after step " + std::to_string(steps));
        if (HasFailure())
            return;
    }
    std::printf("%d kills of in-place saves of %zu bytes: %d times whole, %d times torn and put "
                "right\n",
        kKills, secondBytes.size(), tally.whole, tally.torn);
}
#endif
} // namespace
