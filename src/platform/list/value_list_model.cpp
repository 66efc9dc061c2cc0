#include "value_list_model.h"

namespace {

const QList<int> kTextRoles {Qt::DisplayRole, Qt::EditRole};

} // namespace

ValueListModel::ValueListModel(QObject *parent)
    : QAbstractTableModel(parent)
{ }

int ValueListModel::rowOf(const QModelIndex &index) const
{
    return index.isValid() ? clampRow(index.row() + 1) : 1;
}

QModelIndex ValueListModel::valueIndex(int row) const
{
    return index(clampRow(row) - 1, 1);
}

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
        m_list.insertRow(key, value);
        rowChanged(1);
        return 1;
    }
    const int row = m_list.entryCount() + 1;
    beginInsertRows(QModelIndex(), row - 1, row - 1);
    m_list.insertRow(key, value);
    endInsertRows();
    return row;
}

void ValueListModel::setEntry(int row, const QString &key, const QString &value)
{
    if (!m_list.isEntry(row))
        return;
    m_list.setEntry(row, key, value);
    rowChanged(row);
}

void ValueListModel::removeEntry(int row)
{
    if (!m_list.isEntry(row))
        return;
    // The only entry leaves the blank row in its place.
    if (m_list.entryCount() == 1) {
        m_list.deleteRow(row);
        rowChanged(1);
        return;
    }
    beginRemoveRows(QModelIndex(), row - 1, row - 1);
    m_list.deleteRow(row);
    endRemoveRows();
}

int ValueListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_list.rowCount() - 1;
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
        const QString text = m_list.cell(index.column(), rowOf(index));
        if (text.isEmpty())
            return QVariant();
        return QStringLiteral("<p style=\"white-space:pre-wrap\">") + text.toHtmlEscaped()
            + QStringLiteral("</p>");
    }
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return QVariant();
    return m_list.cell(index.column(), rowOf(index));
}

bool ValueListModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole || index.column() != 1
        || !checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return false;
    const int row = rowOf(index);
    const QString text = value.toString();
    if (m_list.isEntry(row) ? m_list.value(row) == text : text.isEmpty())
        return true;
    m_list.setValue(row, text);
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

int ValueListModel::clampRow(int row) const
{
    return qBound(1, row, m_list.rowCount() - 1);
}

void ValueListModel::rowChanged(int row)
{
    // Cell by cell: a view hands the change of a single cell to the editor open on it.
    for (int column = 0; column < 2; ++column)
        emit dataChanged(index(row - 1, column), index(row - 1, column), kTextRoles);
}
