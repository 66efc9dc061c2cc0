// The main window's cost against baselines measured in the same run; prints ratios only.
//   start-up: process start to the first frame of the main window, against a minimal Qt Widgets
//             program that shows an empty window of the same size, and against one whose window
//             shows one line of text in the window's font (finding and loading a font is most of
//             what any window with text costs beyond an empty one);
//   10^6 rows: loading a file of a million denominations into the window and showing its first
//              frame, against loading the same file into a value list alone.
// Runs on Qt's offscreen platform, so that a display's compositor does not take part.
//     bench_window [ROUNDS]

#include "Ugeneral.h"
#include "application.h"
#include "denomination_files.h"
#include "form.h"
#include "message.h"
#include "value_list.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

long long now()
{
    timespec t {};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (long long)t.tv_sec * 1000000000LL + t.tv_nsec;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Calls done once the window's first frame has been painted and flushed: the paint of the
// top-level comes first in a frame, and a zero timer runs after the rest of that frame.
class FirstFrame : public QObject
{
public:
    FirstFrame(QWidget *window, std::function<void()> done)
        : m_done(std::move(done))
    {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && !m_seen) {
            m_seen = true;
            QTimer::singleShot(0, this, [this] { m_done(); });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_done;
    bool m_seen = false;
};

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || file.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "bench_window: cannot write %s\n", qPrintable(path));
        std::exit(1);
    }
}

// A child's part of the start-up round: the program's own start, or the empty window, then the
// moment of the first frame on standard output.
int runChild(const char *mode, int argc, char **argv)
{
    QApplication qtApplication(argc, argv);
    const bool window = std::strcmp(mode, "--child-window") == 0;
    std::unique_ptr<Application> application;
    std::unique_ptr<QWidget> shown;
    if (window) {
        application = std::make_unique<Application>();
        auto form = std::make_unique<TGeneralForm>();
        application->setMainWindow(form.get());
        shown = std::move(form);
    } else {
        shown = std::make_unique<QWidget>();
        shown->resize(282, 394);
        if (std::strcmp(mode, "--child-text") == 0) {
            shown->setFont(formFont(QStringLiteral("MS Sans Serif"), 11));
            (new QLabel(QStringLiteral("Таливо-Tallivo"), shown.get()))->move(6, 6);
        }
    }
    FirstFrame frame(shown.get(), [] {
        std::printf("%lld\n", now());
        std::fflush(stdout);
        QCoreApplication::quit();
    });
    shown->show();
    QApplication::exec();
    return 0;
}

// Nanoseconds from the spawn of a child to its first frame.
double startUpOnce(const char *mode, const QString &directory)
{
    int channel[2];
    if (pipe(channel) != 0)
        std::exit(1);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, channel[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, channel[0]);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    std::string self = QFile::encodeName(QCoreApplication::applicationFilePath()).toStdString();
    char *arguments[] = {self.data(), const_cast<char *>(mode), nullptr};
    const QString saved = QDir::currentPath();
    QDir::setCurrent(directory);
    pid_t pid = 0;
    const long long start = now();
    const int spawned = posix_spawn(&pid, self.c_str(), &actions, nullptr, arguments, environ);
    QDir::setCurrent(saved);
    posix_spawn_file_actions_destroy(&actions);
    close(channel[1]);
    if (spawned != 0) {
        std::fprintf(stderr, "bench_window: cannot start %s\n", self.c_str());
        std::exit(1);
    }
    std::string out;
    char buffer[64];
    ssize_t n;
    while ((n = read(channel[0], buffer, sizeof buffer)) > 0)
        out.append(buffer, size_t(n));
    close(channel[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || out.empty()) {
        std::fprintf(stderr, "bench_window: the %s child failed\n", mode);
        std::exit(1);
    }
    return double(std::atoll(out.c_str()) - start);
}

// Nanoseconds to load the file of the current directory into a value list.
double loadListOnce()
{
    setMessageHandler([](const QString &) { std::exit(1); });
    const long long start = now();
    ValueList list;
    LoadDenominationFile(0, list);
    const long long end = now();
    if (list.entryCount() == 0)
        std::exit(1);
    return double(end - start);
}

// Nanoseconds from building the main window to its first frame, its list loaded on the way.
double windowOnce()
{
    long long end = 0;
    const long long start = now();
    auto form = std::make_unique<TGeneralForm>();
    FirstFrame frame(form.get(), [&] {
        end = now();
        QCoreApplication::exit();
    });
    form->show();
    QApplication::exec();
    return double(end - start);
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc >= 2 && std::strncmp(argv[1], "--child-", 8) == 0)
        return runChild(argv[1], argc, argv);

    const int rounds = argc >= 2 ? std::max(1, std::atoi(argv[1])) : 15;
    QApplication qtApplication(argc, argv);
    QTemporaryDir directory;
    if (!directory.isValid())
        return 1;
    writeFile(directory.filePath(QStringLiteral("rus.dms")),
        QByteArray("5000\r\n1000\r\n500\r\n100\r\n50\r\n10\r\n5\r\n1\r\n"));
    writeFile(directory.filePath(QStringLiteral("ue.dms")), QByteArray("100\r\n20\r\n"));

    // Alternating the two, so that a slow spell of the machine falls on both alike.
    std::vector<double> window, empty, text;
    for (int i = 0; i < rounds; ++i) {
        empty.push_back(startUpOnce("--child-empty", directory.path()));
        text.push_back(startUpOnce("--child-text", directory.path()));
        window.push_back(startUpOnce("--child-window", directory.path()));
    }
    std::printf("start-up to the first frame, median of %d: main window / empty window = %.2f "
                "(target at most 1.20)\n",
        rounds, median(window) / median(empty));
    std::printf("start-up to the first frame, median of %d: main window / window with one line "
                "of text = %.2f; that window / empty window = %.2f\n",
        rounds, median(window) / median(text), median(text) / median(empty));

    QByteArray million;
    million.reserve(8 * 1000000);
    for (int i = 1; i <= 1000000; ++i)
        million += QByteArray::number(i) + "\r\n";
    writeFile(directory.filePath(QStringLiteral("rus.dms")), million);
    QDir::setCurrent(directory.path());
    Application application;
    const int bigRounds = std::max(1, rounds / 5);
    std::vector<double> shown, loaded;
    for (int i = 0; i < bigRounds; ++i) {
        loaded.push_back(loadListOnce());
        shown.push_back(windowOnce());
    }
    std::printf("10^6 rows, median of %d: loaded and shown in the window / loaded into a value "
                "list = %.2f (target at most 1.50)\n",
        bigRounds, median(shown) / median(loaded));
    return 0;
}
