#pragma once

#include <QString>

#include <vector>

class ValueList;

// The keyed writes of a load: for each key, case-folded (caseFoldKey), the first entry of the
// list, from the top, that holds it. Made over the list as it is, then kept up to date by its own
// writes; nothing else may change the list while it is in use.
//
// The lookups of a long load are bound by their cache misses: open addressing in one flat table of
// 8-byte slots, with the hash kept in the slot so that a probe reads a key only when the hashes
// agree, costs about one per key. A caller that looks up many keys in a row hashes each
// (hash), fetches the slots of the whole batch (prefetchSlot) and then the texts they name
// (prefetchKeyText), so that the fetches overlap, before the writes.
class KeyIndex
{
public:
    explicit KeyIndex(ValueList &list);
    KeyIndex(const KeyIndex &) = delete;
    KeyIndex &operator=(const KeyIndex &) = delete;

    static quint32 hash(QStringView foldedKey);
    void prefetchSlot(quint32 hash) const;
    // Reads what prefetchSlot fetched.
    void prefetchKeyText(quint32 hash) const;

    // Sets the value of the first entry with the key, or adds an entry after the last one when
    // none has it. A text with "=" is split there as ValueList::append splits it.
    void setValueOf(const QString &key, const QString &value);
    // False, with nothing changed, when no entry has the key.
    bool setValueOfFolded(QStringView foldedKey, quint32 hash, const QString &value);
    // key holds no "=", and no entry has it.
    void appendNew(QString key, QString value, quint32 hash);

private:
    struct Slot
    {
        quint32 hash;
        int entry; // -1: a free slot
    };

    // Indexes the entry under its key, unless an earlier entry holds the key already.
    void indexUnlessHeld(int entry);
    // The first entry whose folded key is foldedKey, -1 when none.
    int findEntry(QStringView foldedKey, quint32 hash) const;
    // The first of the entries indexed under the hash, in probe order, that matches; -1 when none.
    template<class Matches>
    int firstEntryWith(quint32 hash, Matches matches) const;
    void indexEntry(quint32 hash, int entry);

    ValueList &m_list;
    std::vector<Slot> m_slots;
    size_t m_used = 0;
};
