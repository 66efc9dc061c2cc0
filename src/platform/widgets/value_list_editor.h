#pragma once

#include "value_cell_delegate.h"
#include "value_cell_editor.h"
#include "value_list.h"
#include "value_list_model.h"

#include <QPersistentModelIndex>
#include <QPointer>
#include <QScopedValueRollback>
#include <QStringList>
#include <QTableView>

#include <functional>

// The denomination grid: a title row with two captions over the entries of a ValueList, the key
// column fixed and read-only, the value column edited in place. Rows are numbered as in
// ValueList (row 0 the title row, entries from row 1).
//
// The model (value_list_model.h) holds the entries and makes every change to them; the current
// row is the view's current index, always on the value column. While the grid has the focus a
// cell editor sits on the current value cell and commits every change of its text at once.
//
// A key on its way: the cell editor (value_cell_editor.h) hands the characters it types to the
// key-press handler and edits; its delegate commits the text to the model, which tells the view.
// A key that moves between rows the editor leaves to the grid, whose moveCursor() picks the row;
// the current index moves there, and the editor after it.
class ValueListEditor : public QTableView
{
    Q_OBJECT
public:
    explicit ValueListEditor(QWidget *parent = nullptr);
    ~ValueListEditor() override;

    const ValueList &strings() const { return m_model->list(); }
    // Rewrites the rows as a whole (a load); the first row is current afterwards.
    void resetRows(const std::function<void(ValueList &)> &change) { m_model->resetRows(change); }

    QStringList titleCaptions() const;
    void setTitleCaptions(const QStringList &captions);

    int rowCount() const { return strings().rowCount(); }
    int currentRow() const { return m_model->rowOf(currentIndex()); }
    QString cell(int column, int row) const { return strings().cell(column, row); }
    int insertRow(const QString &key, const QString &value);
    void deleteRow(int row);

    // Width of the key column; the value column fills the rest of the client width.
    void setKeyColumnWidth(int width);

    // Raised for every character typed into the grid or its cell editor, before either acts on it.
    // Setting the character to the null character cancels it. The handler must not throw: it runs
    // inside Qt's event delivery.
    using KeyPressHandler = ValueCellEditor::KeyHandler;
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
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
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
    void moveToRow(int row) { moveBetween(currentRow(), row); }
    void moveBetween(int from, int to);
    // The current index on the row's value cell, selected, and the editor on it.
    void syncView(int row);
    void syncView() { syncView(currentRow()); }
    void syncEditor();
    void openCellEditor(const QModelIndex &index);
    void closeCellEditor();
    bool focusInGrid() const;
    void leaveGrid(bool forward);

    // The row whose count cell is at the viewport's point, or -1.
    int countRowAt(const QPoint &point) const;
    // A paste onto a count that is not the current one: its row is made current, the grid takes
    // the focus, and the editor that opens there takes the paste (or refuses it).
    void pasteOnRow(int row, const QString &text);

    // Keys that act on the rows, typed into the grid or left to it by its editor; true when one
    // was handled.
    bool rowKey(QKeyEvent *event);
    // Runs a change of the grid's own (see m_ownChange) and returns what it returns.
    template<class Change>
    auto ownChange(Change change)
    {
        const QScopedValueRollback<int> own(m_ownChange, m_ownChange + 1);
        return change();
    }

    ValueListModel *m_model = nullptr;
    ValueCellDelegate *m_delegate = nullptr;
    KeyPressHandler m_onKeyPress;

    QPointer<ValueCellEditor> m_editor;
    QPersistentModelIndex m_editIndex;

    // Depth of the grid's own focus moves, which must not open or close the editor again.
    int m_internalFocus = 0;
    // Between a list change's begin and end the view adjusts itself; nothing is synced then.
    bool m_listChanging = false;
    // Depth of the grid's own changes of rows and of the current index, which it syncs itself
    // when they are done.
    int m_ownChange = 0;
};
