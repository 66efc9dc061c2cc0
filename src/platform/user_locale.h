#pragma once

#include <QByteArray>
#include <QChar>
#include <QString>

// The user's regional settings as the program sees them, and the code page of its files.

// First character of the locale's decimal symbol, "." when the locale gives none. Cached:
// readDecimalSeparator() refreshes it at start-up and when the system announces a change.
QChar decimalSeparator();
void setDecimalSeparator(QChar separator);
void readDecimalSeparator();

// The case-insensitive comparison used for denominations: equal texts have equal keys.
QString caseFoldKey(const QString &text);

// Windows-1251, the code page of the denomination files. Every byte decodes to one character and
// encodes back to the same byte; a character the code page cannot hold becomes "?".
QString fromAnsi(const char *data, qsizetype size);
inline QString fromAnsi(const QByteArray &bytes)
{
    return fromAnsi(bytes.constData(), bytes.size());
}
QByteArray toAnsi(const QString &text);
// Every character of the text is one that Windows-1251 holds.
bool fitsAnsi(const QString &text);
