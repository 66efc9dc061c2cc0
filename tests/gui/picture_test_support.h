#pragma once

#include <QColor>
#include <QList>
#include <QPalette>
#include <QRect>
#include <QString>

class QImage;
class QWidget;

// The palettes a window is looked at under: the application's own (light) one, and dark ones as
// desktops set them, one whose link colour reads on its window colour and one whose does not.
QPalette darkPalette();
QPalette darkPaletteWithDimLink();

// The application's palette replaced while it lives.
class ApplicationPalette
{
public:
    explicit ApplicationPalette(const QPalette &palette);
    ~ApplicationPalette();
    ApplicationPalette(const ApplicationPalette &) = delete;
    ApplicationPalette &operator=(const ApplicationPalette &) = delete;

private:
    QPalette m_saved;
};

// The contrast ratio of two colours as accessibility guidelines define it, from 1 to 21: worked
// out here from the formula, not taken from the program.
double contrastBetween(const QColor &first, const QColor &second);

// What an area of a rendering shows: its commonest colour as the ground, and as the ink the pixel
// that stands out most from the ground (a stem of a letter, where antialiasing has left the
// text's own colour). No ink: the area is all ground.
struct InkOnGround
{
    QColor ground;
    QColor ink;
    int inkPixels = 0; // pixels that differ from the ground
};
InkOnGround inkOnGround(const QImage &image, const QRect &area);

// Saves what the screen shows of the windows, each at its place, as a PNG on a transparent ground:
// the window and what it opened (a tool tip, a menu), and nothing else of the screen. Prints the
// file's name; false when nothing could be saved.
bool saveWindows(const QList<QWidget *> &windows, const QString &file);
