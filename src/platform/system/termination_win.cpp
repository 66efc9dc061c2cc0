#include "termination.h"

#include <QMetaObject>
#include <QObject>

#include <algorithm>
#include <mutex>
#include <utility>

#include <windows.h>

namespace {
// Windows has no termination signals: a program run from a console is told of Ctrl+C, Ctrl+Break,
// the console's closing and the end of the session by a handler that runs on a thread of its own.
std::mutex g_consoleMutex;
QObject *g_consoleTarget = nullptr;
std::function<void()> g_consoleClose;
HANDLE g_consoleDone = nullptr;

BOOL WINAPI onConsoleEvent(DWORD type)
{
    HANDLE done = nullptr;
    {
        const std::lock_guard<std::mutex> lock(g_consoleMutex);
        if (!g_consoleTarget)
            return FALSE;
        QMetaObject::invokeMethod(
            g_consoleTarget, [close = g_consoleClose] { close(); }, Qt::QueuedConnection);
        done = g_consoleDone;
    }
    // After these three the process ends as soon as the handler returns: it waits, within the few
    // seconds Windows allows, for the close and its save to finish.
    if (type == CTRL_CLOSE_EVENT || type == CTRL_LOGOFF_EVENT || type == CTRL_SHUTDOWN_EVENT)
        WaitForSingleObject(done, 4000);
    return TRUE;
}
} // namespace

QString programFileName(const QString &programPath)
{
    // Both separators name folders there, and "C:tallivo.exe" is a file on drive C.
    qsizetype folderEnd = programPath.lastIndexOf(QLatin1Char('/'));
    folderEnd = std::max(folderEnd, programPath.lastIndexOf(QLatin1Char('\\')));
    if (folderEnd < 0 && programPath.size() >= 2 && programPath.at(1) == QLatin1Char(':'))
        folderEnd = 1;
    return programPath.mid(folderEnd + 1);
}

struct TerminationWatch::State
{ };

TerminationWatch::TerminationWatch(QObject *context, std::function<void()> requestClose)
    : m_state(std::make_unique<State>())
{
    {
        const std::lock_guard<std::mutex> lock(g_consoleMutex);
        g_consoleTarget = context;
        g_consoleClose = std::move(requestClose);
        g_consoleDone = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    }
    SetConsoleCtrlHandler(onConsoleEvent, TRUE);
}

TerminationWatch::~TerminationWatch()
{
    SetConsoleCtrlHandler(onConsoleEvent, FALSE);
    const std::lock_guard<std::mutex> lock(g_consoleMutex);
    g_consoleTarget = nullptr;
    g_consoleClose = nullptr;
    // A handler still waiting lets the process end now that the window is closed.
    SetEvent(g_consoleDone);
    CloseHandle(g_consoleDone);
    g_consoleDone = nullptr;
}
