// The grid's mouse and drops: a click that picks a count, a middle-button paste and a drop onto a
// count, which go through the cell editor's typing rule.
#include "value_list_editor.h"

#include "form.h"

#include <QApplication>
#include <QClipboard>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>

void ValueListEditor::mousePressEvent(QMouseEvent *event)
{
    event->accept();
    // A key cell takes the focus but never the current row.
    const QModelIndex index = indexAt(event->position().toPoint());
    // The middle button makes a count current as the left one does, for the paste of the X11
    // selection at its release.
    const bool pastes
        = event->button() == Qt::MiddleButton && QGuiApplication::clipboard()->supportsSelection();
    if ((event->button() == Qt::LeftButton || pastes) && index.isValid() && index.column() == 1)
        setCurrentRow(rowOf(index));
    const QWidget *focus = QApplication::focusWidget();
    if (focus != this && !isAncestorOf(focus))
        setFocus(Qt::MouseFocusReason);
}

void ValueListEditor::mouseMoveEvent(QMouseEvent *event)
{
    event->accept();
    if (!(event->buttons() & Qt::LeftButton))
        return;
    const QModelIndex index = indexAt(event->position().toPoint());
    if (index.isValid() && index.column() == 1 && rowOf(index) != currentRow())
        setCurrentRow(rowOf(index));
}

void ValueListEditor::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
    // Pressed on a count that was not current, now the editor's; released on that count.
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (event->button() != Qt::MiddleButton || !clipboard->supportsSelection())
        return;
    const int row = countRowAt(event->position().toPoint());
    if (row >= 0 && row == currentRow())
        pasteOnRow(row, clipboard->text(QClipboard::Selection));
}

void ValueListEditor::dragEnterEvent(QDragEnterEvent *event)
{
    // Any text is taken over a count, so that the one refused at the drop gets the beep.
    if (event->mimeData()->hasText())
        event->acceptProposedAction();
    else
        event->ignore();
}

void ValueListEditor::dragMoveEvent(QDragMoveEvent *event)
{
    if (event->mimeData()->hasText() && countRowAt(event->position().toPoint()) >= 0)
        event->acceptProposedAction();
    else
        event->ignore();
}

void ValueListEditor::dropEvent(QDropEvent *event)
{
    const int row = countRowAt(event->position().toPoint());
    if (!event->mimeData()->hasText() || row < 0) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    pasteOnRow(row, event->mimeData()->text());
}

int ValueListEditor::countRowAt(const QPoint &point) const
{
    const QModelIndex index = indexAt(point);
    return index.isValid() && index.column() == 1 ? rowOf(index) : -1;
}

void ValueListEditor::pasteOnRow(int row, const QString &text)
{
    setCurrentRow(row);
    if (!focusInGrid())
        setFocus(Qt::OtherFocusReason);
    // The editor of the row, its count selected as a click leaves it: the paste replaces it.
    if (QLineEdit *editor = currentEditor())
        m_delegate->paste(editor, text);
    else
        beep();
}

void ValueListEditor::mouseDoubleClickEvent(QMouseEvent *event)
{
    mousePressEvent(event);
}
