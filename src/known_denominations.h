#pragma once

#include "file_id.h"
#include "file_outcome.h"
#include "name_target.h"

#include <QByteArray>
#include <QSet>
#include <QString>

#include <optional>
#include <vector>

class ValueList;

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
