#pragma once

#include <QString>

#include <vector>

// The denomination list, plain data without any widget or notification: entries of a key (the
// denomination) and a value (the count), numbered from 0 as in a QList. A key never holds "=":
// text given as a key is split at its first "=", the rest going to the front of the value, as a
// "key=value" line would read.
//
// In the window only the grid's model (value_list_model.h) changes it, telling the view as it does;
// the grid shows it under its title row, and shows a blank row while it is empty.
class ValueList
{
public:
    struct Entry
    {
        QString key;
        QString value;
        // An entry whose key and value are both empty, which the grid drops when it is left.
        bool isEmpty() const { return key.isEmpty() && value.isEmpty(); }
    };

    ValueList() = default;
    ValueList(const ValueList &) = delete;
    ValueList &operator=(const ValueList &) = delete;

    int entryCount() const { return int(m_entries.size()); }
    const Entry &at(int entry) const { return m_entries[size_t(entry)]; }

    void clear();

    // The keyed write: sets the value of the first entry, from the top, whose key equals the text
    // ignoring case, or adds an entry after the last one when none does. A look through the list:
    // a load, which makes one for each line, goes through an index of its own (key_index.h).
    void setValueOf(const QString &key, const QString &value);

    void setValueAt(int entry, const QString &value);
    // Adds the entry after the last one; returns its number.
    int append(QString key, QString value);
    // Puts key and value into the entry in place.
    void replace(int entry, QString key, QString value);
    void removeAt(int entry);

private:
    static void splitKey(QString &key, QString &value);

    std::vector<Entry> m_entries;
};
