#pragma once

#include "value_list.h"

#include <QAbstractTableModel>
#include <QStringList>

#include <functional>

// The grid's rows as a Qt table model, and the only code that changes them: every change goes
// through here and is announced to the views as it is made. The model's rows are the list's
// entries; an empty list shows one blank row, which is no entry: both its cells read as empty
// text. Column 0 is the key, column 1 the value. The title row is the horizontal header, with the
// captions set here.
//
// The current row is the view's: it decides where that goes when rows come and go.
class ValueListModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit ValueListModel(QObject *parent = nullptr);

    const ValueList &list() const { return m_list; }

    QStringList captions() const { return m_captions; }
    void setCaptions(const QStringList &captions);

    // Rewrites the list as a whole, announced as one reset: the load of a file.
    void resetRows(const std::function<void(ValueList &)> &change);

    // Adds the entry after the last one, or in place of the blank row of an empty list; returns
    // its number.
    int appendEntry(const QString &key, const QString &value);
    // Puts key and value into the entry in place.
    void setEntry(int entry, const QString &key, const QString &value);
    // Removes the entry; the only one leaves the blank row in its place.
    void removeEntry(int entry);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    // The value column only. Writing into the blank row makes it an entry with an empty key; a
    // write that changes nothing is no change (an empty text leaves the blank row blank).
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(
        int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    bool isEntry(int entry) const { return entry >= 0 && entry < m_list.entryCount(); }
    QString cell(const QModelIndex &index) const;
    void rowChanged(int row);

    ValueList m_list;
    QStringList m_captions {QStringLiteral("Key"), QStringLiteral("Value")};
};
