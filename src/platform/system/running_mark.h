#pragma once

// Each side has a file of its own: running_mark_posix.cpp and running_mark_win.cpp.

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
