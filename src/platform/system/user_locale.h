#pragma once

// The key's fold moved to the list's format; the list's own code still finds it here.
#include "list_format.h"

#include <QChar>
#include <QString>

// The user's regional settings as the program sees them.

// First character of the locale's decimal symbol, "." when the locale gives none. Cached:
// readDecimalSeparator() refreshes it at start-up and when the system announces a change.
QChar decimalSeparator();
void setDecimalSeparator(QChar separator);
void readDecimalSeparator();
