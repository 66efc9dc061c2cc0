/*
 * Getter and setters share one function-local static, a dot until first set.
 */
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
    // front() needs a non-empty string, hence the test before it.
    setDecimalSeparator(symbol.isEmpty() ? QLatin1Char('.') : symbol.front());
}
