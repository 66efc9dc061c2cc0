/*
 * Answers from folded keys what was loaded or added, and judges whether the name's present target
 * may be written.
 */
#include "known_denominations.h"

#include "list_format.h"

bool KnownDenominations::loadedKey(const QString &key) const
{
    if (!m_loaded.empty()) {
        m_loadedKeys.reserve(m_loadedKeys.size() + qsizetype(m_loaded.size()));
        for (const QString &text : m_loaded)
            m_loadedKeys.insert(keyOf(text));
        // Empties m_loaded and frees its memory, so later calls go straight to the set.
        std::vector<QString>().swap(m_loaded);
    }
    return m_loadedKeys.contains(key);
}

bool KnownDenominations::wasLoaded(const QString &denomination) const
{
    return loadedKey(keyOf(denomination));
}

bool KnownDenominations::wasAdded(const QString &denomination) const
{
    return m_addedKeys.contains(keyOf(denomination));
}

bool KnownDenominations::contains(const QString &denomination) const
{
    // Asks the added keys first, as wasLoaded may have to fold the whole loaded list.
    return wasAdded(denomination) || wasLoaded(denomination);
}

bool KnownDenominations::mayWriteTo(const NameTarget &now) const
{
    if (now.kind == NameTarget::Kind::ForeignLink)
        return false;
    if (!m_loadRecorded || !now.throughLink)
        return true;
    // Without an id now, only the target can match.
    return m_loadedThroughLink
        && ((now.id && now.id == m_loadedId) || now.target == m_loadedTarget);
}
