#pragma once

#include <QFont>
#include <QString>

class QWidget;

// What the windows share of their form descriptions.

// The face at a pixel height; where the face is not installed, the closest sans-serif face at the
// same height.
QFont formFont(const QString &family, int pixelHeight);

// Puts a top-level window in the middle of its screen by its outer size, neither edge above or
// left of the screen's: left = (screen width - width) / 2, top likewise, in integers.
void centreOnScreen(QWidget *window);
