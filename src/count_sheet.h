#pragma once

#include <QChar>
#include <QString>

#include <vector>

class ValueList;

// The count sheet: the list as a cashier hands it over, each row with its sum, and the total. It
// is built from the list exactly as the total is, so every figure is the one a calculation would
// show, and a row that a calculation rejects fails the sheet with the same error.

struct CountSheetRow
{
    QString denomination;
    QString count;
    QString sum;
};

struct CountSheet
{
    QString dateTime;
    QString currency;
    std::vector<CountSheetRow> rows;
    QString total;
};

CountSheet buildCountSheet(const ValueList &list, const QString &currency, const QString &dateTime,
    QChar decimalSeparator);

// One line each for the title, the date and time, the currency, the column headings, every row
// and the total; a line's columns are separated by one tab, so that the sheet pastes into a
// spreadsheet as cells under their headings.
QString countSheetText(const CountSheet &sheet);
// The same as a page with a table of thin single lines; every text from outside is escaped, none
// is markup.
QString countSheetHtml(const CountSheet &sheet);
