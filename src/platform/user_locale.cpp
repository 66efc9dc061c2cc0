#include "user_locale.h"

#include <QLocale>

namespace {
QChar &cachedSeparator()
{
    static QChar separator = QLatin1Char('.');
    return separator;
}
} // namespace

QChar decimalSeparator()
{
    return cachedSeparator();
}

void setDecimalSeparator(QChar separator)
{
    cachedSeparator() = separator;
}

void readDecimalSeparator()
{
    const QString symbol = QLocale::system().decimalPoint();
    setDecimalSeparator(symbol.isEmpty() ? QLatin1Char('.') : symbol.front());
}

QString caseFoldKey(const QString &text)
{
    // Denominations are nearly always digits and a separator: skip the allocation for them.
    for (QChar c : text) {
        if (c.unicode() >= 0x80 || (c >= QLatin1Char('A') && c <= QLatin1Char('Z')))
            return text.toCaseFolded();
    }
    return text;
}
