#include "termination.h"

#include "application.h"

#include <QSocketNotifier>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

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
bool isSet(const char *name)
{
    const char *value = std::getenv(name);
    return value && *value;
}
} // namespace

// Without a display Qt would abort with a core dump and an English message about its plugins.
// A platform given by name (offscreen) is Qt's to judge.
bool reportMissingDisplay()
{
    if (isSet("DISPLAY") || isSet("WAYLAND_DISPLAY") || isSet("QT_QPA_PLATFORM"))
        return false;
    // The locale of messages, by the precedence of setlocale.
    const char *locale = nullptr;
    for (const char *name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        if (isSet(name)) {
            locale = std::getenv(name);
            break;
        }
    }
    const bool russian = locale && std::strncmp(locale, "ru", 2) == 0;
    std::fputs(russian ? "tallivo: нет дисплея для окна: не задана ни переменная DISPLAY (X11), "
                         "ни WAYLAND_DISPLAY (Wayland)\n"
                       : "tallivo: no display for the window: neither DISPLAY (X11) nor "
                         "WAYLAND_DISPLAY (Wayland) is set / нет дисплея для окна: не задана ни "
                         "DISPLAY, ни WAYLAND_DISPLAY\n",
        stderr);
    return true;
}

// The faces that fontconfig offers scale.
QStringList withoutBitmapOnlyFaces(QStringList families)
{
    return families;
}
