#include "Ugeneral.h"
#include "input_box.h"
#include "main_window_fixture.h"
#include "speed_button.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>

#include <cerrno>
#include <csignal>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

// Two processes of the program in one directory, each with its own main window (the program
// opened twice, or two cashiers sharing a folder): whatever either adds survives both closes, in
// either order, and whatever either deletes, or an editor deletes meanwhile, stays deleted.

namespace {

// A window in a process of its own, told what to do one line at a time; it answers each with a
// line of its own.
class WindowProcess
{
public:
    ~WindowProcess()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
        for (int fd : {m_toChild, m_fromChild}) {
            if (fd >= 0)
                ::close(fd);
        }
    }

    template<typename Serve>
    bool start(Serve serve)
    {
        int down[2];
        int up[2];
        if (::pipe2(down, O_CLOEXEC) != 0 || ::pipe2(up, O_CLOEXEC) != 0)
            return false;
        std::fflush(nullptr);
        m_pid = ::fork();
        if (m_pid < 0)
            return false;
        if (m_pid == 0) {
            ::close(down[1]);
            ::close(up[0]);
            ::alarm(60);
            serve(down[0], up[1]);
            std::fflush(nullptr);
            ::_exit(testing::Test::HasFailure() ? 1 : 0);
        }
        ::close(down[0]);
        ::close(up[1]);
        m_toChild = down[1];
        m_fromChild = up[0];
        return true;
    }

    // Sends one command and waits for the answer; "no answer" when the child gave none in time.
    std::string ask(const std::string &command)
    {
        const std::string line = command + "\n";
        if (::write(m_toChild, line.data(), line.size()) != ssize_t(line.size()))
            return "no answer: the child is gone";
        return readLine(m_fromChild, 30000);
    }

    // How the child ended: "0" for a normal exit with code 0.
    std::string wait()
    {
        int status = 0;
        if (::waitpid(m_pid, &status, 0) != m_pid)
            return "not waited for";
        m_pid = -1;
        if (WIFSIGNALED(status))
            return "signal " + std::to_string(WTERMSIG(status));
        return std::to_string(WEXITSTATUS(status));
    }

    static std::string readLine(int fd, int timeoutMs)
    {
        std::string line;
        for (;;) {
            pollfd waiting {fd, POLLIN, 0};
            const int ready = ::poll(&waiting, 1, timeoutMs);
            if (ready < 0 && errno == EINTR)
                continue;
            if (ready <= 0)
                return "no answer in time";
            char c;
            const ssize_t n = ::read(fd, &c, 1);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return line.empty() ? "no answer: the child is gone" : line;
            if (c == '\n')
                return line;
            line += c;
        }
    }

    static void reply(int fd, const std::string &text)
    {
        const std::string line = text + "\n";
        if (::write(fd, line.data(), line.size()) != ssize_t(line.size()))
            ::_exit(3);
    }

private:
    pid_t m_pid = -1;
    int m_toChild = -1;
    int m_fromChild = -1;
};

struct TwoWindowsCase
{
    const char *name;
    std::string firstAdds;
    std::string secondAdds;
    bool firstClosesFirst;
    // rus.dms after both closes: the rows of the window that closed last, then what it did not
    // know of.
    std::string saved;
};

const TwoWindowsCase kTwoWindowsCases[] = {
    {"FirstClosesFirst", "A1", "B1", true, "5000\r\n1000\r\n500\r\nB1\r\nA1\r\n"},
    {"SecondClosesFirst", "A1", "B1", false, "5000\r\n1000\r\n500\r\nA1\r\nB1\r\n"},
    {"BothAddTheSameDenomination", "77", "77", true, "5000\r\n1000\r\n500\r\n77\r\n"},
    {"LetterCaseApart", "ab", "AB", false, "5000\r\n1000\r\n500\r\nab\r\n"},
};

class WindowsTest : public MainWindowTest
{
protected:
    // In the child: the real window, driven as a user drives it.
    void serve(int commands, int answers)
    {
        for (;;) {
            const std::string command = WindowProcess::readLine(commands, 60000);
            if (command == "show" && !m_form) {
                createWindow();
                showWindow();
                WindowProcess::reply(answers, HasFailure() ? "failed" : rows());
            } else if (command.rfind("add ", 0) == 0 && m_form) {
                const QString text = QString::fromStdString(command.substr(4));
                answerAdd([&](InputBox &box) {
                    QTest::keyClicks(box.lineEdit(), text);
                    QTest::keyClick(box.lineEdit(), Qt::Key_Return);
                });
                WindowProcess::reply(answers, HasFailure() ? "failed" : rows());
            } else if (command.rfind("delete ", 0) == 0 && m_form) {
                selectRow(std::stoi(command.substr(7)));
                QTest::mouseClick(button("Delete"), Qt::LeftButton);
                WindowProcess::reply(answers, HasFailure() ? "failed" : rows());
            } else if (command == "close" && m_form) {
                m_form->close();
                WindowProcess::reply(answers, m_form->isVisible() ? "still open" : "closed");
                return;
            } else {
                WindowProcess::reply(answers, "unknown command: " + command);
                return;
            }
        }
    }

    // Both windows started in their own processes, each showing the file as it is.
    void startBoth(WindowProcess (&windows)[2])
    {
        prepareFork();
        for (WindowProcess &window : windows)
            ASSERT_TRUE(window.start([this](int in, int out) { serve(in, out); }));
        for (WindowProcess &window : windows)
            ASSERT_EQ(window.ask("show"), "5000=0|1000=0|500=0");
    }

    // Closed through its close path, the window's process ends with exit code 0.
    static void closeWindow(WindowProcess &window)
    {
        EXPECT_EQ(window.ask("close"), "closed");
        EXPECT_EQ(window.wait(), "0");
    }
};

class TwoWindows : public WindowsTest, public testing::WithParamInterface<TwoWindowsCase>
{ };

TEST_P(TwoWindows, NothingEitherAddedIsLost)
{
    const TwoWindowsCase &c = GetParam();
    WindowProcess windows[2];
    ASSERT_NO_FATAL_FAILURE(startBoth(windows));
    // Both windows are up, each with the file as it was, before either adds.
    EXPECT_EQ(windows[0].ask("add " + c.firstAdds), "5000=0|1000=0|500=0|" + c.firstAdds + "=0");
    EXPECT_EQ(windows[1].ask("add " + c.secondAdds), "5000=0|1000=0|500=0|" + c.secondAdds + "=0");
    EXPECT_EQ(readFile("rus.dms").toStdString(),
        "5000\r\n1000\r\n500\r\n" + c.firstAdds + "\r\n" + c.secondAdds + "\r\n");
    WindowProcess &first = windows[c.firstClosesFirst ? 0 : 1];
    WindowProcess &second = windows[c.firstClosesFirst ? 1 : 0];
    closeWindow(first);
    closeWindow(second);
    EXPECT_EQ(readFile("rus.dms").toStdString(), c.saved);
    EXPECT_EQ(readFile("ue.dms"), kUnits);
}

INSTANTIATE_TEST_SUITE_P(SharedDirectory, TwoWindows, testing::ValuesIn(kTwoWindowsCases),
    [](const auto &info) { return std::string(info.param.name); });

// One step of a deletion case: a command to window 0 or 1 with the rows it then shows (or
// "closed"), or, for window -1, rus.dms rewritten as an editor writes it.
struct Step
{
    int window;
    std::string command;
    std::string answer;
};

struct DeletionCase
{
    const char *name;
    std::vector<Step> steps; // after both windows show the file, and before both close
    std::string saved; // rus.dms after both closes, the first window's close first
};

const DeletionCase kDeletionCases[] = {
    {"RowDeletedInOneWindowStaysDeleted", {{0, "delete 2", "5000=0|500=0"}}, "5000\r\n500\r\n"},
    {"RowsDeletedInEachWindowStayDeleted",
        {{0, "delete 2", "5000=0|500=0"}, {1, "delete 3", "5000=0|1000=0"}}, "5000\r\n"},
    {"DeletionInOneWindowBesideAnAdditionInTheOther",
        {{1, "add A1", "5000=0|1000=0|500=0|A1=0"}, {0, "delete 2", "5000=0|500=0"}},
        "5000\r\n500\r\nA1\r\n"},
    // Both windows still show 1000.
    {"LineDeletedByHandWhileOpenStaysDeleted", {{-1, "5000\r\n500\r\n", ""}}, "5000\r\n500\r\n"},
};

class DeletionsElsewhere : public WindowsTest, public testing::WithParamInterface<DeletionCase>
{ };

TEST_P(DeletionsElsewhere, StayDeleted)
{
    const DeletionCase &c = GetParam();
    WindowProcess windows[2];
    ASSERT_NO_FATAL_FAILURE(startBoth(windows));
    for (const Step &step : c.steps) {
        if (step.window < 0)
            writeFile("rus.dms", QByteArray::fromStdString(step.command));
        else
            EXPECT_EQ(windows[step.window].ask(step.command), step.answer) << step.command;
    }
    for (WindowProcess &window : windows)
        closeWindow(window);
    EXPECT_EQ(readFile("rus.dms").toStdString(), c.saved);
}

INSTANTIATE_TEST_SUITE_P(SharedDirectory, DeletionsElsewhere, testing::ValuesIn(kDeletionCases),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
