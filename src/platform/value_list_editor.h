#pragma once

#include "value_cell_editor.h"
#include "value_list.h"
#include "value_list_model.h"

#include <QPersistentModelIndex>
#include <QPointer>
#include <QStringList>
#include <QTableView>

#include <functional>

// The denomination grid: a title row with two captions over the entries of a ValueList, the key
// column fixed and read-only, the value column edited in place. Rows are numbered as in
// ValueList (row 0 the title row, entries from row 1).
//
// The list is the one source of truth for the entries and the current row; the view's current
// index always mirrors it, on the value column. While the grid has the focus a cell editor sits on
// the current value cell and writes every change of its text into the list at once.
//
// A key on its way: the cell editor (value_cell_editor.h) hands the characters it types to the
// key-press handler, edits, and stores its text here, in the list; the model tells the view of
// the change. A key that moves between rows the editor leaves to the grid, whose moveCursor()
// picks the row; the list moves its current row, and the model's currentRowMoved() brings the
// view's index and the editor after it.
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
    int insertRow(const QString &key, const QString &value);
    void deleteRow(int row);

    // Width of the key column; the value column fills the rest of the client width.
    void setKeyColumnWidth(int width);

    // Raised for every character typed into the grid or its cell editor, before either acts on it.
    // Setting the character to the null character cancels it. The handler must not throw: it runs
    // inside Qt's event delivery.
    using KeyPressHandler = std::function<void(QObject *sender, QChar &key)>;
    void setOnKeyPress(KeyPressHandler handler) { m_onKeyPress = std::move(handler); }

protected:
    void updateGeometries() override;
    void keyPressEvent(QKeyEvent *event) override;
    bool event(QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void rowsInserted(const QModelIndex &parent, int start, int end) override;
    void rowsAboutToBeRemoved(const QModelIndex &parent, int start, int end) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    // The value cell of the row that a movement leads to; the grid has no other cells to go to.
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    void dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight,
        const QList<int> &roles = QList<int>()) override;

private:
    // Removals and resets drop the model indexes of the rows they touch, the editor's among them.
    void listAboutToDropRows();
    void listChanged();

    // A request of the user (or of Qt on the user's behalf) to make a row current.
    void moveToRow(int row);
    QModelIndex currentValueIndex() const;
    void syncView();
    void syncEditor();
    void openCellEditor(const QModelIndex &index);
    void closeCellEditor();
    bool focusInGrid() const;
    void leaveGrid(bool forward);
    // Enter: on to the next row's count, all of it selected, so that the next digits replace it;
    // the last row's count is selected again.
    void enterNextRow();

    // Keys that act on the rows, typed into the grid or left to it by its editor; true when one
    // was handled.
    bool rowKey(QKeyEvent *event);
    void storeEditorText(const QString &text);

    ValueList m_list;
    ValueListModel *m_model = nullptr;
    ValueCellDelegate *m_delegate = nullptr;
    KeyPressHandler m_onKeyPress;

    QPointer<ValueCellEditor> m_editor;
    QPersistentModelIndex m_editIndex;

    // Depth of the grid's own focus moves, which must not open or close the editor again.
    int m_internalFocus = 0;
    // Between a list change's begin and end the view adjusts itself; nothing is synced then.
    bool m_listChanging = false;
    // While the editor's own text is stored, which the editor needs not be told of.
    bool m_storing = false;
};
