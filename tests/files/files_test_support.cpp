/*
 * Gives file cases a scratch directory, a record of what the user would be told, and builders for
 * inputs and expected bytes. SetUp points g_recorded at the fixture's message list, reported()
 * appends to it and TearDown clears it, so outcomes belong between the two. On POSIX, runInChild
 * forks a process for a body that changes mounts, environment or user, and brings its text back
 * through a pipe. The helpers for such a body throw ChildSetupError rather than use gtest
 * assertions, because a failure recorded in the child does not reach the parent's results.
 */
#include "files_test_support.h"

#include "cp1251.h"
#include "denomination_files.h"
#include "file_messages.h"
#include "file_steps.h"
#include "message.h"
#include "value_list.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStringEncoder>

#include <fstream>
#include <sstream>

#ifdef TALLIVO_POSIX_TESTS
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
// The stream buffers the text, so a refusal by the kernel may show only when close() flushes it;
// that is why the state is tested after the close.
void writeProcFile(const char *name, const std::string &text)
{
    std::ofstream out(name);
    out << text;
    out.close();
    if (!out)
        throw ChildSetupError(std::string("cannot write ") + name);
}

// One write may take only part of the text, so the pointer and the remainder move on by what was
// taken. An interrupted call is repeated; another error ends the writing without a report.
void writeAll(int fd, const std::string &text)
{
    const char *p = text.data();
    size_t left = text.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        p += n;
        left -= size_t(n);
    }
}
} // namespace
#endif

namespace {
// The running case's messages.
QStringList *g_recorded = nullptr;
} // namespace

// The assertions on the two folders come first: when one fails, SetUp returns before g_recorded is
// set and before a message handler is in place.
void FilesTest::SetUp()
{
    ASSERT_TRUE(m_dir.isValid());
    ASSERT_TRUE(m_home.isValid());
    g_recorded = &m_messages;
    // The operations return what happened; only the window turns it into a message box.
    setMessageHandler([](const QString &text) {
        ADD_FAILURE() << "a message box from below the window: " << text.toStdString();
    });
}

// g_recorded must be cleared here, since it points into the fixture, which is destroyed after this
// call.
void FilesTest::TearDown()
{
    // A case that armed a step or counted steps leaves nothing of it to the next.
    resetFileSteps();
    setMessageHandler(nullptr);
    g_recorded = nullptr;
    EXPECT_TRUE(m_dir.restore());
#ifdef TALLIVO_POSIX_TESTS
    // A case may leave files that only their owner's mode bits protect; let the clean-up through.
    ::chmod(QFile::encodeName(m_dir.path()).constData(), 0700);
#endif
}

QString FilesTest::path(const char *name) const
{
    return m_dir.path(QString::fromUtf8(name));
}

QString FilesTest::stateFolder() const
{
    return m_home.path() + QStringLiteral("/state/tallivo");
}

// Binary mode keeps "\r\n" and other bytes as given on each platform. The close comes before the
// check so that an error in the final flush fails the case too.
void FilesTest::writeFile(const char *name, const std::string &bytes) const
{
    std::ofstream out(QFile::encodeName(path(name)).toStdString(), std::ios::binary);
    out << bytes;
    out.close();
    ASSERT_TRUE(out) << "cannot write " << name;
}

// A file that cannot be opened reads as an empty string, the same as an empty file.
std::string FilesTest::readFile(const char *name) const
{
    std::ifstream in(QFile::encodeName(path(name)).toStdString(), std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

#ifdef TALLIVO_POSIX_TESTS
void FilesTest::openDirectoryToOthers() const
{
    ASSERT_EQ(::chmod(QFile::encodeName(m_dir.path()).constData(), 0755), 0);
}
#endif

void fillKeys(ValueList &list, const std::vector<std::string> &utf8Keys)
{
    for (const std::string &key : utf8Keys)
        list.append(QString::fromStdString(key), QStringLiteral("0"));
}

// The expected bytes hold the keys alone, without the "0" values: prefix "k" and count 2 give
// "k0\r\nk1\r\n". A count of zero adds no row and gives an empty text.
std::string fillNumbered(ValueList &list, const char *prefix, int count)
{
    std::string bytes;
    for (int i = 0; i < count; ++i) {
        const std::string key = prefix + std::to_string(i);
        list.append(QString::fromStdString(key), QStringLiteral("0"));
        bytes += key + "\r\n";
    }
    return bytes;
}

// Outside a running case there is no list to append to; that is a test failure, but the result is
// still returned. In a forked child the append changes only the child's copy of the list, so the
// body has to return the messages as text if the parent is to see them.
FileResult reported(const FileOutcome &outcome)
{
    if (g_recorded)
        *g_recorded << fileMessages(outcome);
    else
        ADD_FAILURE() << "an outcome told outside a files case";
    return outcome.result;
}

std::string joined(const QStringList &messages)
{
    return messages.join(QLatin1Char('|')).toStdString();
}

// A failed load is a non-fatal failure, so the rows of whatever the list then holds are still
// returned.
std::string loadedRows(int currencyIndex)
{
    ValueList list;
    EXPECT_EQ(reported(LoadDenominationFile(currencyIndex, list)), FileResult::Done)
        << "currency " << currencyIndex;
    return rows(list);
}

QString entryNames(const QString &directory)
{
    return QDir(directory)
        .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)
        .join(QLatin1Char(','));
}

bool makeThing(Thing thing, const QString &path)
{
    switch (thing) {
    // Nothing succeeds without touching the path, so one table of cases can include the missing
    // file.
    case Thing::Nothing:
        return true;
    case Thing::Directory:
        return QDir().mkdir(path);
#ifdef TALLIVO_POSIX_TESTS
    case Thing::Fifo:
        return ::mkfifo(QFile::encodeName(path).constData(), 0644) == 0;
    // The link leads to a device whose reading never reaches an end, so a reader without a size
    // limit would not stop.
    case Thing::LinkToDevZero:
        return ::symlink("/dev/zero", QFile::encodeName(path).constData()) == 0;
    // The target is relative, so it is looked for in the link's own directory.
    case Thing::DanglingLink:
        return ::symlink("no-such-file", QFile::encodeName(path).constData()) == 0;
#else
    default:
        break;
#endif
    }
    return false;
}

// The text is 790 bytes long: ten lines of 7 bytes and ninety of 8, counting "\r\n".
std::string oldContent()
{
    std::string old;
    for (int i = 0; i < 100; ++i)
        old += "old " + std::to_string(i) + "\r\n";
    return old;
}

// The old content is compared first, so it wins if both contents are equal. Only an exact match
// counts: 400 of the 790 old bytes give "a mix of 400 bytes".
std::string fileState(const std::string &bytes, const std::string &old, const std::string &fresh)
{
    if (bytes == old)
        return "old";
    if (bytes == fresh)
        return "new";
    return "a mix of " + std::to_string(bytes.size()) + " bytes";
}

#ifdef TALLIVO_POSIX_TESTS
// The parent reads until the pipe closes or the deadline passes, then reaps the child and judges
// its exit status. The body works on a copy of the parent's memory, so changes to captured
// variables are lost and only the returned string comes back.
ChildResult runInChild(const std::function<std::string()> &body, int deadlineSeconds)
{
    int channel[2];
    if (::pipe2(channel, O_CLOEXEC) != 0)
        return {false, errorText("pipe")};
    // Unflushed stdio output would be copied into the child by fork and printed twice.
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(channel[0]);
        ::close(channel[1]);
        return {false, errorText("fork")};
    }
    if (pid == 0) {
        ::close(channel[0]);
        // Status 2 marks a body that threw; the reason travels through the same pipe as a normal
        // result, and the status tells the two apart.
        int status = 0;
        std::string out;
        try {
            out = body();
        } catch (const std::exception &e) {
            out = e.what();
            status = 2;
        } catch (...) {
            out = "unknown exception";
            status = 2;
        }
        writeAll(channel[1], out);
        // _exit skips exit handlers and static destructors, which belong to the parent's run, and
        // also stdio's own flush, so the flush is done by hand.
        std::fflush(nullptr);
        ::_exit(status);
    }
    ::close(channel[1]);

    // The parent's copy of the write end has to be closed by now, or read() would never report the
    // end of the data.
    std::string text;
    bool timedOut = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(deadlineSeconds);
    for (;;) {
        // The time left is computed anew on each round, so interruptions and small chunks do not
        // extend the deadline.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now())
                              .count();
        if (left <= 0) {
            timedOut = true;
            break;
        }
        pollfd waiting {channel[0], POLLIN, 0};
        const int ready = ::poll(&waiting, 1, int(left));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            continue;
        char chunk[4096];
        const ssize_t n = ::read(channel[0], chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        // Zero means that the write end is closed, normally because the child has exited.
        if (n <= 0)
            break;
        text.append(chunk, size_t(n));
    }
    ::close(channel[0]);
    if (timedOut)
        ::kill(pid, SIGKILL);
    // The child is waited for after a kill as well, so that no zombie stays behind. The timeout is
    // reported before the status is looked at; otherwise it would appear as a death by SIGKILL.
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) { }
    if (timedOut)
        return {false, "the child did not finish within " + std::to_string(deadlineSeconds) + " s"};
    if (WIFSIGNALED(status))
        return {false, "the child died of signal " + std::to_string(WTERMSIG(status))};
    if (WEXITSTATUS(status) != 0)
        return {false, "the child failed: " + text};
    return {true, text};
}

void mountPrivateTmpfs(const QString &dir, const char *size)
{
    if (::geteuid() == 0) {
        if (::unshare(CLONE_NEWNS) != 0)
            throw ChildSetupError(errorText("unshare(CLONE_NEWNS)"));
    } else {
        // Without root, a user namespace of our own gives the right to mount.
        const uid_t uid = ::geteuid();
        // Both ids are read before unshare, because in the new user namespace they have no mapping
        // until the maps are written.
        const gid_t gid = ::getegid();
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
            throw ChildSetupError(errorText("unshare(CLONE_NEWUSER | CLONE_NEWNS)"));
        // The kernel lets an unprivileged process write gid_map only after setgroups is denied. A
        // map line such as "0 1000 1" makes outside id 1000 appear as root inside, for one id.
        writeProcFile("/proc/self/setgroups", "deny");
        writeProcFile("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1");
        writeProcFile("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1");
    }
    // With shared propagation, the new mount would also appear outside this namespace.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        throw ChildSetupError(errorText("making the mounts private"));
    const std::string options = std::string("size=") + size;
    if (::mount("tmpfs", QFile::encodeName(dir).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
            options.c_str())
        != 0)
        throw ChildSetupError(errorText("mounting a tmpfs"));
}

// The open does not block on a FIFO, thanks to O_NONBLOCK. Another error, such as a missing file,
// also throws, since it would not show that permissions are what stops the process.
void requireRefused(const QString &path, int flags)
{
    const int fd
        = ::open(QFile::encodeName(path).constData(), flags | O_CLOEXEC | O_NONBLOCK, 0644);
    if (fd >= 0) {
        ::close(fd);
        if (flags & O_CREAT)
            ::unlink(QFile::encodeName(path).constData());
        throw ChildSetupError(path.toStdString() + " is open to this process");
    }
    if (errno != EACCES && errno != EROFS)
        throw ChildSetupError(errorText("opening was refused for another reason"));
}
#endif

#ifdef TALLIVO_POSIX_TESTS
void mountReadOnly(const QString &dir)
{
    if (::unshare(CLONE_NEWNS) != 0)
        throw ChildSetupError(errorText("unshare(CLONE_NEWNS)"));
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        throw ChildSetupError(errorText("making the mounts private"));
    // It takes two mounts: the bind makes dir a mount point of its own, and the remount then sets
    // the read-only flag, which a plain bind ignores.
    const QByteArray native = QFile::encodeName(dir);
    if (::mount(native.constData(), native.constData(), nullptr, MS_BIND, nullptr) != 0
        || ::mount(nullptr, native.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr)
            != 0)
        throw ChildSetupError(errorText("mounting the directory read-only"));
    // A current directory inside it still stands on the mount beneath.
    char current[4096];
    if (!::getcwd(current, sizeof current) || ::chdir(current) != 0)
        throw ChildSetupError(errorText("entering the current directory anew"));
}

void setStateHome(const char *home, const char *stateHome)
{
    const auto put = [](const char *name, const char *value) {
        if (value ? ::setenv(name, value, 1) : ::unsetenv(name))
            throw ChildSetupError(errorText(name));
    };
    put("HOME", home);
    put("XDG_STATE_HOME", stateHome);
}

namespace {
// useradd and userdel take the account files' lock, which another test program may hold.
bool runAccountTool(const std::string &command)
{
    // Any failure is retried, not just a held lock, so a lasting one costs about five seconds of
    // pauses before false is returned.
    for (int attempt = 0; attempt < 50; ++attempt) {
        const int status = std::system((command + " >/dev/null 2>&1").c_str());
        if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}
} // namespace

TestAccount::TestAccount()
{
    static std::atomic<int> made {0};
    if (::geteuid() != 0) {
        ADD_FAILURE() << "making an account for the case needs root";
        return;
    }
    // The process id keeps test programs running at once apart, and the counter keeps accounts
    // within one program apart, as in "tallivo-t1234-0".
    m_name = "tallivo-t" + std::to_string(::getpid()) + "-" + std::to_string(made++);
    if (!runAccountTool(
            "useradd --no-create-home --user-group --shell /usr/sbin/nologin " + m_name)) {
        ADD_FAILURE() << "useradd " << m_name << " failed";
        return;
    }
    const passwd *account = ::getpwnam(m_name.c_str());
    if (!account) {
        ADD_FAILURE() << "no account " << m_name << " after useradd";
        return;
    }
    m_ids = {account->pw_uid, account->pw_gid};
    m_valid = true;
}

TestAccount::~TestAccount()
{
    if (m_valid) {
        EXPECT_TRUE(runAccountTool("userdel " + m_name)) << "userdel " << m_name;
    }
}

// lchown changes a symbolic link itself, not the file it leads to.
void TestAccount::give(const QString &path) const
{
    ASSERT_TRUE(m_valid);
    ASSERT_EQ(::lchown(QFile::encodeName(path).constData(), m_ids.user, m_ids.group), 0)
        << path.toStdString();
}

void TestAccount::become() const
{
    if (!m_valid)
        throw ChildSetupError("there is no account to become");
    // The order matters: once setuid has given up root, the process may no longer change its
    // groups.
    if (::setgroups(0, nullptr) != 0 || ::setgid(m_ids.group) != 0 || ::setuid(m_ids.user) != 0)
        throw ChildSetupError(errorText("becoming the account"));
    // A successful return to root is the failure here: setuid(0) must be refused, or a permission
    // case would prove nothing.
    if (::getuid() != m_ids.user || ::geteuid() != m_ids.user || ::setuid(0) == 0)
        throw ChildSetupError("privileges were not dropped");
}
#endif

std::string markedText(const std::string &text, const std::string &encoding, const char *from)
{
    // The mark is put on by hand because an encoding named with its byte order is converted
    // without one. "A" in UTF-16LE thus becomes FF FE 41 00.
    std::string mark;
    if (encoding == "UTF-8")
        mark = "\xEF\xBB\xBF";
    else if (encoding == "UTF-16LE")
        mark = "\xFF\xFE";
    else if (encoding == "UTF-16BE")
        mark = "\xFE\xFF";
    else
        ADD_FAILURE() << "no mark for " << encoding;
#ifdef TALLIVO_POSIX_TESTS
    QProcess iconv;
    iconv.start(QStringLiteral("iconv"),
        {QStringLiteral("-f"), QString::fromLatin1(from), QStringLiteral("-t"),
            QString::fromStdString(encoding)});
    if (!iconv.waitForStarted()) {
        ADD_FAILURE() << "iconv does not start";
        return mark;
    }
    iconv.write(text.data(), qint64(text.size()));
    // iconv reads its input to the end, so it would not finish while the channel stays open.
    iconv.closeWriteChannel();
    const bool ended = iconv.waitForFinished(30000);
    const QByteArray converted = iconv.readAllStandardOutput();
    EXPECT_TRUE(ended && iconv.exitStatus() == QProcess::NormalExit && iconv.exitCode() == 0)
        << "iconv -t " << encoding << ": " << iconv.readAllStandardError().toStdString();
#else
    // A mark at the start of the text is one of its characters, as iconv takes it.
    constexpr auto keepMark = QStringConverter::Flag::ConvertInitialBom;
    QStringEncoder encoder(QString::fromStdString(encoding).toLatin1().constData(), keepMark);
    QStringDecoder utf8(QStringConverter::Utf8, keepMark);
    const QByteArray converted = encoder(std::string(from) == "UTF-8"
            ? QString(utf8(QByteArrayView(text.data(), qsizetype(text.size()))))
            : fromAnsi(text.data(), qsizetype(text.size())));
#endif
    return mark + converted.toStdString();
}
