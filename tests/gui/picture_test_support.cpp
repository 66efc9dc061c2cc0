/*
 * Supplies dark palettes, measures how well drawn text stands out, and saves pictures of windows.
 * inkOnGround counts the colours of a rendering and ranks them with contrastBetween, which in turn
 * rests on luminance. saveWindows works apart from these and cuts the windows out of one picture
 * of the screen.
 */
#include "picture_test_support.h"

#include <QApplication>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

QPalette darkWithLink(const QColor &link)
{
    const QColor window(50, 50, 50);
    const QColor text(240, 240, 240);
    const QColor base(36, 36, 36);
    // The light, dark and mid shades are derived from the window grey: 50 becomes 75, 33 and 38.
    QPalette palette(
        text, window, window.lighter(150), window.darker(150), window.darker(130), text, base);
    palette.setColor(QPalette::Disabled, QPalette::Text, QColor(130, 130, 130));
    palette.setColor(QPalette::Disabled, QPalette::WindowText, QColor(130, 130, 130));
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(130, 130, 130));
    palette.setColor(QPalette::Highlight, QColor(48, 140, 198));
    palette.setColor(QPalette::HighlightedText, text);
    palette.setColor(QPalette::ToolTipBase, window);
    palette.setColor(QPalette::ToolTipText, text);
    palette.setColor(QPalette::Link, link);
    palette.setColor(QPalette::LinkVisited, link.darker(120));
    return palette;
}

// Relative luminance, from 0 for black to 1 for white, as the weights add up to 1. They apply to
// linear light, so each channel is converted first.
double luminance(const QColor &colour)
{
    const auto linear
        = [](double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF())
        + 0.0722 * linear(colour.blueF());
}

} // namespace

QPalette darkPalette()
{
    return darkWithLink(QColor(120, 180, 255));
}

QPalette darkPaletteWithDimLink()
{
    // 3.5:1 on the window colour.
    return darkWithLink(QColor(48, 140, 198));
}

ApplicationPalette::ApplicationPalette(const QPalette &palette)
    : m_saved(QApplication::palette())
{
    QApplication::setPalette(palette);
}

ApplicationPalette::~ApplicationPalette()
{
    // Objects that overlap in time must end in reverse order, or an outdated palette is put back.
    QApplication::setPalette(m_saved);
}

double contrastBetween(const QColor &first, const QColor &second)
{
    const double a = luminance(first);
    const double b = luminance(second);
    // The lighter colour goes on top, so the order of the arguments does not matter. Black and
    // white give 1.05 / 0.05 = 21, equal colours give 1.
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

InkOnGround inkOnGround(const QImage &image, const QRect &area)
{
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    // Clipped because pixel() must not be asked for a point outside the image. If nothing is left,
    // ground and ink are both black and inkPixels is 0.
    const QRect inside = area.intersected(rgb.rect());
    QHash<QRgb, int> counts;
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x)
            ++counts[rgb.pixel(x, y)];
    }
    InkOnGround seen;
    QRgb ground = 0;
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > most) {
            most = it.value();
            ground = it.key();
        }
    }
    seen.ground = QColor(ground);
    seen.ink = seen.ground;
    // Of 90 white, 6 grey and 4 black pixels, white is the ground, black the ink, and inkPixels is
    // 10. A colour as light as the ground is counted but never becomes the ink.
    double strongest = 1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.key() == ground)
            continue;
        seen.inkPixels += it.value();
        const double contrast = contrastBetween(QColor(it.key()), seen.ground);
        if (contrast > strongest) {
            strongest = contrast;
            seen.ink = QColor(it.key());
        }
    }
    return seen;
}

bool saveWindows(const QList<QWidget *> &windows, const QString &file)
{
    const QPixmap screen = QGuiApplication::primaryScreen()->grabWindow(0);
    QRect area;
    for (const QWidget *window : windows)
        area = area.united(window->frameGeometry());
    area = area.intersected(screen.rect());
    QImage picture(area.size(), QImage::Format_ARGB32);
    picture.fill(Qt::transparent);
    {
        // The block ends the painter before the picture is saved.
        QPainter painter(&picture);
        for (const QWidget *window : windows) {
            const QRect shown = window->frameGeometry().intersected(area);
            // With windows at (100, 50) and (130, 90), the second is drawn at (30, 40) of the
            // picture.
            painter.drawPixmap(shown.topLeft() - area.topLeft(), screen, shown);
        }
    }
    const bool saved = !area.isEmpty() && picture.save(file);
    std::printf("%s %s\n", saved ? "saved" : "could not save", qPrintable(file));
    return saved;
}
