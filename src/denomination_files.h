#pragma once

#include <QString>

class ValueList;

// The denomination file of each currency: "rus.dms" for index 0, "ue.dms" for index 1, in the
// current directory, one Windows-1251 line per denomination. Failures are reported to the user in
// the message box, inside the operation; for any other index nothing happens.

enum class LoadResult {
    Loaded, // the file was read (it may have been empty)
    Missing, // there is no such file
    Unreadable, // the file exists but could not be read
    NoFile, // the index names no currency
};

QString DenominationFilePath(int currencyIndex);
// Adds the file's denominations to the list, each with the count "0".
LoadResult LoadDenominationFile(int currencyIndex, ValueList &list);
void AppendDenomination(int currencyIndex, const QString &text);
// Replaces the file with the list's denominations, atomically.
void SaveDenominationFile(int currencyIndex, const ValueList &list);
