/*
 * Carries termination signals from the handler to the event loop through a pipe. The handler
 * writes one byte, which wakes the notifier; its slot empties the pipe and calls the close
 * function. Pipe and saved signal actions are global, so only one watch may live at a time.
 */
#include "termination.h"

#include <QSocketNotifier>
#include <QString>
#include <QtGlobal>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <utility>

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
    // The read end is non-blocking, so an empty pipe ends the loop; three bytes waiting together
    // lead to one close.
    while (::read(g_signalPipe[0], buffer, sizeof buffer) > 0) { }
}
} // namespace

QString programFileName(const QString &programPath)
{
    // Without a slash lastIndexOf gives -1, and mid(0) keeps the whole name.
    return programPath.mid(programPath.lastIndexOf(QLatin1Char('/')) + 1);
}

struct TerminationWatch::State
{
    QSocketNotifier *notifier = nullptr;
};

TerminationWatch::TerminationWatch(QObject *context, std::function<void()> requestClose)
    : m_state(std::make_unique<State>())
{
    // The notifier then stays null, which tells the destructor that no signal action was replaced.
    if (::pipe2(g_signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    m_state->notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, context);
    QObject::connect(
        m_state->notifier, &QSocketNotifier::activated, context, [close = std::move(requestClose)] {
            drainSignalPipe();
            close();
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
    // Put back before the pipe closes, or a late signal would write to a closed descriptor.
    for (size_t i = 0; i < kTerminationSignals.size(); ++i)
        sigaction(kTerminationSignals[i], &g_previousActions[i], nullptr);
    delete m_state->notifier;
    ::close(g_signalPipe[0]);
    ::close(g_signalPipe[1]);
    g_signalPipe[0] = g_signalPipe[1] = -1;
}
