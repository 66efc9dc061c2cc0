/*
 * Keeps the entries in order in one vector and finds keys through a hash table of row numbers
 * beside it. A keyed write folds the key's case, hashes it and probes the table, then overwrites
 * the value found or appends an entry. Appends extend a valid table as they go, while setEntry and
 * deleteRow only mark it stale, so a run of such edits costs one rebuild, at the next
 * setValueOfFolded. Rows count from 1, so a row's entry sits at row - 1.
 */
#include "value_list.h"

#include "user_locale.h"

#include <QHashFunctions>

#include <utility>

template<class Matches>
int ValueList::firstRowWith(quint32 hash, Matches matches) const
{
    // With no slots the mask below would wrap to all ones and the first probe would read out of
    // bounds.
    if (m_index.empty())
        return 0;
    const size_t mask = m_index.size() - 1;
    // Linear probing ends at a free slot, and indexRow keeps at least half of them free.
    for (size_t i = hash & mask; m_index[i].row != 0; i = (i + 1) & mask) {
        if (m_index[i].hash == hash && matches(m_index[i].row))
            return m_index[i].row;
    }
    return 0;
}

bool ValueList::isEmptyEntry(int row) const
{
    return isEntry(row) && key(row).isEmpty() && value(row).isEmpty();
}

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
    m_entries.clear();
    m_index.clear();
    m_indexed = 0;
    m_indexValid = true;
}

void ValueList::setValueOf(const QString &keyText, const QString &valueText)
{
    // No key holds "=", so such a text never matches.
    if (keyText.contains(QLatin1Char('='))) {
        // This adds an entry even if the part before "=" is already a key.
        append(keyText, valueText);
        return;
    }
    const QString folded = caseFoldKey(keyText);
    const quint32 hash = keyHash(folded);
    if (!setValueOfFolded(folded, hash, valueText))
        appendNew(keyText, valueText, hash);
}

quint32 ValueList::keyHash(QStringView foldedKey)
{
    const size_t hash = qHash(foldedKey, QHashSeed::globalSeed());
    // Mixes in the upper half of a 64-bit hash. Two shifts by 16 stay defined where size_t has 32
    // bits; one by 32 would not.
    return quint32(hash ^ (hash >> 16 >> 16));
}

void ValueList::prefetchIndex(quint32 hash) const
{
    if (m_indexValid && !m_index.empty())
        __builtin_prefetch(&m_index[hash & (m_index.size() - 1)]);
}

void ValueList::prefetchKeyText(quint32 hash) const
{
    if (!m_indexValid)
        return;
    // Takes the first slot with this hash without comparing keys: a collision only fetches the
    // wrong text, since findRow still compares.
    firstRowWith(hash, [this](int row) {
        __builtin_prefetch(m_entries[size_t(row - 1)].key.constData());
        return true;
    });
}

bool ValueList::setValueOfFolded(QStringView foldedKey, quint32 hash, const QString &valueText)
{
    ensureIndex();
    const int row = findRow(foldedKey, hash);
    if (row == 0)
        return false;
    m_entries[size_t(row - 1)].value = valueText;
    return true;
}

void ValueList::appendNew(QString keyText, QString valueText, quint32 hash)
{
    // A stale index is left alone, as its rebuild will read this entry too.
    if (m_indexValid)
        indexRow(hash, entryCount() + 1);
    m_entries.push_back(Entry {std::move(keyText), std::move(valueText)});
}

void ValueList::setValue(int row, const QString &valueText)
{
    if (isEntry(row))
        m_entries[size_t(row - 1)].value = valueText;
    else if (row == 1 && m_entries.empty())
        append(QString(), valueText);
}

int ValueList::insertRow(const QString &keyText, const QString &valueText)
{
    append(keyText, valueText);
    return entryCount();
}

void ValueList::setEntry(int row, const QString &keyText, const QString &valueText)
{
    if (!isEntry(row))
        return;
    QString newKey = keyText;
    QString newValue = valueText;
    splitKey(newKey, newValue);
    Entry &entry = m_entries[size_t(row - 1)];
    entry.key = std::move(newKey);
    entry.value = std::move(newValue);
    // Either the old or the new key may now have a different first row.
    m_indexValid = false;
}

void ValueList::deleteRow(int row)
{
    if (!isEntry(row))
        return;
    m_entries.erase(m_entries.begin() + (row - 1));
    m_indexValid = false;
}

void ValueList::splitKey(QString &key, QString &value)
{
    const qsizetype equals = key.indexOf(QLatin1Char('='));
    if (equals < 0)
        return;
    // Built before the key is cut: "a=b=c" with "d" gives key "a" and value "b=c=d".
    value = key.mid(equals + 1) + QLatin1Char('=') + value;
    key.truncate(equals);
}

void ValueList::append(QString keyText, QString valueText)
{
    splitKey(keyText, valueText);
    if (m_indexValid)
        indexUnlessHeld(keyText, entryCount() + 1);
    m_entries.push_back(Entry {std::move(keyText), std::move(valueText)});
}

void ValueList::ensureIndex() const
{
    if (m_indexValid)
        return;
    m_index.clear();
    m_indexed = 0;
    // Going from the top down leaves the first of several equal keys indexed.
    for (size_t i = 0; i < m_entries.size(); ++i)
        indexUnlessHeld(m_entries[i].key, int(i) + 1);
    m_indexValid = true;
}

void ValueList::indexUnlessHeld(const QString &keyText, int row) const
{
    const QString folded = caseFoldKey(keyText);
    const quint32 hash = keyHash(folded);
    if (findRow(folded, hash) == 0)
        indexRow(hash, row);
}

int ValueList::findRow(QStringView foldedKey, quint32 hash) const
{
    return firstRowWith(
        hash, [&](int row) { return hasCaseFoldKey(m_entries[size_t(row - 1)].key, foldedKey); });
}

void ValueList::indexRow(quint32 hash, int row) const
{
    // At most half full, so that a probe for a missing key meets a free slot soon.
    if ((m_indexed + 1) * 2 > m_index.size()) {
        std::vector<IndexSlot> old(m_index.empty() ? 64 : m_index.size() * 2, IndexSlot {0, 0});
        old.swap(m_index);
        m_indexed = 0;
        // The 33rd key doubles 64 slots to 128. The mask changes with the size, so each row is
        // placed anew from its stored hash, and the nested calls count m_indexed up again.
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
