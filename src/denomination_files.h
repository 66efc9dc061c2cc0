#pragma once

#include "currencies.h"
#include "file_outcome.h"
#include "known_denominations.h"

#include <QString>

class ValueList;

// The denomination file of each currency of kCurrencies (by its index there), in the
// current directory, one Windows-1251 line per denomination (or a text with a byte-order mark,
// as an editor saved it). Each operation returns what happened and tells the user nothing: the
// window does; for any other index nothing happens.

QString DenominationFilePath(int currencyIndex);
// The file's name without its folder, as a message names it; empty where the path is.
QString denominationFileName(int currencyIndex);
// Adds the file's denominations to the list, each with the count "0"; known, when given, learns
// them.
FileOutcome LoadDenominationFile(
    int currencyIndex, ValueList &list, KnownDenominations *known = nullptr);
// known, when given, learns the text as what this window added.
FileOutcome AppendDenomination(
    int currencyIndex, const QString &text, KnownDenominations *known = nullptr);
// Replaces the file with the list's denominations, in Windows-1251 whatever the file was read as,
// atomically where it can. With known, the denominations that are in the file now but were
// neither loaded nor added follow the list, in the file's order, and a loaded one that the file no
// longer holds is left out unless this window added it; without it the file holds the list alone.
// A denomination that Windows-1251 cannot hold leaves the file as it was.
FileOutcome SaveDenominationFile(
    int currencyIndex, const ValueList &list, const KnownDenominations *known = nullptr);
