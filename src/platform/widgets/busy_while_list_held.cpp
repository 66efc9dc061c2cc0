/*
 * Shows the wait cursor through FileLock's wait handler, and puts the earlier handler back at
 * destruction.
 */
#include "busy_while_list_held.h"

#include <QCursor>
#include <QGuiApplication>

#include <utility>

BusyWhileListHeld::BusyWhileListHeld()
    : m_previous(FileLock::setWaitHandler([](bool waiting) {
        // Override cursors stack, so each set needs its own restore.
        if (waiting)
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        else
            QGuiApplication::restoreOverrideCursor();
    }))
{ }

BusyWhileListHeld::~BusyWhileListHeld()
{
    FileLock::setWaitHandler(std::move(m_previous));
}
