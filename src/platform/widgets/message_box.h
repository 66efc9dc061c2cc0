#pragma once

#include <QString>

// The application title: the program file's name without its folder and without everything from
// its first ".", every character after the first in lower case.
QString applicationTitleFromPath(const QString &programPath);
// The title of this run, the caption of the message box and of the exception display.
QString applicationTitle();
void setApplicationTitle(const QString &title);

// What the exception display shows for a message: a full stop is added when the message is not
// empty and its last character sorts after "." in byte order.
QString exceptionDisplayText(const QString &message);

// Modal boxes owned by the application, captioned with the title; the other windows are disabled
// while they are open. The message box has no icon, the exception display the error icon.
void showMessageBox(const QString &text);
void showException(const QString &message);
// Asks what to do after a failure: the text and its detail, a button that tries again (the
// default) and one that gives up. True for trying again; a box closed without an answer, as the
// end of the run closes it, gives up.
bool askToRetry(
    const QString &text, const QString &detail, const QString &retry, const QString &giveUp);
