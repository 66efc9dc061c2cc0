#pragma once

#include "value_list.h"

#include <QStringList>
#include <QTableView>

#include <functional>

class ValueListModel;

// The denomination grid: a title row with two captions over the entries of a ValueList, the key
// column fixed and read-only, the value column edited in place. Rows are numbered as in
// ValueList (row 0 the title row, entries from row 1).
class ValueListEditor : public QTableView
{
    Q_OBJECT
public:
    explicit ValueListEditor(QWidget *parent = nullptr);
    ~ValueListEditor() override;

    ValueList &strings() { return m_list; }
    const ValueList &strings() const { return m_list; }

    QStringList titleCaptions() const;
    void setTitleCaptions(const QStringList &captions);

    int rowCount() const { return m_list.rowCount(); }
    int currentRow() const { return m_list.currentRow(); }
    QString cell(int column, int row) const { return m_list.cell(column, row); }
    int insertRow(const QString &key, const QString &value, bool append);
    void deleteRow(int row);

    // Width of the key column; the value column fills the rest of the client width.
    void setKeyColumnWidth(int width);

    // Raised for every character typed into the grid or its cell editor, before either acts on it.
    // Setting the character to the null character cancels it.
    using KeyPressHandler = std::function<void(QObject *sender, QChar &key)>;
    void setOnKeyPress(KeyPressHandler handler) { m_onKeyPress = std::move(handler); }

private:
    ValueList m_list;
    ValueListModel *m_model = nullptr;
    KeyPressHandler m_onKeyPress;
};
