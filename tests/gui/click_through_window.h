#pragma once

#include <QTest>
#include <QWidget>
#include <QWindow>

// Clicks a widget the way the window system does, through its window, so that a window blocked
// by a modal dialog drops the click; QTest::mouseClick on the widget itself would bypass that.
inline void clickThroughWindow(QWidget *widget)
{
    QWidget *window = widget->window();
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, Qt::NoModifier,
        widget->mapTo(window, widget->rect().center()));
}
