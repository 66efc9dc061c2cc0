#pragma once

#include "file_lock.h"

// While an addition or a save waits for a list that another window or program holds, the pointer
// says that the window is busy; for as long as this lives.
class BusyWhileListHeld
{
public:
    BusyWhileListHeld();
    ~BusyWhileListHeld();
    BusyWhileListHeld(const BusyWhileListHeld &) = delete;
    BusyWhileListHeld &operator=(const BusyWhileListHeld &) = delete;

private:
    FileLock::WaitHandler m_previous;
};
