/*
 * Open addressing with linear probing: lookups go through firstEntryWith and insertions through
 * indexEntry, both starting at the hash masked by the table size. Slots hold entry numbers, not
 * texts, so keys are read back from the list. Nothing is removed, which lets a probe stop at the
 * first free slot.
 */
#include "key_index.h"

#include "list_format.h"
#include "value_list.h"

#include <QHashFunctions>

#include <utility>

KeyIndex::KeyIndex(ValueList &list)
    : m_list(list)
{
    for (int entry = 0; entry < m_list.entryCount(); ++entry)
        indexUnlessHeld(entry);
}

quint32 KeyIndex::hash(QStringView foldedKey)
{
    const size_t hash = qHash(foldedKey, QHashSeed::globalSeed());
    // Folds the high half into the low. Shifting twice by 16 stays defined where size_t has 32
    // bits; a single shift by 32 would not.
    return quint32(hash ^ (hash >> 16 >> 16));
}

void KeyIndex::prefetchSlot(quint32 hash) const
{
    if (!m_slots.empty())
        __builtin_prefetch(&m_slots[hash & (m_slots.size() - 1)]);
}

void KeyIndex::prefetchKeyText(quint32 hash) const
{
    // Takes the first equal hash without comparing keys; a collision merely fetches a text in
    // vain.
    firstEntryWith(hash, [this](int entry) {
        __builtin_prefetch(m_list.at(entry).key.constData());
        return true;
    });
}

void KeyIndex::setValueOf(const QString &key, const QString &value)
{
    // No key holds "=", so such a text never matches.
    if (key.contains(QLatin1Char(kSplit))) {
        // "a=b" becomes an entry keyed "a"; if "a" is already indexed, the earlier entry stays the
        // one found.
        indexUnlessHeld(m_list.append(key, value));
        return;
    }
    const QString folded = caseFoldKey(key);
    const quint32 keyHash = hash(folded);
    if (!setValueOfFolded(folded, keyHash, value))
        appendNew(key, value, keyHash);
}

bool KeyIndex::setValueOfFolded(QStringView foldedKey, quint32 hash, const QString &value)
{
    const int entry = findEntry(foldedKey, hash);
    if (entry < 0)
        return false;
    m_list.setValueAt(entry, value);
    return true;
}

void KeyIndex::appendNew(QString key, QString value, quint32 hash)
{
    indexEntry(hash, m_list.append(std::move(key), std::move(value)));
}

template<class Matches>
int KeyIndex::firstEntryWith(quint32 hash, Matches matches) const
{
    if (m_slots.empty())
        return -1;
    const size_t mask = m_slots.size() - 1;
    for (size_t i = hash & mask; m_slots[i].entry >= 0; i = (i + 1) & mask) {
        if (m_slots[i].hash == hash && matches(m_slots[i].entry))
            return m_slots[i].entry;
    }
    return -1;
}

void KeyIndex::indexUnlessHeld(int entry)
{
    const QString folded = caseFoldKey(m_list.at(entry).key);
    const quint32 keyHash = hash(folded);
    if (findEntry(folded, keyHash) < 0)
        indexEntry(keyHash, entry);
}

int KeyIndex::findEntry(QStringView foldedKey, quint32 hash) const
{
    return firstEntryWith(
        hash, [&](int entry) { return hasCaseFoldKey(m_list.at(entry).key, foldedKey); });
}

void KeyIndex::indexEntry(quint32 hash, int entry)
{
    // At most half full, so that a probe for a missing key meets a free slot soon.
    if ((m_used + 1) * 2 > m_slots.size()) {
        // The size stays a power of two, as the mask needs. The 33rd entry gives 66 > 64 and
        // doubles the table to 128; the kept hashes spare folding the keys again.
        std::vector<Slot> old(m_slots.empty() ? 64 : m_slots.size() * 2, Slot {0, -1});
        old.swap(m_slots);
        m_used = 0;
        for (const Slot &slot : old) {
            if (slot.entry >= 0)
                indexEntry(slot.hash, slot.entry);
        }
    }
    const size_t mask = m_slots.size() - 1;
    size_t i = hash & mask;
    while (m_slots[i].entry >= 0)
        i = (i + 1) & mask;
    m_slots[i] = Slot {hash, entry};
    ++m_used;
}
