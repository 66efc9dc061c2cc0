#include "denomination_files.h"
#include "file_lock.h"
#include "file_steps.h"
#include "files_test_support.h"
#include "message.h"
#include "value_list.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

using namespace std::string_literals;

// The file is shared: another window of the program, or an editor, may change it between this
// window's load and its save; the save keeps what they added and what they deleted. And the file
// stays the file it was: its owner, group, mode, extended attributes and other names.

namespace {
// What happens to the file between this window's load and its save.
enum class Meanwhile {
    Nothing,
    OtherWindowAppends, // each of `other` appended, as a second window adds them
    Rewritten, // the file's bytes become `other[0]`, as an editor writes them
    Removed,
    BecomesADirectory,
};

struct SharingCase
{
    const char *name;
    std::string loaded; // the file when this window loads it
    std::vector<std::string> deleted; // denominations this window deletes from its list
    std::vector<std::string> added; // what this window adds, as «Добавить...» does
    Meanwhile meanwhile;
    std::vector<std::string> other;
    std::string saved; // the file after this window's save
    std::string messages;
};

const std::string k100And50 = "100\r\n50\r\n";

const SharingCase kSharingCases[] = {
    {"UnchangedFileHoldsTheList", k100And50, {}, {}, Meanwhile::Nothing, {}, k100And50, ""},
    {"OtherWindowsAdditionIsKept", k100And50, {}, {"A1"}, Meanwhile::OtherWindowAppends, {"B1"},
        "100\r\n50\r\nA1\r\nB1\r\n", ""},
    {"AdditionsOfTheOtherWindowKeepTheFilesOrder", k100And50, {}, {}, Meanwhile::OtherWindowAppends,
        {"7", "3", "5"}, "100\r\n50\r\n7\r\n3\r\n5\r\n", ""},
    {"LineAddedByHandIsKept", k100And50, {}, {}, Meanwhile::Rewritten, {"100\n50\n20\n"},
        "100\r\n50\r\n20\r\n", ""},
    {"LineAddedByHandWithoutLineEndIsKept", k100And50, {}, {}, Meanwhile::Rewritten,
        {"100\r\n50\r\n20"}, "100\r\n50\r\n20\r\n", ""},
    {"LetterCaseOfALineOnScreenAddsNothing", "Ab\r\n5\r\n", {}, {}, Meanwhile::OtherWindowAppends,
        {"aB", "AB"}, "Ab\r\n5\r\n", ""},
    {"CyrillicLetterCaseAddsNothing", "\xD0\xD3\xC1\r\n", {}, {}, Meanwhile::OtherWindowAppends,
        {"руб"}, "\xD0\xD3\xC1\r\n", ""},
    // Line ends, letter case and repeats: the same denominations, so the list alone is written.
    {"SameDenominationsWrittenOtherwiseAddNothing", "Ab\r\n100\r\n", {}, {}, Meanwhile::Rewritten,
        {"aB\n100\n100\r\nAB\r\r\n"}, "Ab\r\n100\r\n", ""},
    {"DeletedDenominationStaysDeleted", "100\r\n50\r\n10\r\n", {"50"}, {}, Meanwhile::Nothing, {},
        "100\r\n10\r\n", ""},
    {"DeletedDenominationStaysDeletedBesideAnAddition", "100\r\n50\r\n10\r\n", {"50"}, {},
        Meanwhile::OtherWindowAppends, {"5"}, "100\r\n10\r\n5\r\n", ""},
    // The other window found it deleted here and added it back: it was loaded, so it stays out.
    {"DeletedDenominationAddedAgainElsewhereStaysDeleted", "100\r\n50\r\n", {"50"}, {},
        Meanwhile::OtherWindowAppends, {"50"}, "100\r\n", ""},
    {"DenominationThisWindowAddedAndDeletedStaysDeleted", k100And50, {"9"}, {"9"},
        Meanwhile::Nothing, {}, k100And50, ""},
    {"BothWindowsAddingTheSameIsWrittenOnce", k100And50, {}, {"7"}, Meanwhile::OtherWindowAppends,
        {"7"}, "100\r\n50\r\n7\r\n", ""},
    {"RepeatedAdditionElsewhereIsWrittenOnce", k100And50, {}, {}, Meanwhile::OtherWindowAppends,
        {"8", "8", "8"}, "100\r\n50\r\n8\r\n", ""},
    // What the file held at the load and holds no more was deleted there, as by hand in an editor;
    // what this window added stays all the same.
    {"LineDeletedByHandStaysDeleted", k100And50, {}, {"A1"}, Meanwhile::Rewritten, {"100\r\n"},
        "100\r\nA1\r\n", ""},
    {"EmptiedFileKeepsOnlyWhatThisWindowAdded", k100And50, {}, {"A1"}, Meanwhile::Rewritten, {""},
        "A1\r\n", ""},
    {"DeletedHereAndElsewhereBothStayDeleted", "100\r\n50\r\n10\r\n", {"50"}, {},
        Meanwhile::Rewritten, {"100\r\n50\r\n"}, "100\r\n", ""},
    {"DeletionElsewhereBesideAnAdditionElsewhere", k100And50, {}, {}, Meanwhile::Rewritten,
        {"100\r\n20\r\n"}, "100\r\n20\r\n", ""},
    // Keys compare as the list compares them: letter case ignored, the text before "=".
    {"LineKeptInOtherLetterCaseIsNoDeletion", "Ab\r\n5\r\n", {}, {}, Meanwhile::Rewritten,
        {"aB\r\n"}, "Ab\r\n", ""},
    {"LineKeptWithEqualsIsNoDeletion", "100=5\r\n50\r\n", {}, {}, Meanwhile::Rewritten,
        {"100=7\r\n"}, "100\r\n", ""},
    {"LinesReorderedElsewhereKeepTheWindowsOrder", k100And50, {}, {}, Meanwhile::Rewritten,
        {"50\r\n100\r\n"}, k100And50, ""},
    // Rewritten by an editor in Unicode: read by the same rules as at the load.
    {"FileRewrittenInUnicodeIsMergedByItsText", k100And50, {}, {}, Meanwhile::Rewritten,
        {"\xFF\xFE"
         "1\0"
         "0\0"
         "0\0"
         "\r\0\n\0"
         "2\0"
         "0\0"
         "\r\0\n\0"s},
        "100\r\n20\r\n", ""},
    // Nothing to compare with: the rows on screen are written.
    {"FileRemovedElsewhereGetsTheRowsOnScreen", k100And50, {}, {"A1"}, Meanwhile::Removed, {},
        "100\r\n50\r\nA1\r\n", ""},
    // Read back as the list reads it: the text before "=" is the denomination.
    {"LineWithEqualsAddsItsDenomination", k100And50, {}, {}, Meanwhile::OtherWindowAppends,
        {"300=2"}, "100\r\n50\r\n300\r\n", ""},
    {"LineWithEqualsOfAKnownDenominationAddsNothing", k100And50, {}, {},
        Meanwhile::OtherWindowAppends, {"50=2"}, k100And50, ""},
    {"LongLineAddsItsPieces", k100And50, {}, {}, Meanwhile::OtherWindowAppends,
        {std::string(100, '7')},
        k100And50 + std::string(79, '7') + "\r\n"
            + "7777777777777777777"
              "77\r\n",
        ""},
    {"ZeroByteEndsTheAddedText", k100And50, {}, {}, Meanwhile::Rewritten,
        {k100And50 + "9\0xy\r\n"s}, k100And50 + "9\r\n", ""},
    {"EmptyLineAddsNothing", k100And50, {}, {}, Meanwhile::Rewritten, {k100And50 + "\r\n"},
        k100And50, ""},
    {"TextAfterCtrlZIsNotADenomination", k100And50, {}, {}, Meanwhile::Rewritten,
        {k100And50 + "\x1A" + "6\r\n"}, k100And50, ""},
    {"FileReplacedByADirectoryIsRefused", k100And50, {}, {"A1"}, Meanwhile::BecomesADirectory, {},
        "", kCannotCreate},
};

class Sharing : public FilesTest, public testing::WithParamInterface<SharingCase>
{
protected:
    int entryOf(const ValueList &list, const std::string &key) const
    {
        for (int entry = 0; entry < list.entryCount(); ++entry) {
            if (list.at(entry).key == QString::fromStdString(key))
                return entry;
        }
        return -1;
    }
};

TEST_P(Sharing, SaveKeepsWhatOthersAdded)
{
    const SharingCase &c = GetParam();
    writeFile("rus.dms", c.loaded);
    ValueList list;
    KnownDenominations known;
    ASSERT_EQ(reported(LoadDenominationFile(0, list, &known)), FileResult::Done);
    for (const std::string &text : c.added) {
        list.append(QString::fromStdString(text), QStringLiteral("0"));
        reported(AppendDenomination(0, QString::fromStdString(text), &known));
    }
    for (const std::string &key : c.deleted) {
        const int entry = entryOf(list, key);
        ASSERT_GE(entry, 0) << key << " is not in the list";
        list.removeAt(entry);
    }
    switch (c.meanwhile) {
    case Meanwhile::Nothing:
        break;
    case Meanwhile::OtherWindowAppends:
        for (const std::string &text : c.other)
            reported(AppendDenomination(0, QString::fromStdString(text)));
        break;
    case Meanwhile::Rewritten:
        writeFile("rus.dms", c.other.at(0));
        break;
    case Meanwhile::Removed:
        ASSERT_TRUE(QFile::remove(path("rus.dms")));
        break;
    case Meanwhile::BecomesADirectory:
        ASSERT_TRUE(QFile::remove(path("rus.dms")));
        ASSERT_TRUE(QDir().mkdir(QStringLiteral("rus.dms")));
        break;
    }
    reported(SaveDenominationFile(0, list, &known));
    EXPECT_EQ(joined(m_messages), c.messages);
    if (c.meanwhile == Meanwhile::BecomesADirectory) {
        EXPECT_TRUE(QFileInfo(path("rus.dms")).isDir());
        EXPECT_EQ(entryNames(path("rus.dms")), QString());
    } else {
        EXPECT_EQ(readFile("rus.dms"), c.saved);
    }
    EXPECT_EQ(entryNames(), QStringLiteral("rus.dms"));
}

INSTANTIATE_TEST_SUITE_P(SharedFiles, Sharing, testing::ValuesIn(kSharingCases),
    [](const auto &info) { return std::string(info.param.name); });

// Files that have not changed since the load: the save with what the window knows writes the
// very bytes of a save of the list alone, whatever the file held.
struct UnchangedCase
{
    const char *name;
    std::string bytes;
};

const UnchangedCase kUnchangedCases[] = {
    {"Empty", ""},
    {"WrittenByTheProgram", "5000\r\n1000\r\n500\r\n"},
    {"RepeatsCaseAndLineEnds", "Ab\nab\r\n5\r\n5\rAB\r\n"},
    {"LastLineWithoutLineEnd", "100\r\n50"},
    {"EqualsLines", "100=5\r\n100=5\r\n100\r\n"},
    {"LongLineAndZeroByte", std::string(200, '4') + "\r\n12\0 34\r\n"s},
    {"CtrlZInTheMiddle",
        "100\r\n\x1A"
        "50\r\n"},
    {"OnlyEmptyLines", "\r\n\r\n"},
};

class Unchanged : public FilesTest, public testing::WithParamInterface<UnchangedCase>
{ };

TEST_P(Unchanged, FileIsSavedAsWithoutSharing)
{
    const UnchangedCase &c = GetParam();
    std::string alone;
    for (const bool sharing : {false, true}) {
        writeFile("rus.dms", c.bytes);
        ValueList list;
        KnownDenominations known;
        ASSERT_EQ(reported(LoadDenominationFile(0, list, &known)), FileResult::Done);
        reported(SaveDenominationFile(0, list, sharing ? &known : nullptr));
        if (sharing)
            EXPECT_EQ(readFile("rus.dms"), alone);
        else
            alone = readFile("rus.dms");
    }
    EXPECT_EQ(joined(m_messages), "");
}

INSTANTIATE_TEST_SUITE_P(SharedFiles, Unchanged, testing::ValuesIn(kUnchangedCases),
    [](const auto &info) { return std::string(info.param.name); });

// ---- The lock that append and save take around their read-modify-write.

int openForLock(const QString &file)
{
    return ::open(QFile::encodeName(file).constData(), O_RDONLY | O_CLOEXEC);
}

TEST_F(Sharing, LockIsExclusiveWhileHeldAndGoneAfter)
{
    writeFile("rus.dms", k100And50);
    const int other = openForLock(path("rus.dms"));
    ASSERT_GE(other, 0);
    {
        const FileLock lock(path("rus.dms"));
        ASSERT_TRUE(lock.held());
        EXPECT_NE(::flock(other, LOCK_EX | LOCK_NB), 0);
        EXPECT_EQ(errno, EWOULDBLOCK);
    }
    EXPECT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
    ::close(other);
}

// A lock held elsewhere is waited for, the wait told to whoever shows it, and never skipped: held
// past the wait, the addition and the save write nothing and say so.
struct LockWaitCase
{
    const char *name;
    int waitMs;
    int releaseAfterMs; // -1: held past the wait
    std::string lock; // what the lock of this process came to
    std::string saved;
    std::string messages;
};

const LockWaitCase kLockWaitCases[] = {
    {"HeldPastTheWaitRefusesTheAdditionAndTheSave", 300, -1, "busy", k100And50,
        kListBusy + "|"s + kListBusy},
    {"LetGoDuringTheWaitIsTaken", 5000, 200, "held", k100And50 + "7\r\n", ""},
};

class LockWait : public FilesTest, public testing::WithParamInterface<LockWaitCase>
{ };

TEST_P(LockWait, IsWaitedForAndNeverSkipped)
{
    const LockWaitCase &c = GetParam();
    writeFile("rus.dms", k100And50);
    const int other = openForLock(path("rus.dms"));
    ASSERT_GE(other, 0);
    ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
    std::thread release;
    if (c.releaseAfterMs >= 0) {
        release = std::thread([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(c.releaseAfterMs));
            ::close(other);
        });
    }
    // In a child with a deadline, so that a lock waited for forever fails the case.
    const ChildResult child = runInChild(
        [&] {
            // The child's copy of the descriptor would hold the lock on its own.
            ::close(other);
            FileLock::setWaitTime(std::chrono::milliseconds(c.waitMs));
            std::string told;
            FileLock::setWaitHandler([&](bool waiting) { told += waiting ? "wait;" : "done;"; });
            std::string lock;
            {
                const FileLock first(path("rus.dms"));
                lock = first.held() ? "held" : first.busy() ? "busy" : "neither";
            }
            ValueList list;
            KnownDenominations known;
            if (reported(LoadDenominationFile(0, list, &known)) != FileResult::Done)
                return std::string("not loaded");
            list.append(QStringLiteral("7"), QStringLiteral("0"));
            reported(AppendDenomination(0, QStringLiteral("7"), &known));
            reported(SaveDenominationFile(0, list, &known));
            return lock + ";" + told + joined(m_messages);
        },
        20);
    if (release.joinable())
        release.join();
    else
        ::close(other);
    ASSERT_TRUE(child.ok) << child.text;
    // Told once for each wait: the lock's, then the addition's and the save's when held past it.
    const std::string told = c.releaseAfterMs < 0 ? "wait;done;wait;done;wait;done;" : "wait;done;";
    EXPECT_EQ(child.text, c.lock + ";" + told + c.messages);
    EXPECT_EQ(readFile("rus.dms"), c.saved);
}

INSTANTIATE_TEST_SUITE_P(SharedFiles, LockWait, testing::ValuesIn(kLockWaitCases),
    [](const auto &info) { return std::string(info.param.name); });

// Where a stopped save tells that it holds the lock, the new file written and not yet in place.
int g_stoppedAt = -1;

void stopBeforeTheRename(FileStep step)
{
    if (step != FileStep::Rename)
        return;
    const char told = 's';
    if (::write(g_stoppedAt, &told, 1) != 1)
        ::_exit(4);
    ::raise(SIGSTOP);
}

// A save stopped while it holds the lock (a slow disk, a stopped process), the new file written
// and not yet renamed: another window's addition meanwhile is refused with the text rather than
// written into the file about to be replaced, and its row stays for that window's own close.
TEST_F(Sharing, AdditionWhileASaveIsStoppedHoldingTheLockIsRefusedAndNotLost)
{
    writeFile("rus.dms", k100And50);
    ValueList mine;
    KnownDenominations known;
    ASSERT_EQ(reported(LoadDenominationFile(0, mine, &known)), FileResult::Done);
    int stopped[2];
    ASSERT_EQ(::pipe2(stopped, O_CLOEXEC), 0);
    std::fflush(nullptr);
    const pid_t saver = ::fork();
    ASSERT_GE(saver, 0);
    if (saver == 0) {
        ::alarm(30);
        g_stoppedAt = stopped[1];
        observeFileSteps(stopBeforeTheRename);
        ValueList other;
        fillKeys(other, {"100", "50", "1"});
        reported(SaveDenominationFile(0, other));
        ::_exit(m_messages.isEmpty() ? 0 : 3);
    }
    ::close(stopped[1]);
    char told = 0;
    const bool isStopped = ::read(stopped[0], &told, 1) == 1;
    ::close(stopped[0]);
    const std::chrono::milliseconds wait = FileLock::waitTime();
    FileLock::setWaitTime(std::chrono::milliseconds(300));
    if (isStopped) {
        mine.append(QStringLiteral("7"), QStringLiteral("0"));
        reported(AppendDenomination(0, QStringLiteral("7"), &known));
    }
    FileLock::setWaitTime(wait);
    const std::string whileStopped = readFile("rus.dms");
    ::kill(saver, SIGCONT);
    int status = 0;
    ASSERT_EQ(::waitpid(saver, &status, 0), saver);
    ASSERT_TRUE(isStopped) << "the saver never reached its rename";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "saver status " << status;
    EXPECT_EQ(joined(m_messages), kListBusy);
    EXPECT_EQ(whileStopped, k100And50);
    EXPECT_EQ(readFile("rus.dms"), "100\r\n50\r\n1\r\n");
    m_messages.clear();
    reported(SaveDenominationFile(0, mine, &known));
    EXPECT_EQ(joined(m_messages), "");
    EXPECT_EQ(readFile("rus.dms"), "100\r\n50\r\n7\r\n1\r\n");
}

TEST_F(Sharing, MissingFileIsNotLocked)
{
    EXPECT_FALSE(FileLock(path("rus.dms")).held());
    EXPECT_EQ(entryNames(), QString());
}

// ---- The file stays the file it was.

struct FileIdentity
{
    dev_t device;
    ino_t inode;
    uid_t owner;
    gid_t group;
    mode_t mode;
    nlink_t links;
};

FileIdentity identityOf(const QString &file)
{
    struct stat st
    { };
    EXPECT_EQ(::stat(QFile::encodeName(file).constData(), &st), 0) << file.toStdString();
    return {st.st_dev, st.st_ino, st.st_uid, st.st_gid, mode_t(st.st_mode & 07777), st.st_nlink};
}

std::optional<std::string> attribute(const QString &file, const char *name)
{
    char value[256];
    const ssize_t n = ::getxattr(QFile::encodeName(file).constData(), name, value, sizeof value);
    if (n < 0)
        return std::nullopt;
    return std::string(value, size_t(n));
}

// An access list that also lets the user nobody read the file, in the kernel's own format.
std::string accessListForNobody(uid_t nobody)
{
    struct Entry
    {
        std::uint16_t tag;
        std::uint16_t permissions;
        std::uint32_t id;
    };
    constexpr std::uint32_t kNone = 0xFFFFFFFF;
    const Entry entries[] = {
        {0x01, 6, kNone}, {0x02, 4, nobody}, {0x04, 4, kNone}, {0x10, 4, kNone}, {0x20, 0, kNone}};
    std::string bytes(4, '\0');
    const std::uint32_t version = 2;
    bytes.replace(0, 4, reinterpret_cast<const char *>(&version), 4);
    for (const Entry &e : entries)
        bytes.append(reinterpret_cast<const char *>(&e), sizeof e);
    return bytes;
}

using Ownership = FilesTest;

TEST_F(Ownership, FileOfAnotherUserSavedByRootKeepsOwnerGroupModeAndAttributes)
{
    ASSERT_EQ(::geteuid(), 0u) << "giving a file to another user needs root";
    const UserIds nobody = nobodyIds();
    writeFile("rus.dms", k100And50);
    const QByteArray file = QFile::encodeName(path("rus.dms"));
    ASSERT_EQ(::chown(file.constData(), nobody.user, nobody.group), 0);
    ASSERT_EQ(::chmod(file.constData(), 0640), 0);
    const bool attributes = ::setxattr(file.constData(), "user.tallivo", "kept", 4, 0) == 0;
    const std::string acl = accessListForNobody(nobody.user);
    const bool acls
        = ::setxattr(file.constData(), "system.posix_acl_access", acl.data(), acl.size(), 0) == 0;
    if (!attributes || !acls)
        std::printf("this file system takes no %s: only owner, group and mode are checked\n",
            attributes ? "access lists" : "extended attributes");
    const FileIdentity before = identityOf(path("rus.dms"));

    ValueList list;
    fillKeys(list, {"7", "3"});
    reported(SaveDenominationFile(0, list));
    EXPECT_EQ(joined(m_messages), "");
    EXPECT_EQ(readFile("rus.dms"), "7\r\n3\r\n");
    const FileIdentity after = identityOf(path("rus.dms"));
    EXPECT_NE(after.inode, before.inode) << "the file was not replaced by a new one";
    EXPECT_EQ(after.owner, nobody.user);
    EXPECT_EQ(after.group, nobody.group);
    EXPECT_EQ(after.mode, before.mode);
    if (attributes) {
        EXPECT_EQ(attribute(path("rus.dms"), "user.tallivo"), std::optional<std::string>("kept"));
    }
    if (acls) {
        EXPECT_EQ(attribute(path("rus.dms"), "system.posix_acl_access"), acl);
    }
    EXPECT_EQ(entryNames(), QStringLiteral("rus.dms"));
}

TEST_F(Ownership, FileWithASecondNameShowsTheNewListThroughBoth)
{
    writeFile("rus.dms", k100And50);
    ASSERT_EQ(::link(QFile::encodeName(path("rus.dms")).constData(),
                  QFile::encodeName(path("copy.dms")).constData()),
        0);
    const FileIdentity before = identityOf(path("rus.dms"));
    ValueList list;
    fillKeys(list, {"7"});
    reported(SaveDenominationFile(0, list));
    EXPECT_EQ(joined(m_messages), "");
    EXPECT_EQ(readFile("rus.dms"), "7\r\n");
    EXPECT_EQ(readFile("copy.dms"), "7\r\n");
    const FileIdentity after = identityOf(path("rus.dms"));
    EXPECT_EQ(after.inode, before.inode);
    EXPECT_EQ(after.links, 2u);
    EXPECT_EQ(entryNames(), QStringLiteral("copy.dms,rus.dms"));
}

// The user nobody may write the file through its group, but cannot give a new file to root.
TEST_F(Ownership, FileWhoseOwnerCannotBeGivenIsWrittenInPlace)
{
    ASSERT_EQ(::geteuid(), 0u) << "the case needs a file of root's that nobody may write";
    const UserIds nobody = nobodyIds();
    openDirectoryToOthers();
    ASSERT_TRUE(QDir().mkdir(QStringLiteral("d")));
    const QByteArray directory = QFile::encodeName(path("d"));
    ASSERT_EQ(::chmod(directory.constData(), 0777), 0);
    writeFile("d/rus.dms", oldContent());
    const QByteArray file = QFile::encodeName(path("d/rus.dms"));
    ASSERT_EQ(::chown(file.constData(), 0, nobody.group), 0);
    ASSERT_EQ(::chmod(file.constData(), 0664), 0);
    const FileIdentity before = identityOf(path("d/rus.dms"));

    const ChildResult child = runInChild([&] {
        dropPrivileges();
        if (::geteuid() == 0)
            throw ChildSetupError("still root");
        if (::chdir(directory.constData()) != 0)
            throw ChildSetupError("cannot enter the directory");
        // What the case rests on: the directory takes a new file, the file takes writes.
        const int probe = ::open("probe", O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (probe < 0 || ::fchown(probe, 0, nobody.group) == 0)
            throw ChildSetupError("the directory takes no file, or nobody may give one to root");
        ::close(probe);
        ::unlink("probe");
        ValueList list;
        fillKeys(list, {"7", "3"});
        reported(SaveDenominationFile(0, list));
        return joined(m_messages);
    });
    ASSERT_TRUE(child.ok) << child.text;
    EXPECT_EQ(child.text, "");
    EXPECT_EQ(readFile("d/rus.dms"), "7\r\n3\r\n");
    const FileIdentity after = identityOf(path("d/rus.dms"));
    EXPECT_EQ(after.inode, before.inode);
    EXPECT_EQ(after.owner, 0u);
    EXPECT_EQ(after.group, nobody.group);
    EXPECT_EQ(after.mode, mode_t(0664));
    EXPECT_EQ(entryNames(path("d")), QStringLiteral("rus.dms"));
}

// A folder whose default access list lets another user in gives that list to every new file
// made in it, the save's temporary file too; the list had no access list and gets none. One
// that had its own keeps it as it was.
TEST_F(FilesTest, FolderDefaultAccessListIsNotGivenToTheList)
{
    const auto setfacl = [](const std::string &arguments) {
        const int status = std::system(("setfacl " + arguments + " 2>&1").c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    ASSERT_EQ(setfacl("-m u:daemon:rx ."), 0)
        << "setfacl is missing or the file system has no access lists: tools/install-deps test";
    ASSERT_EQ(setfacl("-d -m u:daemon:rwx ."), 0);
    writeFile("rus.dms", "100\r\n");
    writeFile("ue.dms", "100\r\n");
    // One without an access list, as a list made before the folder got its default.
    ASSERT_EQ(setfacl("-b rus.dms"), 0);
    ASSERT_EQ(::chmod("rus.dms", 0640), 0);
    ASSERT_EQ(attribute(path("rus.dms"), "system.posix_acl_access"), std::nullopt);
    // One with a list of its own.
    ASSERT_EQ(setfacl("-b -m u:daemon:r,m::r ue.dms"), 0);
    const std::optional<std::string> ownList = attribute(path("ue.dms"), "system.posix_acl_access");
    ASSERT_NE(ownList, std::nullopt);
    const mode_t ownMode = identityOf(path("ue.dms")).mode;

    ValueList list;
    fillKeys(list, {"100", "50"});
    reported(SaveDenominationFile(0, list));
    reported(SaveDenominationFile(1, list));
    EXPECT_EQ(joined(m_messages), "");
    EXPECT_EQ(readFile("rus.dms"), "100\r\n50\r\n");
    EXPECT_EQ(readFile("ue.dms"), "100\r\n50\r\n");
    EXPECT_EQ(identityOf(path("rus.dms")).mode, mode_t(0640));
    EXPECT_EQ(attribute(path("rus.dms"), "system.posix_acl_access"), std::nullopt);
    EXPECT_EQ(attribute(path("ue.dms"), "system.posix_acl_access"), ownList);
    EXPECT_EQ(identityOf(path("ue.dms")).mode, ownMode);
}

// ---- What killed saves left beside the list goes with the next save: only this user's files of
// the name a save gives its temporaries, unheld and not brand new.

TEST_F(FilesTest, StaleTemporariesGoWithTheNextSave)
{
    const TestAccount account;
    ASSERT_TRUE(account.isValid());
    for (const bool inPlace : {false, true}) {
        SCOPED_TRACE(inPlace ? "in place" : "renamed");
        writeFile("rus.dms", k100And50);
        if (inPlace) {
            ASSERT_EQ(::link("rus.dms", "other.dms"), 0);
        }
        const char *const kGone[] = {".rus.dms.tallivo-Ab12Cd.tmp", ".rus.dms.tallivo-zz9999.tmp"};
        // Another account's, held, brand new, of another form (the former one and a user's own
        // among them), or another list's.
        const char *const kKept[] = {".rus.dms.tallivo-Their99.tmp", ".rus.dms.tallivo-Held99.tmp",
            ".rus.dms.tallivo-Young1.tmp", ".rus.dms.tallivo-Ab12C.tmp",
            ".rus.dms.tallivo-Ab-2Cd.tmp", ".rus.dms.tallivo-Ab12Cd", ".rus.dms.Ab12Cd",
            ".rus.dms.backup", ".ue.dms.tallivo-Ab12Cd.tmp", "rus.dms.tallivo-Ab12Cd.tmp"};
        const timespec anHourAgo[2] = {{::time(nullptr) - 3600, 0}, {::time(nullptr) - 3600, 0}};
        std::vector<const char *> names(std::begin(kGone), std::end(kGone));
        names.insert(names.end(), std::begin(kKept), std::end(kKept));
        for (const char *name : names) {
            writeFile(name, "5\r\n");
            if (std::string(name) != ".rus.dms.tallivo-Young1.tmp") {
                ASSERT_EQ(::utimensat(AT_FDCWD, name, anHourAgo, 0), 0) << name;
            }
        }
        account.give(path(".rus.dms.tallivo-Their99.tmp"));
        // Held by a save under way.
        const int held = ::open(".rus.dms.tallivo-Held99.tmp", O_RDONLY | O_CLOEXEC);
        ASSERT_GE(held, 0);
        ASSERT_EQ(::flock(held, LOCK_EX), 0);
        // A start and a close.
        ValueList list;
        ASSERT_EQ(reported(LoadDenominationFile(0, list)), FileResult::Done);
        list.append(QStringLiteral("7"), QStringLiteral("0"));
        reported(SaveDenominationFile(0, list));
        ::close(held);
        EXPECT_EQ(readFile("rus.dms"), k100And50 + "7\r\n");
        EXPECT_EQ(joined(m_messages), "");
        QStringList expected {QStringLiteral("rus.dms")};
        if (inPlace)
            expected << QStringLiteral("other.dms");
        for (const char *name : kKept)
            expected << QString::fromLatin1(name);
        expected.sort();
        EXPECT_EQ(entryNames(), expected.join(QLatin1Char(',')));
        for (const QString &name :
            QDir().entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot))
            QFile::remove(name);
    }
}

// ---- The directory is synced after the rename, so that a finished save survives a power cut.

using DirectorySync = FilesTest;

TEST_F(DirectorySync, FollowsEveryReplaceAndOnlyThat)
{
    writeFile("rus.dms", k100And50);
    ValueList list;
    fillKeys(list, {"7"});
    resetFileSteps();
    reported(SaveDenominationFile(0, list));
    EXPECT_EQ(fileStepCount(FileStep::Rename), 1);
    EXPECT_EQ(fileStepCount(FileStep::SyncDirectory), 1);
    resetFileSteps();
    reported(AppendDenomination(0, QStringLiteral("5")));
    EXPECT_EQ(fileStepCount(FileStep::SyncDirectory), 0);
    EXPECT_EQ(readFile("rus.dms"), "7\r\n5\r\n");
    EXPECT_EQ(joined(m_messages), "");
}

TEST_F(DirectorySync, FailureIsReportedAfterTheRename)
{
    writeFile("rus.dms", k100And50);
    ValueList list;
    fillKeys(list, {"7"});
    resetFileSteps();
    failFileStep(FileStep::SyncDirectory, 1);
    reported(SaveDenominationFile(0, list));
    EXPECT_EQ(joined(m_messages), kCannotWrite);
    // The rename had already happened: the new content is there, but may not last.
    EXPECT_EQ(readFile("rus.dms"), "7\r\n");
    EXPECT_EQ(entryNames(), QStringLiteral("rus.dms"));
}
} // namespace
