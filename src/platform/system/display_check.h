#pragma once

// Each side has a file of its own: display_check_posix.cpp and display_check_win.cpp.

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
