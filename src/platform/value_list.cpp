#include "value_list.h"

#include "user_locale.h"

#include <utility>

QString ValueList::key(int row) const
{
    return isEntry(row) ? m_entries[size_t(row - 1)].key : QString();
}

QString ValueList::value(int row) const
{
    return isEntry(row) ? m_entries[size_t(row - 1)].value : QString();
}

void ValueList::clear()
{
    if (Observer *observer = reporting())
        observer->aboutToReset();
    m_entries.clear();
    m_index.clear();
    m_indexValid = true;
    if (Observer *observer = reporting())
        observer->reset();
    setCurrent(1);
}

void ValueList::setValueOf(const QString &keyText, const QString &valueText)
{
    // No key holds "=", so such a text never matches.
    if (keyText.contains(QLatin1Char('='))) {
        append(keyText, valueText);
        return;
    }
    ensureIndex();
    // 0 for a key that no entry holds yet; the new entry's row from here on.
    int &indexed = m_index[caseFoldKey(keyText)];
    if (indexed == 0) {
        indexed = entryCount() + 1;
        append(keyText, valueText, true);
        return;
    }
    const int row = indexed;
    m_entries[size_t(row - 1)].value = valueText;
    notifyChanged(row, row);
}

void ValueList::setValue(int row, const QString &valueText)
{
    if (isEntry(row)) {
        m_entries[size_t(row - 1)].value = valueText;
        notifyChanged(row, row);
    } else if (row == 1 && m_entries.empty()) {
        append(QString(), valueText);
    }
}

int ValueList::insertRow(const QString &keyText, const QString &valueText)
{
    QString newKey = keyText;
    QString newValue = valueText;
    splitKey(newKey, newValue);

    const int current = m_currentRow;
    if (isEntry(current) && key(current).isEmpty() && value(current).isEmpty()) {
        Entry &entry = m_entries[size_t(current - 1)];
        entry.key = std::move(newKey);
        entry.value = std::move(newValue);
        m_indexValid = false;
        notifyChanged(current, current);
        return current;
    }
    append(std::move(newKey), std::move(newValue));
    return entryCount();
}

void ValueList::deleteRow(int row)
{
    // A removal can make the grid move its current row, which may ask for another removal.
    if (m_deleting || !isEntry(row))
        return;
    m_deleting = true;
    if (m_currentRow == rowCount() - 1 && entryCount() > 1)
        setCurrent(m_currentRow - 1);
    removeEntry(row);
    setCurrent(clampRow(m_currentRow));
    m_deleting = false;
}

void ValueList::setCurrentRow(int row)
{
    row = clampRow(row);
    const int old = m_currentRow;
    if (row != old && isEntry(old) && key(old).isEmpty() && value(old).isEmpty()) {
        removeEntry(old);
        if (row > old)
            --row;
    }
    setCurrent(clampRow(row));
}

void ValueList::beginUpdate()
{
    if (m_updateDepth++ == 0 && m_observer)
        m_observer->aboutToReset();
}

void ValueList::endUpdate()
{
    if (m_updateDepth > 0 && --m_updateDepth == 0 && m_observer)
        m_observer->reset();
}

void ValueList::splitKey(QString &key, QString &value)
{
    const qsizetype equals = key.indexOf(QLatin1Char('='));
    if (equals < 0)
        return;
    value = key.mid(equals + 1) + QLatin1Char('=') + value;
    key.truncate(equals);
}

void ValueList::append(QString key, QString value, bool indexed)
{
    splitKey(key, value);
    const int row = entryCount() + 1;
    const bool fillsBlankRow = m_entries.empty();
    if (!fillsBlankRow)
        notifyInsert(row);
    if (m_indexValid && !indexed) {
        int &first = m_index[caseFoldKey(key)];
        if (first == 0)
            first = row;
    }
    m_entries.push_back(Entry {std::move(key), std::move(value)});
    if (fillsBlankRow)
        notifyChanged(row, row);
    else
        notifyEndInsert();
}

void ValueList::removeEntry(int row)
{
    const bool lastEntry = entryCount() == 1;
    Observer *observer = reporting();
    if (!lastEntry && observer)
        observer->rowsAboutToBeRemoved(row, row);
    m_entries.erase(m_entries.begin() + (row - 1));
    m_indexValid = false;
    if (lastEntry)
        notifyChanged(1, 1);
    else if (observer)
        observer->rowsRemoved();
}

void ValueList::ensureIndex() const
{
    if (m_indexValid)
        return;
    m_index.clear();
    m_index.reserve(qsizetype(m_entries.size()));
    for (size_t i = 0; i < m_entries.size(); ++i) {
        int &first = m_index[caseFoldKey(m_entries[i].key)];
        if (first == 0)
            first = int(i) + 1;
    }
    m_indexValid = true;
}

int ValueList::clampRow(int row) const
{
    return row < 1 ? 1 : (row > rowCount() - 1 ? rowCount() - 1 : row);
}

void ValueList::setCurrent(int row)
{
    if (row == m_currentRow)
        return;
    m_currentRow = row;
    if (Observer *observer = reporting())
        observer->currentRowChanged(row);
}

void ValueList::notifyInsert(int row)
{
    if (Observer *observer = reporting())
        observer->rowsAboutToBeInserted(row, row);
}

void ValueList::notifyEndInsert()
{
    if (Observer *observer = reporting())
        observer->rowsInserted();
}

void ValueList::notifyChanged(int first, int last)
{
    if (Observer *observer = reporting())
        observer->rowsChanged(first, last);
}
