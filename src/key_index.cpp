#include "key_index.h"

#include "list_format.h"
#include "value_list.h"

#include <QHashFunctions>

#include <utility>

KeyIndex::KeyIndex(ValueList &list)
    : m_list(list)
{
    for (int row = 1; row <= m_list.entryCount(); ++row)
        indexUnlessHeld(row);
}

quint32 KeyIndex::hash(QStringView foldedKey)
{
    const size_t hash = qHash(foldedKey, QHashSeed::globalSeed());
    return quint32(hash ^ (hash >> 16 >> 16));
}

void KeyIndex::prefetchSlot(quint32 hash) const
{
    if (!m_slots.empty())
        __builtin_prefetch(&m_slots[hash & (m_slots.size() - 1)]);
}

void KeyIndex::prefetchKeyText(quint32 hash) const
{
    firstRowWith(hash, [this](int row) {
        __builtin_prefetch(m_list.key(row).constData());
        return true;
    });
}

void KeyIndex::setValueOf(const QString &key, const QString &value)
{
    // No key holds "=", so such a text never matches.
    if (key.contains(QLatin1Char(kSplit))) {
        indexUnlessHeld(m_list.insertRow(key, value));
        return;
    }
    const QString folded = caseFoldKey(key);
    const quint32 keyHash = hash(folded);
    if (!setValueOfFolded(folded, keyHash, value))
        appendNew(key, value, keyHash);
}

bool KeyIndex::setValueOfFolded(QStringView foldedKey, quint32 hash, const QString &value)
{
    const int row = findRow(foldedKey, hash);
    if (row == 0)
        return false;
    m_list.setValue(row, value);
    return true;
}

void KeyIndex::appendNew(QString key, QString value, quint32 hash)
{
    indexRow(hash, m_list.insertRow(std::move(key), std::move(value)));
}

template<class Matches>
int KeyIndex::firstRowWith(quint32 hash, Matches matches) const
{
    if (m_slots.empty())
        return 0;
    const size_t mask = m_slots.size() - 1;
    for (size_t i = hash & mask; m_slots[i].row != 0; i = (i + 1) & mask) {
        if (m_slots[i].hash == hash && matches(m_slots[i].row))
            return m_slots[i].row;
    }
    return 0;
}

void KeyIndex::indexUnlessHeld(int row)
{
    const QString folded = caseFoldKey(m_list.key(row));
    const quint32 keyHash = hash(folded);
    if (findRow(folded, keyHash) == 0)
        indexRow(keyHash, row);
}

int KeyIndex::findRow(QStringView foldedKey, quint32 hash) const
{
    return firstRowWith(hash, [&](int row) { return hasCaseFoldKey(m_list.key(row), foldedKey); });
}

void KeyIndex::indexRow(quint32 hash, int row)
{
    // At most half full, so that a probe for a missing key meets a free slot soon.
    if ((m_used + 1) * 2 > m_slots.size()) {
        std::vector<Slot> old(m_slots.empty() ? 64 : m_slots.size() * 2, Slot {0, 0});
        old.swap(m_slots);
        m_used = 0;
        for (const Slot &slot : old) {
            if (slot.row != 0)
                indexRow(slot.hash, slot.row);
        }
    }
    const size_t mask = m_slots.size() - 1;
    size_t i = hash & mask;
    while (m_slots[i].row != 0)
        i = (i + 1) & mask;
    m_slots[i] = Slot {hash, row};
    ++m_used;
}
