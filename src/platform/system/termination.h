#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QObject;

// What the program and the operating system tell each other about a run. Each side has a file of
// its own: termination_posix.cpp and termination_win.cpp.

// The program file's name without the folders of its path.
QString programFileName(const QString &programPath);

// Turns the system's requests to end the program into a call of requestClose (the application's
// close of the main window), on the event loop of the context, for as long as it lives: SIGTERM,
// SIGHUP and SIGINT, or on Windows the console's control events.
class TerminationWatch
{
public:
    TerminationWatch(QObject *context, std::function<void()> requestClose);
    ~TerminationWatch();
    TerminationWatch(const TerminationWatch &) = delete;
    TerminationWatch &operator=(const TerminationWatch &) = delete;

private:
    struct State;
    std::unique_ptr<State> m_state;
};

// Tells, while it lives, that the program runs: on Windows a named mutex, by which the installer
// and the uninstaller refuse to replace or remove the files of a running program. Elsewhere
// nothing.
class RunningMark
{
public:
    RunningMark();
    // Closes the mutex on Windows, so it is defined there.
    ~RunningMark(); // NOLINT(performance-trivially-destructible)
    RunningMark(const RunningMark &) = delete;
    RunningMark &operator=(const RunningMark &) = delete;

private:
    [[maybe_unused]] void *m_handle = nullptr;
};

// Before Qt starts: when the window would have no display to go to, none named or none of those
// named answering, says on standard error what is missing or which variable's display does not
// answer (in Russian where the user's messages are, else in English and Russian) and returns true,
// so that the program ends with exit code 1 instead of Qt's abort. Where only one of two named
// displays answers, Qt is sent to that one.
bool reportMissingDisplay();

// While it lives (from before the QApplication is made until it is), a fatal failure of Qt to
// open its platform ends the program with exit code 1 and one line on standard error that names
// the display, instead of Qt's abort: on Linux a display that answers but refuses the program.
// On Windows nothing.
class PlatformFailureReport
{
public:
    PlatformFailureReport();
    // Puts the handler before it back on Linux, so that it is defined there.
    ~PlatformFailureReport(); // NOLINT(performance-trivially-destructible)
    PlatformFailureReport(const PlatformFailureReport &) = delete;
    PlatformFailureReport &operator=(const PlatformFailureReport &) = delete;
};

// The window's faces less those that the system has in bitmaps alone, which Qt would take a size
// too big for the form's text height.
QStringList withoutBitmapOnlyFaces(QStringList families);
