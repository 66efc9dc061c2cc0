/*
 * Keeps the entries in a vector, where an entry's number is its position, so removing one moves
 * the later ones down by one. Numbers are not checked here: the caller passes one that exists.
 * Both append and replace pass the key through splitKey before storing it, which keeps the
 * separator out of stored keys.
 */
#include "value_list.h"

#include "list_format.h"

#include <utility>

void ValueList::clear()
{
    m_entries.clear();
}

void ValueList::setValueOf(const QString &keyText, const QString &valueText)
{
    // No key holds "=", so such a text never matches.
    if (!keyText.contains(QLatin1Char(kSplit))) {
        const QString folded = caseFoldKey(keyText);
        for (Entry &entry : m_entries) {
            if (hasCaseFoldKey(entry.key, folded)) {
                entry.value = valueText;
                return;
            }
        }
    }
    append(keyText, valueText);
}

void ValueList::setValueAt(int entry, const QString &valueText)
{
    m_entries[size_t(entry)].value = valueText;
}

int ValueList::append(QString keyText, QString valueText)
{
    splitKey(keyText, valueText);
    m_entries.push_back(Entry {std::move(keyText), std::move(valueText)});
    return entryCount() - 1;
}

void ValueList::replace(int entry, QString keyText, QString valueText)
{
    splitKey(keyText, valueText);
    m_entries[size_t(entry)] = Entry {std::move(keyText), std::move(valueText)};
}

void ValueList::removeAt(int entry)
{
    m_entries.erase(m_entries.begin() + entry);
}

void ValueList::splitKey(QString &key, QString &value)
{
    const qsizetype equals = key.indexOf(QLatin1Char(kSplit));
    if (equals < 0)
        return;
    // Taken before the key is cut, while the rest is still there: key "a=b" with value "c" becomes
    // key "a", value "b=c".
    value = key.mid(equals + 1) + QLatin1Char(kSplit) + value;
    key.truncate(equals);
}
