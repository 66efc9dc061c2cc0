#pragma once

#include "currencies.h"
#include "file_id.h"
#include "name_target.h"

#include <QSet>
#include <QString>

#include <optional>
#include <vector>

class ValueList;

// The denomination file of each currency of kCurrencies (by its index there), in the
// current directory, one Windows-1251 line per denomination (or a text with a byte-order mark,
// as an editor saved it). Each operation returns what happened and tells the user nothing: the
// window does; for any other index nothing happens.

enum class FileResult {
    Done, // loaded (the file may have been empty), added or saved
    Missing, // a load found no such file
    Unreadable, // a load could not open the file, or could not put a torn one right first
    CutShort, // a read error ended a load: what was read stays, but is not the whole file
    Refused, // the name leads where this window may not write (a link it may not follow)
    CannotOpen, // an addition could not open the file
    CannotCreate, // a save could not make the new file
    CannotWrite, // a write failed, a torn file stayed torn, or the code page lacks a character
    Busy, // another window or program held the list for the whole wait
    NoCurrency, // the index names no currency
};

struct FileOutcome
{
    FileResult result = FileResult::Done;
    // Before it, the file that a killed save had torn was put right from its copy.
    bool repaired = false;
};

// What a window knows of one currency's file: the denominations it found there when it loaded it
// and those it added since. Another process may change the file meanwhile (a second window, an
// editor); a save keeps what they added and drops what they deleted of the loaded ones, besides
// what this window added and deleted.
class KnownDenominations
{
public:
    void clear() { *this = KnownDenominations(); }
    // The denomination (the text before its first "="), letter case ignored, was loaded or added.
    bool contains(const QString &denomination) const;
    bool wasLoaded(const QString &denomination) const;
    bool wasAdded(const QString &denomination) const;
    // Whether a save or an addition may go where the name leads now. Never through a link that
    // may not be followed; and, once a load was recorded, through a link only when the name led
    // through one at the load too, to the same file or the same name. A link that appeared since
    // (the list missing at the load, or a file at the load) or that leads elsewhere now was put
    // there by someone else, and the file it names is none this window read.
    bool mayWriteTo(const NameTarget &now) const;

private:
    friend FileOutcome LoadDenominationFile(int, ValueList &, KnownDenominations *);
    friend FileOutcome AppendDenomination(int, const QString &, KnownDenominations *);
    friend FileOutcome SaveDenominationFile(int, const ValueList &, const KnownDenominations *);

    // Of a folded key.
    bool loadedKey(const QString &key) const;

    // The keys of what was loaded, once anything asked. Folding every loaded text costs a long
    // load much of its time, and only a save that finds the file changed asks; until then the
    // loaded texts wait in m_loaded.
    mutable QSet<QString> m_loadedKeys;
    mutable std::vector<QString> m_loaded;
    QSet<QString> m_addedKeys;
    // The file's bytes as loaded, while nothing was added: a save that finds the same bytes has
    // nothing to keep and need not read the file line by line.
    std::optional<quint64> m_loadedDigest;
    // Where the name led when the list was loaded, and the file read (none when it was missing).
    bool m_loadRecorded = false;
    bool m_loadedThroughLink = false;
    QByteArray m_loadedTarget;
    std::optional<FileId> m_loadedId;
};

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
