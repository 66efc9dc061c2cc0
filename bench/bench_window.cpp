// The main window's cost against baselines measured in the same run; prints ratios only.
//   start-up: process start to the first frame of the main window, against a minimal Qt Widgets
//             program that shows an empty window of the same size, and against one whose window
//             shows one line of text in the window's font (finding and loading a font is most of
//             what any window with text costs beyond an empty one);
//   10^6 rows: loading a file of a million denominations into the window and showing its first
//              frame, against loading the same file into a value list alone and against a mawk
//              dedupe of the same file (first occurrence kept, case ignored), in the same rounds.
//   start-up on a display: the real program, through its own entry point, on an X server of the
//             benchmark's own (Xvfb) with a session bus of its own, from process start to its
//             window's first complete frame, against bench_plain_window (the same widgets in the
//             same font and nothing else) and against an empty window; OTHER, when given, is
//             another build of the program measured in the same rounds (before and after).
//             Then the same with the file of a million denominations, the program and OTHER
//             against the mawk dedupe of that file and against each other.
//             The frame is watched from outside the program: the benchmark asks the X server
//             (DAMAGE extension) to report drawing into each new top-level window, and the
//             frame is complete when the drawing reported on the mapped window covers all of it.
// The other measures run on Qt's offscreen platform, so that a display does not take part.
//     bench_window [ROUNDS [OTHER]]

#include "Ugeneral.h"
#include "application.h"
#include "bench_support.h"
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
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <xcb/damage.h>
#include <xcb/xcb.h>

#include <map>
#include <set>

namespace {

long long now()
{
    timespec t {};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (long long)t.tv_sec * 1000000000LL + t.tv_nsec;
}

using bench::median;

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
    const FileOutcome loaded = LoadDenominationFile(0, list);
    const long long end = now();
    if (loaded.result != FileResult::Done || loaded.repaired || list.entryCount() == 0)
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

// Starts a helper with its standard output on a pipe and returns the first line it writes there,
// within the time; empty when it does not.
std::string spawnAndReadLine(std::vector<std::string> arguments, pid_t &pid, int fdInChild)
{
    // Both ends close in the child but for the copy that dup2 makes, which must not be made
    // from a descriptor of that very number.
    int channel[2];
    if (pipe2(channel, O_CLOEXEC) != 0)
        return {};
    if (channel[1] == fdInChild) {
        const int moved = fcntl(channel[1], F_DUPFD_CLOEXEC, fdInChild + 1);
        close(channel[1]);
        channel[1] = moved;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, channel[1], fdInChild);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<char *> argv;
    for (std::string &argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(channel[1]);
    std::string line;
    if (spawned == 0) {
        pollfd ready {channel[0], POLLIN, 0};
        char c = 0;
        while (poll(&ready, 1, 30000) == 1 && read(channel[0], &c, 1) == 1 && c != '\n')
            line += c;
    } else {
        pid = 0;
    }
    close(channel[0]);
    return line;
}

void stop(pid_t &pid)
{
    if (pid > 0) {
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
    }
    pid = 0;
}

// An X server and a session bus of the benchmark's own, and its connection that watches the
// windows that the measured programs create.
class OwnDisplay
{
public:
    bool start()
    {
        m_display = spawnAndReadLine(
            {"Xvfb", "-displayfd", "3", "-screen", "0", "1024x768x24", "-nolisten", "tcp"}, m_xvfb,
            3);
        if (m_display.empty())
            return false;
        m_display.insert(0, ":");
        m_bus = spawnAndReadLine(
            {"dbus-daemon", "--session", "--nofork", "--print-address=1"}, m_dbus, 1);
        if (m_bus.empty())
            return false;
        m_connection = xcb_connect(m_display.c_str(), nullptr);
        if (xcb_connection_has_error(m_connection))
            return false;
        const xcb_query_extension_reply_t *damage
            = xcb_get_extension_data(m_connection, &xcb_damage_id);
        if (!damage || !damage->present)
            return false;
        m_damageEvent = damage->first_event + XCB_DAMAGE_NOTIFY;
        free(xcb_damage_query_version_reply(m_connection,
            xcb_damage_query_version(
                m_connection, XCB_DAMAGE_MAJOR_VERSION, XCB_DAMAGE_MINOR_VERSION),
            nullptr));
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
        const uint32_t events = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(m_connection, m_root, XCB_CW_EVENT_MASK, &events);
        xcb_flush(m_connection);
        return true;
    }

    ~OwnDisplay()
    {
        if (m_connection)
            xcb_disconnect(m_connection);
        stop(m_dbus);
        stop(m_xvfb);
    }

    // Nanoseconds from the spawn of the program to its window's first complete frame; negative
    // when the program ends first or no frame comes within half a minute.
    double startUpOnce(const std::string &program, const char *argument, const QString &directory)
    {
        std::vector<std::string> environment;
        for (char **variable = environ; *variable; ++variable) {
            const std::string entry = *variable;
            const auto replaced = [&](const char *name) { return entry.rfind(name, 0) == 0; };
            if (!replaced("DISPLAY=") && !replaced("DBUS_SESSION_BUS_ADDRESS=")
                && !replaced("QT_QPA_PLATFORM=") && !replaced("WAYLAND_DISPLAY="))
                environment.push_back(entry);
        }
        environment.push_back("DISPLAY=" + m_display);
        environment.push_back("DBUS_SESSION_BUS_ADDRESS=" + m_bus);
        environment.push_back("QT_QPA_PLATFORM=xcb");
        std::vector<char *> envp;
        for (std::string &entry : environment)
            envp.push_back(entry.data());
        envp.push_back(nullptr);
        std::string path = program;
        std::string extra = argument ? argument : "";
        std::vector<char *> argv {path.data()};
        if (argument)
            argv.push_back(extra.data());
        argv.push_back(nullptr);
        const std::string where = QFile::encodeName(directory).toStdString();

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addchdir_np(&actions, where.c_str());
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        pid_t pid = 0;
        const long long start = now();
        const int spawned
            = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        if (spawned != 0)
            return -1;

        struct Window
        {
            int width = 0, height = 0;
            bool mapped = false;
            int x1 = 0, y1 = 0, x2 = 0, y2 = 0; // the drawing reported so far, as one box
        };
        std::map<xcb_window_t, Window> windows;
        std::map<xcb_damage_damage_t, xcb_window_t> damages;
        long long end = -1;
        const long long deadline = start + 30000000000LL;
        while (end < 0 && now() < deadline) {
            xcb_generic_event_t *event = xcb_poll_for_event(m_connection);
            if (!event) {
                if (xcb_connection_has_error(m_connection))
                    break;
                pollfd ready {xcb_get_file_descriptor(m_connection), POLLIN, 0};
                poll(&ready, 1, 100);
                if (waitpid(pid, nullptr, WNOHANG) == pid) {
                    pid = 0;
                    break;
                }
                continue;
            }
            const int type = event->response_type & 0x7f;
            if (type == XCB_CREATE_NOTIFY) {
                const auto *created = reinterpret_cast<xcb_create_notify_event_t *>(event);
                if (created->parent == m_root) {
                    // Asked for at once: the program draws only after the window is mapped
                    // and exposed, which takes it longer than this round trip.
                    const xcb_damage_damage_t damage = xcb_generate_id(m_connection);
                    xcb_damage_create(m_connection, damage, created->window,
                        XCB_DAMAGE_REPORT_LEVEL_BOUNDING_BOX);
                    xcb_flush(m_connection);
                    damages[damage] = created->window;
                    windows[created->window] = {created->width, created->height};
                }
            } else if (type == XCB_MAP_NOTIFY) {
                const auto *mapped = reinterpret_cast<xcb_map_notify_event_t *>(event);
                const auto found = windows.find(mapped->window);
                if (found != windows.end())
                    found->second.mapped = true;
            } else if (type == XCB_CONFIGURE_NOTIFY) {
                const auto *configured = reinterpret_cast<xcb_configure_notify_event_t *>(event);
                const auto found = windows.find(configured->window);
                if (found != windows.end()) {
                    found->second.width = configured->width;
                    found->second.height = configured->height;
                }
            } else if (type == m_damageEvent) {
                const auto *drawn = reinterpret_cast<xcb_damage_notify_event_t *>(event);
                const auto window = windows.find(drawn->drawable);
                if (window != windows.end() && window->second.mapped) {
                    Window &w = window->second;
                    const xcb_rectangle_t &box = drawn->area;
                    if (w.x2 == 0 && w.y2 == 0) {
                        w.x1 = box.x;
                        w.y1 = box.y;
                    }
                    w.x1 = std::min<int>(w.x1, box.x);
                    w.y1 = std::min<int>(w.y1, box.y);
                    w.x2 = std::max<int>(w.x2, box.x + box.width);
                    w.y2 = std::max<int>(w.y2, box.y + box.height);
                    if (w.width > 1 && w.x1 <= 0 && w.y1 <= 0 && w.x2 >= w.width
                        && w.y2 >= w.height)
                        end = now();
                }
                // Keeps the reports coming: each one covers what was drawn since the last.
                xcb_damage_subtract(m_connection, drawn->damage, XCB_NONE, XCB_NONE);
                xcb_flush(m_connection);
            }
            free(event);
        }
        for (const auto &damage : damages)
            xcb_damage_destroy(m_connection, damage.first);
        xcb_flush(m_connection);
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        // The errors for damages of windows that are gone by now, and any late event.
        xcb_aux_sync_and_drain();
        return end < 0 ? -1 : double(end - start);
    }

private:
    void xcb_aux_sync_and_drain()
    {
        free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
        while (xcb_generic_event_t *event = xcb_poll_for_event(m_connection))
            free(event);
    }

    pid_t m_xvfb = 0;
    pid_t m_dbus = 0;
    std::string m_display;
    std::string m_bus;
    xcb_connection_t *m_connection = nullptr;
    xcb_window_t m_root = 0;
    int m_damageEvent = -1;
};

// The start-up rounds on the benchmark's own display, interleaved, first with the small lists in
// directory, then with the million in big (bigRounds) against mawk on the same file; false when
// the display or a program does not start.
bool startUpOnDisplay(
    int rounds, const QString &directory, int bigRounds, const QString &big, const char *other)
{
    OwnDisplay display;
    if (!display.start()) {
        std::fprintf(stderr,
            "bench_window: cannot start Xvfb with DAMAGE and a session bus "
            "(tools/install-deps build bench)\n");
        return false;
    }
    struct Program
    {
        const char *name;
        std::string path;
        const char *argument;
        std::vector<double> times;
    };
    std::vector<Program> programs {{"empty", TALLIVO_PLAIN_WINDOW, "--empty", {}},
        {"plain", TALLIVO_PLAIN_WINDOW, nullptr, {}}, {"program", TALLIVO_PROGRAM, nullptr, {}}};
    if (other)
        programs.push_back({"other", other, nullptr, {}});
    // One round first, not counted: the file system's caches are then warm for all alike.
    for (int i = -1; i < rounds; ++i) {
        for (Program &program : programs) {
            const double time = display.startUpOnce(program.path, program.argument, directory);
            if (time < 0) {
                std::fprintf(stderr, "bench_window: %s showed no frame on the display\n",
                    program.path.c_str());
                return false;
            }
            if (i >= 0)
                program.times.push_back(time);
        }
    }
    const double empty = median(programs[0].times);
    const double plain = median(programs[1].times);
    const double program = median(programs[2].times);
    std::printf("start-up on a display (Xvfb and a session bus), process start to the first "
                "complete frame, median of %d: program / plain window with the same widgets = "
                "%.2f (target at most 1.05) %s; program / empty window = %.2f; plain window / "
                "empty window = %.2f\n",
        rounds, program / plain, bench::verdict(program / plain, 1.05), program / empty,
        plain / empty);
    if (other) {
        const double before = median(programs[3].times);
        std::printf("  same rounds, OTHER (%s): OTHER / plain window = %.2f; OTHER / empty window "
                    "= %.2f; program / OTHER = %.2f\n",
            other, before / plain, before / empty, program / before);
    }

    // Only the program and OTHER load the file; the plain windows would measure nothing new.
    programs.erase(programs.begin(), programs.begin() + 2);
    for (Program &program : programs)
        program.times.clear();
    std::vector<double> dedupes;
    const std::string file = QFile::encodeName(big + QStringLiteral("/rus.dms")).toStdString();
    for (int i = -1; i < bigRounds; ++i) {
        for (Program &program : programs) {
            const double time = display.startUpOnce(program.path, program.argument, big);
            if (time < 0) {
                std::fprintf(stderr, "bench_window: %s showed no frame with 10^6 rows\n",
                    program.path.c_str());
                return false;
            }
            if (i >= 0)
                program.times.push_back(time);
        }
        const double dedupe = bench::mawkDedupeSeconds(file) * 1e9;
        if (i >= 0)
            dedupes.push_back(dedupe);
    }
    const double dedupe = median(dedupes);
    const double loaded = median(programs[0].times);
    std::printf("10^6 rows on a display, process start to the first complete frame, median of %d: "
                "program / %s on the same file = %.2f\n",
        bigRounds, bench::kDedupe, loaded / dedupe);
    if (other) {
        const double before = median(programs[1].times);
        std::printf("  same rounds, OTHER: OTHER / mawk = %.2f; program / OTHER = %.2f (target "
                    "at most 1.00) %s\n",
            before / dedupe, loaded / before, bench::verdict(loaded / before, 1.00));
    }
    return true;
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
                "(target at most 1.20) %s\n",
        rounds, median(window) / median(empty),
        bench::verdict(median(window) / median(empty), 1.20));
    std::printf("start-up to the first frame, median of %d: main window / window with one line "
                "of text = %.2f; that window / empty window = %.2f\n",
        rounds, median(window) / median(text), median(text) / median(empty));
    QTemporaryDir big;
    if (!big.isValid())
        return 1;
    QByteArray million;
    million.reserve(8 * 1000000);
    for (int i = 1; i <= 1000000; ++i)
        million += QByteArray::number(i) + "\r\n";
    writeFile(big.filePath(QStringLiteral("rus.dms")), million);
    writeFile(big.filePath(QStringLiteral("ue.dms")), QByteArray("100\r\n20\r\n"));
    const int bigRounds = std::max(5, rounds / 3);
    if (!startUpOnDisplay(
            rounds, directory.path(), bigRounds, big.path(), argc >= 3 ? argv[2] : nullptr))
        return 1;

    QDir::setCurrent(big.path());
    Application application;
    const std::string file
        = QFile::encodeName(big.filePath(QStringLiteral("rus.dms"))).toStdString();
    std::vector<double> shown, loaded, dedupes;
    for (int i = 0; i < bigRounds; ++i) {
        loaded.push_back(loadListOnce());
        shown.push_back(windowOnce());
        dedupes.push_back(bench::mawkDedupeSeconds(file) * 1e9);
    }
    const double againstDedupe = median(shown) / median(dedupes);
    std::printf("10^6 rows, median of %d: loaded and shown in the window / loaded into a value "
                "list = %.2f (target at most 1.50) %s; loaded into a value list / mawk = %.2f\n",
        bigRounds, median(shown) / median(loaded),
        bench::verdict(median(shown) / median(loaded), 1.50), median(loaded) / median(dedupes));
    std::printf("10^6 rows, median of %d: loaded and shown in the window / %s on the same file "
                "= %.2f (target at most 0.40) %s\n",
        bigRounds, bench::kDedupe, againstDedupe, bench::verdict(againstDedupe, 0.40));
    return 0;
}
