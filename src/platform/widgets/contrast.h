#pragma once

#include <QColor>

// Legibility of text colours by the contrast ratio of the Web Content Accessibility Guidelines:
// (L1 + 0.05) / (L2 + 0.05) of the two colours' relative luminances, from 1 (none) to 21 (black
// on white). Body text wants at least 4.5.

constexpr double kTextContrast = 4.5;

double relativeLuminance(const QColor &colour);
double contrastRatio(const QColor &first, const QColor &second);

// The colour that share (0 to 1) of the way from one colour to the other, channel by channel.
QColor blend(const QColor &from, const QColor &to, double share);

// The preferred colour where it reads on the background; otherwise the first blend from it
// towards the fallback, in tenths, that does, and the fallback itself when none does.
QColor readableOn(const QColor &background, const QColor &preferred, const QColor &fallback);
