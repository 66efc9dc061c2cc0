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
    const QString &key(int row) const
    {
        return isEntry(row) ? m_entries[size_t(row - 1)].key : noText();
    }
    const QString &value(int row) const
    {
        return isEntry(row) ? m_entries[size_t(row - 1)].value : noText();
    }
    const QString &cell(int column, int row) const { return column == 0 ? key(row) : value(row); }

    void clear();

    // The keyed write: sets the value of the first entry, from the top, whose key equals the text
    // ignoring case, or adds an entry after the last one when none does. A look through the list:
    // a load, which makes one for each line, goes through an index of its own (key_index.h).
    void setValueOf(const QString &key, const QString &value);

    // Writing into the blank row makes it an entry with an empty key.
    void setValue(int row, const QString &value);

    // Adds the entry after the last one; returns its row.
    int insertRow(QString key, QString value);
    // Puts key and value into an entry in place.
    void setEntry(int row, const QString &key, const QString &value);
    void deleteRow(int row);

private:
    struct Entry
    {
        QString key;
        QString value;
    };

    static void splitKey(QString &key, QString &value);
    static const QString &noText();

    std::vector<Entry> m_entries;
};
