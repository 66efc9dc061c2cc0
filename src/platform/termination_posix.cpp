#include "termination.h"

#include "application.h"

#include <QSocketNotifier>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {
// Written by the signal handler, read by the notifier on the event loop's side.
int g_signalPipe[2] = {-1, -1};

constexpr std::array<int, 3> kTerminationSignals = {SIGTERM, SIGHUP, SIGINT};
std::array<struct sigaction, kTerminationSignals.size()> g_previousActions;

extern "C" void onTerminationSignal(int)
{
    // Only async-signal-safe calls here; a full pipe just means a close is already pending.
    const int savedErrno = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(g_signalPipe[1], &byte, 1);
    errno = savedErrno;
}

void drainSignalPipe()
{
    char buffer[64];
    while (::read(g_signalPipe[0], buffer, sizeof buffer) > 0) { }
}
} // namespace

QString programFileName(const QString &programPath)
{
    return programPath.mid(programPath.lastIndexOf(QLatin1Char('/')) + 1);
}

struct TerminationWatch::State
{
    QSocketNotifier *notifier = nullptr;
};

TerminationWatch::TerminationWatch(Application *application)
    : m_state(std::make_unique<State>())
{
    if (::pipe2(g_signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    m_state->notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, application);
    QObject::connect(m_state->notifier, &QSocketNotifier::activated, application, [application] {
        drainSignalPipe();
        application->requestClose();
    });
    struct sigaction action = {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (size_t i = 0; i < kTerminationSignals.size(); ++i)
        sigaction(kTerminationSignals[i], &action, &g_previousActions[i]);
}

TerminationWatch::~TerminationWatch()
{
    if (!m_state->notifier)
        return;
    for (size_t i = 0; i < kTerminationSignals.size(); ++i)
        sigaction(kTerminationSignals[i], &g_previousActions[i], nullptr);
    delete m_state->notifier;
    ::close(g_signalPipe[0]);
    ::close(g_signalPipe[1]);
    g_signalPipe[0] = g_signalPipe[1] = -1;
}

RunningMark::RunningMark() = default;

RunningMark::~RunningMark() = default;

namespace {
// A variable's value, or null where it is unset or empty.
const char *valueOf(const char *name)
{
    const char *value = std::getenv(name);
    return value && *value ? value : nullptr;
}

bool isSet(const char *name)
{
    return valueOf(name) != nullptr;
}

// Whether an X server takes a connection, asked as Qt's X platform asks it (libxcb, with the
// authority file): a socket that answers is not enough where the server refuses the client.
// The library is loaded here rather than linked, since the program needs it only for this.
bool xServerAnswers(const char *display)
{
    void *xcb = ::dlopen("libxcb.so.1", RTLD_NOW | RTLD_LOCAL);
    if (!xcb)
        return false;
    using Connect = void *(*)(const char *, int *);
    using HasError = int (*)(void *);
    using Disconnect = void (*)(void *);
    const auto connect = reinterpret_cast<Connect>(::dlsym(xcb, "xcb_connect"));
    const auto hasError = reinterpret_cast<HasError>(::dlsym(xcb, "xcb_connection_has_error"));
    const auto disconnect = reinterpret_cast<Disconnect>(::dlsym(xcb, "xcb_disconnect"));
    bool answers = false;
    if (connect && hasError && disconnect) {
        // A failed connection is an object too, which only xcb_disconnect frees.
        void *connection = connect(display, nullptr);
        answers = connection && hasError(connection) == 0;
        if (connection)
            disconnect(connection);
    }
    ::dlclose(xcb);
    return answers;
}

// Whether a Wayland compositor listens on the socket that the name gives: a path as it is, a
// bare name in XDG_RUNTIME_DIR, as libwayland finds it.
bool waylandSocketAnswers(const char *name)
{
    std::string path;
    if (name[0] == '/') {
        path = name;
    } else {
        const char *runtime = valueOf("XDG_RUNTIME_DIR");
        if (!runtime)
            return false;
        path = std::string(runtime) + '/' + name;
    }
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    int result = 0;
    do {
        result = ::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address);
    } while (result != 0 && errno == EINTR);
    ::close(fd);
    return result == 0;
}

// A value as the one line of the message can show it: no control character breaks the line.
std::string printable(const char *value)
{
    std::string text(value);
    for (char &c : text) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            c = '?';
    }
    return text;
}

// The locale of messages, by the precedence of setlocale.
bool messagesInRussian()
{
    for (const char *name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        if (const char *locale = valueOf(name))
            return std::strncmp(locale, "ru", 2) == 0;
    }
    return false;
}

struct Display
{
    const char *variable;
    const char *system;
    const char *platform; // Qt's platform plugin for it
    bool (*answers)(const char *value);
};

const Display kDisplays[] = {
    {"DISPLAY", "X11", "xcb", xServerAnswers},
    {"WAYLAND_DISPLAY", "Wayland", "wayland", waylandSocketAnswers},
};
} // namespace

// Without a display, or with one that does not answer, Qt would abort with a core dump and an
// English message about its plugins. A platform given by name (offscreen) is Qt's to judge.
bool reportMissingDisplay()
{
    if (isSet("QT_QPA_PLATFORM"))
        return false;
    const bool russian = messagesInRussian();
    // Each display named, with its variable's value.
    std::vector<std::pair<const Display *, const char *>> named;
    std::vector<const Display *> answering;
    for (const Display &display : kDisplays) {
        const char *value = valueOf(display.variable);
        if (!value)
            continue;
        named.emplace_back(&display, value);
        if (display.answers(value))
            answering.push_back(&display);
    }
    if (named.empty()) {
        std::fputs(russian ? "tallivo: нет дисплея для окна: не задана ни переменная DISPLAY "
                             "(X11), ни WAYLAND_DISPLAY (Wayland)\n"
                           : "tallivo: no display for the window: neither DISPLAY (X11) nor "
                             "WAYLAND_DISPLAY (Wayland) is set / нет дисплея для окна: не задана "
                             "ни DISPLAY, ни WAYLAND_DISPLAY\n",
            stderr);
        return true;
    }
    if (answering.size() == 1 && named.size() == 2) {
        // Qt tries Wayland first and says so when it fails: sent straight to the one that
        // answers. Set before any thread exists.
        ::setenv("QT_QPA_PLATFORM", answering.front()->platform, 1);
    }
    if (!answering.empty())
        return false;
    // "DISPLAY=:87 (X11)", and the second after "ни"/"nor".
    std::string english;
    std::string russianList;
    for (const auto &[display, value] : named) {
        const std::string item = std::string(display->variable) + '=' + printable(value) + " ("
            + display->system + ')';
        english += (english.empty() ? "" : " or ") + item;
        russianList += std::string(russianList.empty() ? "" : ", ни ") + "к " + item;
    }
    const std::string russianLine = std::string("нет дисплея для окна: не удаётся подключиться ")
        + (named.size() == 2 ? "ни " : "") + russianList;
    const std::string line = russian ? "tallivo: " + russianLine + '\n'
                                     : "tallivo: no display for the window: cannot connect to "
            + std::string(named.size() == 2 ? "either " : "") + english + " / " + russianLine
            + '\n';
    std::fputs(line.c_str(), stderr);
    return true;
}

// The faces that fontconfig offers scale.
QStringList withoutBitmapOnlyFaces(QStringList families)
{
    return families;
}
