#pragma once

#include <QHash>
#include <QString>

#include <vector>

// The denomination list behind the grid, without any widget: entries of a key (the denomination)
// and a value (the count), numbered as the grid shows them. Row 0 is the title row, entries start
// at row 1, and a list without entries still shows one blank row, so rowCount() is never below 2.
// A key never holds "=": text given as a key is split at its first "=", the rest going to the
// front of the value, as a "key=value" line would read.
class ValueList
{
public:
    // Told of every change, in the row numbering above; the grid's model forwards it to Qt.
    class Observer
    {
    public:
        virtual ~Observer() = default;
        virtual void rowsAboutToBeInserted(int first, int last) = 0;
        virtual void rowsInserted() = 0;
        virtual void rowsAboutToBeRemoved(int first, int last) = 0;
        virtual void rowsRemoved() = 0;
        virtual void rowsChanged(int first, int last) = 0;
        virtual void aboutToReset() = 0;
        virtual void reset() = 0;
        virtual void currentRowChanged(int row) = 0;
    };

    ValueList() = default;
    ValueList(const ValueList &) = delete;
    ValueList &operator=(const ValueList &) = delete;

    void setObserver(Observer *observer) { m_observer = observer; }

    int rowCount() const { return entryCount() + 1 < 2 ? 2 : entryCount() + 1; }
    int entryCount() const { return int(m_entries.size()); }
    bool isEntry(int row) const { return row >= 1 && row <= entryCount(); }

    // Column 0 is the key, column 1 the value. The blank row and rows out of range read as "".
    QString key(int row) const;
    QString value(int row) const;
    QString cell(int column, int row) const { return column == 0 ? key(row) : value(row); }

    void clear();

    // The keyed write: sets the value of the first entry, from the top, whose key equals the text
    // ignoring case, or adds an entry after the last one when none does.
    void setValueOf(const QString &key, const QString &value);

    // What the cell editor writes. Writing into the blank row makes it an entry with an empty key.
    void setValue(int row, const QString &value);

    // Fills the current row when it is an entry whose key and value are both empty; otherwise adds
    // the entry after the last one. The current row stays.
    int insertRow(const QString &key, const QString &value);
    // Removes the entry in the row; when the current row is the last of several, it moves up first.
    void deleteRow(int row);

    int currentRow() const { return m_currentRow; }
    // Leaving an entry whose key and value are both empty removes it, as the grid does.
    void setCurrentRow(int row);

    // Between these, changes are not reported one by one; the end reports one reset.
    void beginUpdate();
    void endUpdate();

    // beginUpdate() for as long as it lives, endUpdate() however the scope ends.
    class UpdateBatch
    {
    public:
        explicit UpdateBatch(ValueList &list)
            : m_list(list)
        {
            m_list.beginUpdate();
        }
        ~UpdateBatch() { m_list.endUpdate(); }
        UpdateBatch(const UpdateBatch &) = delete;
        UpdateBatch &operator=(const UpdateBatch &) = delete;

    private:
        ValueList &m_list;
    };

private:
    struct Entry
    {
        QString key;
        QString value;
    };

    static void splitKey(QString &key, QString &value);
    // indexed: the caller has put the new entry's row in the index already.
    void append(QString key, QString value, bool indexed = false);
    void removeEntry(int row);
    void ensureIndex() const;
    int clampRow(int row) const;
    void setCurrent(int row);

    // The observer to tell of a change now; none while changes are batched.
    Observer *reporting() const { return m_updateDepth == 0 ? m_observer : nullptr; }
    void notifyInsert(int row);
    void notifyEndInsert();
    void notifyChanged(int first, int last);

    std::vector<Entry> m_entries;
    // Each case-folded key to the row of the first entry that holds it. Appends keep it valid;
    // other structural changes mark it stale, and it is rebuilt at the next lookup.
    mutable QHash<QString, int> m_index;
    mutable bool m_indexValid = true;
    int m_currentRow = 1;
    bool m_deleting = false;
    int m_updateDepth = 0;
    Observer *m_observer = nullptr;
};
