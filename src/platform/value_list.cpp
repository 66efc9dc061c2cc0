#include "value_list.h"

#include "user_locale.h"

#include <utility>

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
    m_indexValid = true;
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
    m_entries[size_t(indexed - 1)].value = valueText;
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
    value = key.mid(equals + 1) + QLatin1Char('=') + value;
    key.truncate(equals);
}

void ValueList::append(QString key, QString value, bool indexed)
{
    splitKey(key, value);
    const int row = entryCount() + 1;
    if (m_indexValid && !indexed) {
        int &first = m_index[caseFoldKey(key)];
        if (first == 0)
            first = row;
    }
    m_entries.push_back(Entry {std::move(key), std::move(value)});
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
