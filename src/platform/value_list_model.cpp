/*
 * Translates between a ValueList and Qt's model protocol. An edit goes through setData into the
 * list; the list reports its changes back through the observer callbacks, which raise the matching
 * Qt notifications and inform the listener, if there is one. Structural changes come in pairs, so
 * the list must call the first callback before it touches its rows and the second afterwards.
 */
#include "value_list_model.h"

ValueListModel::ValueListModel(ValueList &list, QObject *parent)
    : QAbstractTableModel(parent)
    , m_list(list)
{
    m_list.setObserver(this);
}

ValueListModel::~ValueListModel()
{
    // The list is held by reference and called once more here, so it must outlive the model.
    m_list.setObserver(nullptr);
}

void ValueListModel::setCaptions(const QStringList &captions)
{
    m_captions = captions;
    // Two captions are not required: headerData gives an empty string for a column without one.
    emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
}

int ValueListModel::rowCount(const QModelIndex &parent) const
{
    // Only the invalid root index has rows, as in any flat table. The title row is left out: a
    // list of 4 rows gives model rows 0 to 2.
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
        const QString text = m_list.cell(index.column(), index.row() + 1);
        if (text.isEmpty())
            return QVariant();
        return QStringLiteral("<p style=\"white-space:pre-wrap\">") + text.toHtmlEscaped()
            + QStringLiteral("</p>");
    }
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return QVariant();
    return m_list.cell(index.column(), index.row() + 1);
}

bool ValueListModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    // Only the value column takes edits; an invalid index has column -1 and is turned away by the
    // same test.
    if (role != Qt::EditRole || index.column() != 1
        || !checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return false;
    // The list reports the change itself, through rowsChanged.
    m_list.setValue(index.row() + 1, value.toString());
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

void ValueListModel::rowsAboutToBeInserted(int first, int last)
{
    // False: an insertion drops no rows. The listener hears of it before Qt does, while the model
    // still has its old shape.
    if (m_listener)
        m_listener->listAboutToChange(false);
    // List rows 3 to 4 are announced as model rows 2 to 3.
    beginInsertRows(QModelIndex(), first - 1, last - 1);
}

void ValueListModel::rowsInserted()
{
    endInsertRows();
    // Told last, so that the listener finds the views already adjusted to the new rows.
    if (m_listener)
        m_listener->listChanged();
}

void ValueListModel::rowsAboutToBeRemoved(int first, int last)
{
    // True: rows are about to go, and the listener can let go of indexes into them before Qt
    // invalidates them.
    if (m_listener)
        m_listener->listAboutToChange(true);
    beginRemoveRows(QModelIndex(), first - 1, last - 1);
}

void ValueListModel::rowsRemoved()
{
    endRemoveRows();
    if (m_listener)
        m_listener->listChanged();
}

void ValueListModel::rowsChanged(int first, int last)
{
    // The range spans both columns, so a change to list row 2 repaints model row 1 whole.
    emit dataChanged(index(first - 1, 0), index(last - 1, 1), {Qt::DisplayRole, Qt::EditRole});
    if (m_listener)
        m_listener->listRowsChanged(first, last);
}

void ValueListModel::aboutToReset()
{
    if (m_listener)
        m_listener->listAboutToChange(true);
    beginResetModel();
}

void ValueListModel::reset()
{
    endResetModel();
    if (m_listener)
        m_listener->listChanged();
}

void ValueListModel::currentRowChanged(int row)
{
    // The row is passed on in the list's numbering, without the shift by one.
    if (m_listener)
        m_listener->listCurrentRowChanged(row);
}
