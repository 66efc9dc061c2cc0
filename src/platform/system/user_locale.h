#pragma once

#include <QChar>
#include <QString>

// The user's regional settings as the program sees them.

// First character of the locale's decimal symbol, "." when the locale gives none. Cached:
// readDecimalSeparator() refreshes it at start-up and when the system announces a change.
QChar decimalSeparator();
void setDecimalSeparator(QChar separator);
void readDecimalSeparator();
