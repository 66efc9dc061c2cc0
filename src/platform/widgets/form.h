#pragma once

#include <QFont>
#include <QString>

#include <functional>

class QDialog;
class QWidget;

// What the windows share of their form descriptions.

// The face at a pixel height; where the face is not installed, the closest sans-serif face at the
// same height.
QFont formFont(const QString &family, int pixelHeight);

// Puts a top-level window in the middle of its screen by its outer size, neither edge above or
// left of the screen's: left = (screen width - width) / 2, top likewise, in integers.
void centreOnScreen(QWidget *window);

// Shows a dialog modally and returns its result; afterwards the window that was active before,
// and its focus, are active again, as on a desktop whose window manager does it.
int execModal(QDialog *dialog);

// The platform's beep, for a key or a paste that is refused. Tests install a handler that counts
// instead (the offscreen platform makes no sound); it returns the one installed before.
void beep();
std::function<void()> setBeepHandler(std::function<void()> handler);
