#pragma once

#include <QString>

#include <functional>
#include <memory>

class QObject;

// How the system asks the program to end. Each side has a file of its own: termination_posix.cpp
// and termination_win.cpp.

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
