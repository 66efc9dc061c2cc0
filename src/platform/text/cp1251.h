#pragma once

#include <QByteArray>
#include <QString>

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
