/*
 * Works out how legible one colour is on another, from sRGB channels through luminance to a ratio,
 * and searches blends for a text colour that reaches kTextContrast.
 */
#include "contrast.h"

#include <algorithm>
#include <cmath>

namespace {

// Undoes the sRGB transfer curve for a channel from 0 to 1, which is a straight line near black.
double linear(double channel)
{
    return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

} // namespace

QColor blend(const QColor &from, const QColor &to, double share)
{
    const QColor a = from.toRgb();
    const QColor b = to.toRgb();
    // Half way from 100 to 201 is 150.5, rounded to 151.
    const auto mix = [share](int x, int y) { return qRound(x + (y - x) * share); };
    return QColor(mix(a.red(), b.red()), mix(a.green(), b.green()), mix(a.blue(), b.blue()));
}

double relativeLuminance(const QColor &colour)
{
    const QColor rgb = colour.toRgb();
    return 0.2126 * linear(rgb.redF()) + 0.7152 * linear(rgb.greenF())
        + 0.0722 * linear(rgb.blueF());
}

double contrastRatio(const QColor &first, const QColor &second)
{
    const double a = relativeLuminance(first);
    const double b = relativeLuminance(second);
    // Taking the larger on top makes the argument order irrelevant.
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

QColor readableOn(const QColor &background, const QColor &preferred, const QColor &fallback)
{
    // Stops at 0.9, since a full share is the fallback itself.
    for (int tenths = 0; tenths < 10; ++tenths) {
        const QColor candidate = blend(preferred, fallback, tenths / 10.0);
        if (contrastRatio(candidate, background) >= kTextContrast)
            return candidate;
    }
    return fallback;
}
