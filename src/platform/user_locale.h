#pragma once

#include <QChar>
#include <QString>

// The user's regional settings as the program sees them.

// First character of the locale's decimal symbol, "." when the locale gives none. Cached:
// readDecimalSeparator() refreshes it at start-up and when the system announces a change.
QChar decimalSeparator();
void setDecimalSeparator(QChar separator);
void readDecimalSeparator();

// The case-insensitive comparison used for denominations: equal texts have equal keys.
QString caseFoldKey(const QString &text);
// caseFoldKey(fromAnsi(data, size)) into out, size characters, making neither string: a long load
// looks every line up before it knows whether it keeps it.
void caseFoldAnsi(const char *data, qsizetype size, char16_t *out);
// Whether caseFoldKey(text) is folded, a key that caseFoldKey made, without making the key.
bool hasCaseFoldKey(QStringView text, QStringView folded);
