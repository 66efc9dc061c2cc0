#include "denomination_files.h"
#include "files_test_support.h"
#include "value_list.h"

#include <QDir>
#include <QFile>

#include <optional>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

// What a process may not do with the file or its directory, and a disk that is full. The
// permission cases run as the user nobody: root may write any file.

namespace {
const std::string kOld = "100\r\n50\r\n";

enum class Op { Load, Append, Save };

const char *resultName(FileResult result)
{
    switch (result) {
    case FileResult::Done:
        return "Loaded";
    case FileResult::Missing:
        return "Missing";
    case FileResult::Unreadable:
        return "Unreadable";
    case FileResult::CutShort:
        return "CutShort";
    case FileResult::Refused:
    case FileResult::CannotOpen:
    case FileResult::CannotCreate:
    case FileResult::CannotWrite:
    case FileResult::Busy:
        return "a writer's result";
    case FileResult::NoCurrency:
        return "NoCurrency";
    }
    return "?";
}

// "result;messages;rows": the load's result and the list that started as "5=3"; "-" and the
// list "7=0" for the operations that write.
std::string runOperation(Op op, const QStringList &messages)
{
    ValueList list;
    std::string result = "-";
    switch (op) {
    case Op::Load:
        list.append(QStringLiteral("5"), QStringLiteral("3"));
        result = resultName(reported(LoadDenominationFile(0, list)));
        break;
    case Op::Append:
        reported(AppendDenomination(0, QStringLiteral("7")));
        break;
    case Op::Save:
        list.append(QStringLiteral("7"), QStringLiteral("0"));
        reported(SaveDenominationFile(0, list));
        break;
    }
    return result + ";" + joined(messages) + ";" + (op == Op::Load ? rows(list) : "");
}

enum Needs : unsigned {
    FileUnwritable = 1,
    FileUnreadable = 2,
    DirectoryClosed = 4, // no new file can be made in it
};

// Where the process's state folder is to be: XDG_STATE_HOME names a folder of its user's, or is
// relative and HOME names one, or neither is absolute.
enum class StateHome { Xdg, Home, None };

// The columns read in the order of the case table, not the order that packs them best.
struct AccessCase // NOLINT(clang-analyzer-optin.performance.Padding)
{
    const char *name;
    std::optional<mode_t> fileMode; // no value: there is no file
    mode_t directoryMode;
    Op op;
    unsigned needs;
    std::string report;
    std::optional<std::string> after; // no value: still no file
    StateHome stateHome = StateHome::Xdg;
};

const AccessCase kAccessCases[] = {
    {"ReadOnlyFileLoads", 0444, 0755, Op::Load, FileUnwritable, "Loaded;;5=3|100=0|50=0", kOld},
    {"ReadOnlyFileRefusesAppend", 0444, 0755, Op::Append, FileUnwritable,
        std::string("-;") + kCannotOpen + ";", kOld},
    {"ReadOnlyFileRefusesSave", 0444, 0755, Op::Save, FileUnwritable,
        std::string("-;") + kCannotCreate + ";", kOld},
    // The directory would take a new file to rename over it: the file itself must be asked.
    {"ReadOnlyFileInOpenDirectoryRefusesSave", 0444, 0777, Op::Save, FileUnwritable,
        std::string("-;") + kCannotCreate + ";", kOld},
    {"UnreadableFileIsNotLoaded", 0200, 0755, Op::Load, FileUnreadable,
        std::string("Unreadable;") + kCannotOpen + ";5=3", kOld},
    // No temporary file can be made beside it, so it is rewritten in place, after a copy in the
    // user's state folder; without one, not at all.
    {"ClosedDirectoryWritableFileIsSaved", 0666, 0555, Op::Save, DirectoryClosed, "-;;", "7\r\n"},
    {"ClosedDirectoryWithoutStateFolderRefusesSave", 0666, 0555, Op::Save, DirectoryClosed,
        std::string("-;") + kCannotWrite + ";", kOld, StateHome::None},
    {"ClosedDirectoryStateFolderUnderHomeTakesTheCopy", 0666, 0555, Op::Save, DirectoryClosed,
        "-;;", "7\r\n", StateHome::Home},
    {"ClosedDirectoryWritableFileIsAppended", 0666, 0555, Op::Append, DirectoryClosed, "-;;",
        kOld + "7\r\n"},
    {"ClosedDirectoryNoFileToSave", std::nullopt, 0555, Op::Save, DirectoryClosed,
        std::string("-;") + kCannotCreate + ";", std::nullopt},
    {"ClosedDirectoryNoFileToAppend", std::nullopt, 0555, Op::Append, DirectoryClosed,
        std::string("-;") + kCannotOpen + ";", std::nullopt},
};

class Access : public FilesTest, public testing::WithParamInterface<AccessCase>
{ };

TEST_P(Access, IsDecidedByWhatTheProcessMayDo)
{
    const AccessCase &c = GetParam();
    openDirectoryToOthers();
    ASSERT_TRUE(QDir().mkdir(QStringLiteral("d")));
    const QString file = path("d/rus.dms");
    if (c.fileMode) {
        writeFile("d/rus.dms", kOld);
        ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), *c.fileMode), 0);
    }
    ASSERT_EQ(::chmod(QFile::encodeName(path("d")).constData(), c.directoryMode), 0);
    ASSERT_TRUE(QDir().mkdir(QStringLiteral("state")));
    giveToNobody(path("state"));
    const QByteArray state = QFile::encodeName(path("state"));

    const ChildResult child = runInChild([&] {
        dropPrivileges();
        // A relative value counts as none.
        switch (c.stateHome) {
        case StateHome::Xdg:
            setStateHome("home", state.constData());
            break;
        case StateHome::Home:
            setStateHome(state.constData(), "state");
            break;
        case StateHome::None:
            setStateHome("home", nullptr);
            break;
        }
        if (::chdir(QFile::encodeName(path("d")).constData()) != 0)
            throw ChildSetupError("cannot enter the directory");
        if (c.needs & FileUnwritable)
            requireRefused(file, O_WRONLY);
        if (c.needs & FileUnreadable)
            requireRefused(file, O_RDONLY);
        if (c.needs & DirectoryClosed)
            requireRefused(path("d/probe"), O_WRONLY | O_CREAT | O_EXCL);
        return runOperation(c.op, m_messages);
    });
    // Readable again for the checks below, whoever runs them.
    ::chmod(QFile::encodeName(path("d")).constData(), 0755);
    ::chmod(QFile::encodeName(file).constData(), 0644);
    ASSERT_TRUE(child.ok) << child.text;
    EXPECT_EQ(child.text, c.report);
    if (c.after)
        EXPECT_EQ(readFile("d/rus.dms"), *c.after);
    else
        EXPECT_FALSE(QFile::exists(file));
    // Nothing was left beside the file, nor in the state folder, which was made, its user's alone,
    // only where a copy went there.
    EXPECT_EQ(entryNames(path("d")), c.after ? QStringLiteral("rus.dms") : QString());
    const QString made = c.stateHome == StateHome::Home ? path("state/.local/state/tallivo")
                                                        : path("state/tallivo");
    const bool copied = c.op == Op::Save && (c.needs & DirectoryClosed) && c.fileMode
        && c.stateHome != StateHome::None;
    struct stat st;
    const bool there = ::stat(QFile::encodeName(made).constData(), &st) == 0;
    EXPECT_EQ(there, copied);
    if (there) {
        EXPECT_EQ(st.st_mode & 07777, mode_t(0700));
        EXPECT_EQ(entryNames(made), QString());
    }
}

INSTANTIATE_TEST_SUITE_P(DenominationFiles, Access, testing::ValuesIn(kAccessCases),
    [](const auto &info) { return std::string(info.param.name); });

// ---- A full disk: a small tmpfs, filled but for 64 KiB, and more than that to write.

void fillTheDisk(const char *filler, qint64 leaveFree)
{
    const int fd = ::open(filler, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        throw ChildSetupError("cannot make the filler");
    const std::string block(4096, 'f');
    off_t size = 0;
    for (;;) {
        const ssize_t n = ::write(fd, block.data(), block.size());
        if (n <= 0)
            break;
        size += n;
    }
    const bool ok = ::ftruncate(fd, size - leaveFree) == 0;
    ::close(fd);
    if (!ok)
        throw ChildSetupError("cannot shorten the filler");
}

class FullDisk : public FilesTest, public testing::WithParamInterface<Op>
{ };

TEST_P(FullDisk, FailedWriteLeavesTheOldFileAndIsReported)
{
    const Op op = GetParam();
    ASSERT_TRUE(QDir().mkdir(QStringLiteral("disk")));
    const QString disk = path("disk");
    const ChildResult child = runInChild([&] {
        mountPrivateTmpfs(disk, "512k");
        if (::chdir(QFile::encodeName(disk).constData()) != 0)
            throw ChildSetupError("cannot enter the tmpfs");
        const std::string old = oldContent();
        {
            QFile file(QStringLiteral("rus.dms"));
            if (!file.open(QIODevice::WriteOnly) || file.write(old.data(), qint64(old.size())) < 0)
                throw ChildSetupError("cannot write the old file");
        }
        constexpr qint64 kFree = 64 * 1024;
        fillTheDisk("filler", kFree);

        // About 200 KB for the save, 100 KiB for the append: neither fits in 64 KiB.
        ValueList list;
        std::string fresh = fillNumbered(list, "new ", 20000);
        const std::string text(100 * 1024, '8');
        if (op == Op::Append)
            fresh = old + text + "\r\n";
        struct statvfs fs;
        if (::statvfs(".", &fs) != 0 || qint64(fs.f_bavail * fs.f_frsize) >= qint64(fresh.size()))
            throw ChildSetupError("the disk is not full enough");

        const auto run = [&] {
            if (op == Op::Save)
                reported(SaveDenominationFile(0, list));
            else
                reported(AppendDenomination(0, QString::fromStdString(text)));
        };
        run();
        std::string report = joined(m_messages) + ";"
            + fileState(readFile("disk/rus.dms"), old, fresh) + ";" + entryNames().toStdString();
        // With room again, the same operation goes through.
        m_messages.clear();
        ::unlink("filler");
        run();
        return report + ";" + joined(m_messages) + ";"
            + fileState(readFile("disk/rus.dms"), old, fresh);
    });
    ASSERT_TRUE(child.ok) << child.text;
    EXPECT_EQ(child.text, std::string(kCannotWrite) + ";old;filler,rus.dms;;new");
}

INSTANTIATE_TEST_SUITE_P(DenominationFiles, FullDisk, testing::Values(Op::Save, Op::Append),
    [](const auto &info) { return std::string(info.param == Op::Save ? "Save" : "Append"); });
} // namespace
