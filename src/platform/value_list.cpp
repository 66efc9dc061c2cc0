#include "value_list.h"

#include "user_locale.h"

#include <QHashFunctions>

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
    m_indexed = 0;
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
    const QString folded = caseFoldKey(keyText);
    const size_t hash = hashOf(folded);
    const int row = findRow(folded, hash);
    if (row < 0) {
        append(keyText, valueText, hash);
        return;
    }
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

int ValueList::insertRow(const QString &keyText, const QString &valueText, bool atEnd)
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
    if (atEnd || !isEntry(current)) {
        append(std::move(newKey), std::move(newValue));
        return entryCount();
    }
    notifyInsert(current);
    m_entries.insert(
        m_entries.begin() + (current - 1), Entry {std::move(newKey), std::move(newValue)});
    m_indexValid = false;
    notifyEndInsert();
    return current;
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

void ValueList::append(QString key, QString value, std::optional<size_t> newKeyHash)
{
    splitKey(key, value);
    const int row = entryCount() + 1;
    const bool fillsBlankRow = m_entries.empty();
    if (!fillsBlankRow)
        notifyInsert(row);
    if (m_indexValid && newKeyHash) {
        indexRow(*newKeyHash, row);
    } else if (m_indexValid) {
        const QString folded = caseFoldKey(key);
        const size_t hash = hashOf(folded);
        if (findRow(folded, hash) < 0)
            indexRow(hash, row);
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
    m_indexed = 0;
    for (size_t i = 0; i < m_entries.size(); ++i) {
        const QString folded = caseFoldKey(m_entries[i].key);
        const size_t hash = hashOf(folded);
        if (findRow(folded, hash) < 0)
            indexRow(hash, int(i) + 1);
    }
    m_indexValid = true;
}

size_t ValueList::hashOf(const QString &foldedKey)
{
    return qHash(foldedKey, QHashSeed::globalSeed());
}

int ValueList::findRow(const QString &foldedKey, size_t hash) const
{
    if (m_index.empty())
        return -1;
    const size_t mask = m_index.size() - 1;
    for (size_t i = hash & mask; m_index[i].row != 0; i = (i + 1) & mask) {
        const IndexSlot &slot = m_index[i];
        if (slot.hash == hash && caseFoldKey(m_entries[size_t(slot.row - 1)].key) == foldedKey)
            return slot.row;
    }
    return -1;
}

void ValueList::indexRow(size_t hash, int row) const
{
    // At most half full, so that probe runs stay short.
    if ((m_indexed + 1) * 2 > m_index.size()) {
        std::vector<IndexSlot> old(m_index.empty() ? 64 : m_index.size() * 2, IndexSlot {0, 0});
        old.swap(m_index);
        m_indexed = 0;
        for (const IndexSlot &slot : old) {
            if (slot.row != 0)
                indexRow(slot.hash, slot.row);
        }
    }
    const size_t mask = m_index.size() - 1;
    size_t i = hash & mask;
    while (m_index[i].row != 0)
        i = (i + 1) & mask;
    m_index[i] = IndexSlot {hash, row};
    ++m_indexed;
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
