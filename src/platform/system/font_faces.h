#pragma once

#include <QStringList>

// Each side has a file of its own: font_faces_posix.cpp and font_faces_win.cpp.

// The window's faces less those that the system has in bitmaps alone, which Qt would take a size
// too big for the form's text height.
QStringList withoutBitmapOnlyFaces(QStringList families);
