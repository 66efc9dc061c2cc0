#include "value_list.h"

#include "list_format.h"

#include <utility>

bool ValueList::isEmptyEntry(int row) const
{
    return isEntry(row) && key(row).isEmpty() && value(row).isEmpty();
}

const QString &ValueList::noText()
{
    static const QString empty;
    return empty;
}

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
    insertRow(keyText, valueText);
}

void ValueList::setValue(int row, const QString &valueText)
{
    if (isEntry(row))
        m_entries[size_t(row - 1)].value = valueText;
    else if (row == 1 && m_entries.empty())
        insertRow(QString(), valueText);
}

int ValueList::insertRow(QString keyText, QString valueText)
{
    splitKey(keyText, valueText);
    m_entries.push_back(Entry {std::move(keyText), std::move(valueText)});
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
}

void ValueList::deleteRow(int row)
{
    if (isEntry(row))
        m_entries.erase(m_entries.begin() + (row - 1));
}

void ValueList::splitKey(QString &key, QString &value)
{
    const qsizetype equals = key.indexOf(QLatin1Char(kSplit));
    if (equals < 0)
        return;
    value = key.mid(equals + 1) + QLatin1Char(kSplit) + value;
    key.truncate(equals);
}
