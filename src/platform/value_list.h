#pragma once

#include <QString>

#include <vector>

// The denomination list behind the grid, plain data without any widget or notification: entries
// of a key (the denomination) and a value (the count), numbered as the grid shows them. Row 0 is
// the title row, entries start at row 1, and a list without entries still shows one blank row, so
// rowCount() is never below 2. A key never holds "=": text given as a key is split at its first
// "=", the rest going to the front of the value, as a "key=value" line would read.
//
// In the window only the grid's model (value_list_model.h) changes it, telling the view as it does.
class ValueList
{
public:
    ValueList() = default;
    ValueList(const ValueList &) = delete;
    ValueList &operator=(const ValueList &) = delete;

    int rowCount() const { return entryCount() + 1 < 2 ? 2 : entryCount() + 1; }
    int entryCount() const { return int(m_entries.size()); }
    bool isEntry(int row) const { return row >= 1 && row <= entryCount(); }
    // An entry whose key and value are both empty, which the grid drops when it is left.
    bool isEmptyEntry(int row) const;

    // Column 0 is the key, column 1 the value. The blank row and rows out of range read as "".
    QString key(int row) const;
    QString value(int row) const;
    QString cell(int column, int row) const { return column == 0 ? key(row) : value(row); }

    void clear();

    // The keyed write: sets the value of the first entry, from the top, whose key equals the text
    // ignoring case, or adds an entry after the last one when none does.
    void setValueOf(const QString &key, const QString &value);

    // The keyed write taken apart, for a caller that makes a key's text only once it knows the
    // key is new, and that looks up many keys in a row: keyHash of the case-folded key
    // (caseFoldKey); for a batch of keys, prefetchIndex for each, then prefetchKeyText for each,
    // so that the memory fetches of the batch overlap; then setValueOfFolded, which is false,
    // with nothing changed, when no entry has the key; appendNew adds it then.
    static quint32 keyHash(QStringView foldedKey);
    void prefetchIndex(quint32 hash) const;
    // Reads what prefetchIndex fetched.
    void prefetchKeyText(quint32 hash) const;
    bool setValueOfFolded(QStringView foldedKey, quint32 hash, const QString &value);
    // key holds no "=", and no entry has it.
    void appendNew(QString key, QString value, quint32 hash);

    // Writing into the blank row makes it an entry with an empty key.
    void setValue(int row, const QString &value);

    // Adds the entry after the last one; returns its row.
    int insertRow(const QString &key, const QString &value);
    // Puts key and value into an entry in place.
    void setEntry(int row, const QString &key, const QString &value);
    void deleteRow(int row);

private:
    struct Entry
    {
        QString key;
        QString value;
    };

    struct IndexSlot
    {
        quint32 hash;
        int row; // 0: a free slot
    };

    static void splitKey(QString &key, QString &value);
    void append(QString key, QString value);
    void ensureIndex() const;
    // Indexes the row under its key, unless an earlier row holds the key already.
    void indexUnlessHeld(const QString &key, int row) const;
    // The row of the first entry whose folded key is foldedKey, 0 when none.
    int findRow(QStringView foldedKey, quint32 hash) const;
    // The first of the rows indexed under the hash, in probe order, that matches; 0 when none.
    template<class Matches>
    int firstRowWith(quint32 hash, Matches matches) const;
    void indexRow(quint32 hash, int row) const;

    std::vector<Entry> m_entries;
    // The hash of each case-folded key to the row of the first entry that holds it: open
    // addressing in one flat table of 8-byte slots, with the hash kept in the slot so that a
    // probe reads a key only when the hashes agree. A long load is bound by the cache misses of
    // its lookups: a node-based hash costs several per key, this one about one, in a table half
    // the size that wider slots would make. Appends keep it valid; other structural changes mark
    // it stale, and it is rebuilt at the next lookup.
    mutable std::vector<IndexSlot> m_index;
    mutable size_t m_indexed = 0;
    mutable bool m_indexValid = true;
};
