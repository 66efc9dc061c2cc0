#pragma once

#include <QChar>
#include <QString>

#include <functional>

class ValueList;

// The total of a denomination list, and the conversions it is built from. The decimal separator
// comes in as an argument; nothing here reads global state. Errors are EConvertError and
// EOverflow, carrying the message that the user sees.

long double ParseDenomination(const QString &text, QChar decimalSeparator);
qint32 ParseCount(const QString &text);
QString FormatTotal(double total, QChar decimalSeparator);

// Sum of denomination × count over the list's entries.
double calculateTotal(const ValueList &list, QChar decimalSeparator);

// The same sum, telling each entry (its number in the list) and its product, rounded to double, as
// it is added. The entries come in order, and one is told only when it converted; the first
// failure ends the walk.
using RowProduct = std::function<void(int entry, double product)>;
double calculateTotal(const ValueList &list, QChar decimalSeparator, const RowProduct &eachRow);
