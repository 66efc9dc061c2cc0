#include "value_list_model.h"

namespace {

const QList<int> kTextRoles {Qt::DisplayRole, Qt::EditRole};

} // namespace

ValueListModel::ValueListModel(QObject *parent)
    : QAbstractTableModel(parent)
{ }

void ValueListModel::setCaptions(const QStringList &captions)
{
    m_captions = captions;
    emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
}

void ValueListModel::resetRows(const std::function<void(ValueList &)> &change)
{
    beginResetModel();
    change(m_list);
    endResetModel();
}

int ValueListModel::appendEntry(const QString &key, const QString &value)
{
    // The blank row of an empty list becomes the entry.
    if (m_list.entryCount() == 0) {
        m_list.append(key, value);
        rowChanged(0);
        return 0;
    }
    const int entry = m_list.entryCount();
    beginInsertRows(QModelIndex(), entry, entry);
    m_list.append(key, value);
    endInsertRows();
    return entry;
}

void ValueListModel::setEntry(int entry, const QString &key, const QString &value)
{
    if (!isEntry(entry))
        return;
    m_list.replace(entry, key, value);
    rowChanged(entry);
}

void ValueListModel::removeEntry(int entry)
{
    if (!isEntry(entry))
        return;
    // The only entry leaves the blank row in its place.
    if (m_list.entryCount() == 1) {
        m_list.removeAt(entry);
        rowChanged(0);
        return;
    }
    beginRemoveRows(QModelIndex(), entry, entry);
    m_list.removeAt(entry);
    endRemoveRows();
}

int ValueListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : qMax(1, m_list.entryCount());
}

int ValueListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 2;
}

QVariant ValueListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return QVariant();
    if (role == Qt::ToolTipRole) {
        // The whole text of a cell that its column may cut short. A tool tip that looks like
        // markup is shown as markup, so the text goes in escaped, with its blanks kept.
        const QString text = cell(index);
        if (text.isEmpty())
            return QVariant();
        return QStringLiteral("<p style=\"white-space:pre-wrap\">") + text.toHtmlEscaped()
            + QStringLiteral("</p>");
    }
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return QVariant();
    return cell(index);
}

bool ValueListModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole || index.column() != 1
        || !checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return false;
    const int entry = index.row();
    const QString text = value.toString();
    if (isEntry(entry) ? m_list.at(entry).value == text : text.isEmpty())
        return true;
    if (isEntry(entry))
        m_list.setValueAt(entry, text);
    else
        m_list.append(QString(), text);
    emit dataChanged(index, index, kTextRoles);
    return true;
}

QVariant ValueListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0
        || section >= columnCount())
        return QVariant();
    return section < m_captions.size() ? m_captions.at(section) : QString();
}

Qt::ItemFlags ValueListModel::flags(const QModelIndex &index) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return Qt::NoItemFlags;
    // Keys are shown only: a key cell can be neither selected nor edited.
    if (index.column() == 0)
        return Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemNeverHasChildren;
}

QString ValueListModel::cell(const QModelIndex &index) const
{
    if (!isEntry(index.row()))
        return QString();
    const ValueList::Entry &entry = m_list.at(index.row());
    return index.column() == 0 ? entry.key : entry.value;
}

void ValueListModel::rowChanged(int row)
{
    // Cell by cell: a view hands the change of a single cell to the editor open on it.
    for (int column = 0; column < 2; ++column)
        emit dataChanged(index(row, column), index(row, column), kTextRoles);
}
