#pragma once

#include "value_list.h"

#include <QAbstractTableModel>
#include <QStringList>

// A ValueList as a Qt table model. The list's rows 1..n are model rows 0..n-1, so the blank row
// of an empty list is model row 0; column 0 is the key, column 1 the value. The title row is the
// horizontal header, with the captions set here.
class ValueListModel : public QAbstractTableModel, private ValueList::Observer
{
    Q_OBJECT
public:
    explicit ValueListModel(ValueList &list, QObject *parent = nullptr);
    ~ValueListModel() override;

    QStringList captions() const { return m_captions; }
    void setCaptions(const QStringList &captions);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(
        int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

signals:
    // The list's current row moved, in the list's row numbering.
    void currentRowMoved(int row);

private:
    void rowsAboutToBeInserted(int first, int last) override;
    void rowsInserted() override;
    void rowsAboutToBeRemoved(int first, int last) override;
    void rowsRemoved() override;
    void rowsChanged(int first, int last) override;
    void aboutToReset() override;
    void reset() override;
    void currentRowChanged(int row) override;

    ValueList &m_list;
    QStringList m_captions {QStringLiteral("Key"), QStringLiteral("Value")};
};
