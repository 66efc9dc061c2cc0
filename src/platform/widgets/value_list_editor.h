#pragma once

#include "value_cell_delegate.h"
#include "value_list.h"
#include "value_list_model.h"

#include <QStringList>
#include <QTableView>

#include <functional>

class QLineEdit;

// The denomination grid: a title row with two captions over the entries of a ValueList, the key
// column fixed and read-only, the value column edited in place. Its own rows, which its users
// count in, are numbered as the window shows them: row 0 the title row, the entries from row 1,
// and a blank row 1 while there are none, so that rowCount() is never below 2. The model's rows
// are the entries from 0; entryOf and rowOf translate, and nothing else does.
//
// The model (value_list_model.h) holds the entries and makes every change to them; the current
// row is the selection model's current index, always on the value column. Whenever the grid has
// the focus an editor is open on the current count: the view opens it as the current index moves
// (the CurrentChanged trigger) and as the focus comes in, and closes it as the focus leaves the
// grid for another control of the window. What is typed the delegate (value_cell_delegate.h)
// hands to the key-press handler and commits.
class ValueListEditor : public QTableView
{
    Q_OBJECT
public:
    explicit ValueListEditor(QWidget *parent = nullptr);
    ~ValueListEditor() override;

    const ValueList &strings() const { return m_model->list(); }
    // Rewrites the rows as a whole (a load); the first row is current afterwards.
    void resetRows(const std::function<void(ValueList &)> &change) { m_model->resetRows(change); }

    QStringList titleCaptions() const { return m_model->captions(); }
    void setTitleCaptions(const QStringList &captions) { m_model->setCaptions(captions); }

    int rowCount() const { return m_model->rowCount() + 1; }
    int currentRow() const { return rowOf(currentIndex()); }
    // Column 0 is the key, column 1 the value; the blank row and rows out of range read as "".
    QString cell(int column, int row) const;
    int insertRow(const QString &key, const QString &value);
    void deleteRow(int row);

    // Width of the key column; the value column fills the rest of the client width.
    void setKeyColumnWidth(int width);

    // Raised for every character typed into the grid or its cell editor, before either acts on it.
    // Setting the character to the null character cancels it. The handler must not throw: it runs
    // inside Qt's event delivery.
    using KeyPressHandler = ValueCellDelegate::KeyHandler;
    void setOnKeyPress(KeyPressHandler handler) { m_delegate->setKeyHandler(std::move(handler)); }

protected:
    void updateGeometries() override;
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    using QTableView::edit;
    // Opens the editor only while the grid has the focus.
    bool edit(const QModelIndex &index, EditTrigger trigger, QEvent *event) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    // The value cell of the row that a movement leads to; the grid has no other cells to go to.
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;

private:
    // The entry that a row of the grid shows, and the grid's row of a model index (row 1 for
    // none).
    static int entryOf(int row) { return row - 1; }
    static int rowOf(int entry) { return entry + 1; }
    static int rowOf(const QModelIndex &index) { return index.isValid() ? rowOf(index.row()) : 1; }
    // The value cell of the row, or of the nearest row for one out of range.
    QModelIndex valueIndex(int row) const;
    bool isEntry(int row) const;
    // An entry whose key and value are both empty, which goes when the current row leaves it.
    bool isEmptyEntry(int row) const;

    void setCurrentRow(int row);
    QLineEdit *currentEditor() const;
    // The window's focus child, which stays while another window is active (a modal dialog).
    bool focusInGrid() const;
    void focusMoved(QWidget *now);
    void leaveGrid(bool forward);
    void listReset();

    // The row whose count cell is at the viewport's point, or -1.
    int countRowAt(const QPoint &point) const;
    // A paste onto a count that is not the current one: its row is made current, the grid takes
    // the focus, and the editor that opens there takes the paste (or refuses it).
    void pasteOnRow(int row, const QString &text);

    ValueListModel *m_model = nullptr;
    ValueCellDelegate *m_delegate = nullptr;
};
