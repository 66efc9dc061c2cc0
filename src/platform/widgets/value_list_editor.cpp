#include "value_list_editor.h"

#include "value_cell_editor.h"

#include <QApplication>
#include <QHeaderView>
#include <QInputMethodEvent>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLineEdit>

namespace {

constexpr int kRowHeight = 18;
constexpr int kKeyColumnWidth = 150;

} // namespace

ValueListEditor::ValueListEditor(QWidget *parent)
    : QTableView(parent)
{
    m_model = new ValueListModel(this);
    setModel(m_model);
    m_delegate = new ValueCellDelegate(this);
    setItemDelegate(m_delegate);
    connect(m_delegate, &ValueCellDelegate::leaving, this, &ValueListEditor::leaveGrid);
    // A reset hides the editor, which would hand the focus to whatever comes next in the window:
    // the grid holds it meanwhile. Connected after the view, which adjusts itself to a reset first.
    connect(m_model, &QAbstractItemModel::modelAboutToBeReset, this, [this] {
        if (currentEditor() && focusInGrid())
            setFocus(Qt::OtherFocusReason);
    });
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] { setCurrentRow(1); });
    connect(qApp, &QApplication::focusChanged, this,
        [this](QWidget *, QWidget *now) { focusMoved(now); });

    setSelectionMode(SingleSelection);
    setSelectionBehavior(SelectItems);
    setEditTriggers(CurrentChanged | AnyKeyPressed);
    setTabKeyNavigation(false);
    setDragEnabled(false);
    // Text dropped on a count that is not the current one; the current count's editor takes its
    // own drops.
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    setWordWrap(false);
    // A text too long for its column ends in an ellipsis; its tool tip holds it whole.
    setTextElideMode(Qt::ElideRight);
    setCornerButtonEnabled(false);
    setShowGrid(true);

    // Uniform rows: the view places any row by arithmetic, however long the list.
    QHeaderView *rows = verticalHeader();
    rows->hide();
    rows->setMinimumSectionSize(kRowHeight);
    rows->setSectionResizeMode(QHeaderView::Fixed);
    rows->setDefaultSectionSize(kRowHeight);

    // The title row. The key column's width is the header's default size, so that a reset of the
    // list, which rebuilds the sections, keeps it.
    QHeaderView *titles = horizontalHeader();
    titles->setSectionsClickable(false);
    titles->setSectionsMovable(false);
    titles->setHighlightSections(false);
    titles->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    titles->setMinimumSectionSize(0);
    titles->setSectionResizeMode(QHeaderView::Fixed);
    titles->setFixedHeight(kRowHeight);
    setKeyColumnWidth(kKeyColumnWidth);
    // The title row shows no selection, but a header that shares the view's selection asks it,
    // at each paint after a change of the current cell, whether a whole column is selected: a
    // walk over every row of the key column, which has no selectable cell. A selection of its
    // own, which stays empty, answers at once.
    titles->setSelectionModel(new QItemSelectionModel(m_model, titles));

    setCurrentRow(1);
}

ValueListEditor::~ValueListEditor()
{
    // Qt tears the view down after this part of the object is gone: nothing may call back here.
    disconnect(qApp, nullptr, this, nullptr);
    m_delegate->disconnect(this);
    m_model->disconnect(this);
    setModel(nullptr);
    delete m_model;
}

QString ValueListEditor::cell(int column, int row) const
{
    return m_model->index(entryOf(row), column).data(Qt::EditRole).toString();
}

int ValueListEditor::insertRow(const QString &key, const QString &value)
{
    // An entry whose key and value are both empty, current, takes the new one in place.
    const int current = currentRow();
    if (!isEmptyEntry(current))
        return rowOf(m_model->appendEntry(key, value));
    m_model->setEntry(entryOf(current), key, value);
    return current;
}

void ValueListEditor::deleteRow(int row)
{
    if (!isEntry(row))
        return;
    // The current row stays where it is, or moves up when it was the last of several: it leaves
    // the row before the row goes, and an empty entry goes with that.
    if (row == currentRow() && strings().entryCount() > 1) {
        const bool goesWhenLeft = isEmptyEntry(row);
        setCurrentRow(row == rowCount() - 1 ? row - 1 : row + 1);
        if (goesWhenLeft)
            return;
    }
    m_model->removeEntry(entryOf(row));
    updateEditorGeometries();
}

void ValueListEditor::setKeyColumnWidth(int width)
{
    horizontalHeader()->setDefaultSectionSize(width);
    horizontalHeader()->resizeSection(0, width);
    // Also called by the constructor, where this class's own layout is the one meant.
    updateGeometries(); // NOLINT(clang-analyzer-optin.cplusplus.VirtualCall)
}

void ValueListEditor::updateGeometries()
{
    // The value column takes the client width that the key column leaves, before the view sets
    // its scroll ranges from the columns. A vertical scroll bar that appears or goes resizes the
    // viewport, which comes back here. (The header's own stretching keeps a last section from
    // shrinking below the size it had when stretching began.)
    const int rest = qMax(0, viewport()->width() - columnWidth(0));
    if (columnWidth(1) != rest)
        horizontalHeader()->resizeSection(1, rest);
    QTableView::updateGeometries();
}

bool ValueListEditor::event(QEvent *event)
{
    // Tab would otherwise move the focus before the handler has seen its character.
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (ValueCellEditor::isTab(key)) {
            keyPressEvent(key);
            return true;
        }
    }
    // Input-method text that reaches the grid while it moves the focus to its editor goes to the
    // editor straight away. The view would pass it on by focusing the editor, and a Wayland input
    // method commits its text again at every change of focus: the two would call each other
    // until the stack ran out.
    if (event->type() == QEvent::InputMethod) {
        if (QLineEdit *editor = currentEditor()) {
            QCoreApplication::sendEvent(editor, event);
            return true;
        }
    }
    return QTableView::event(event);
}

void ValueListEditor::keyPressEvent(QKeyEvent *event)
{
    const bool rowKey = ValueCellEditor::isRowKey(event);
    // Insert and Ctrl+Delete add and delete no rows: swallowed.
    if (rowKey && (event->key() == Qt::Key_Insert || event->key() == Qt::Key_Delete)) {
        event->accept();
        return;
    }
    // The grid itself has the focus only for a moment: what is typed goes to the editor, and
    // reaches the handler there. Without one, the view opens it for the key (AnyKeyPressed).
    QLineEdit *editor = currentEditor();
    if (rowKey || !editor) {
        QTableView::keyPressEvent(event);
        return;
    }
    event->accept();
    QCoreApplication::sendEvent(editor, event);
}

void ValueListEditor::focusInEvent(QFocusEvent *event)
{
    QTableView::focusInEvent(event);
    // The focus that the grid's own moves give it (Qt's view and this class give their reason as
    // "other") stays with the grid on its way; any other goes on to the editor. Also where the
    // view takes the focus from an editor that it closes: the current row's editor opens again,
    // and Enter moves on from there or stays on the last row.
    if (QLineEdit *editor = currentEditor()) {
        if (event->reason() != Qt::OtherFocusReason)
            editor->setFocus(event->reason());
        return;
    }
    edit(currentIndex(), AllEditTriggers, nullptr);
}

bool ValueListEditor::edit(const QModelIndex &index, EditTrigger trigger, QEvent *event)
{
    return focusInGrid() && QTableView::edit(index, trigger, event);
}

void ValueListEditor::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    // A key cell is never current: a request for one keeps the row's count.
    if (current.isValid() && current.column() != 1) {
        setCurrentRow(rowOf(previous));
        return;
    }
    QTableView::currentChanged(current, previous);
    // Leaving an entry whose key and value are both empty removes it; the rows after it move up.
    if (current.isValid() && previous.isValid() && previous.column() == 1
        && current.row() != previous.row() && isEmptyEntry(rowOf(previous))) {
        m_model->removeEntry(previous.row());
        updateEditorGeometries();
    }
}

QModelIndex ValueListEditor::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers)
{
    const bool ctrl = modifiers & Qt::ControlModifier;
    const int current = currentRow();
    int row = current;
    if (action == MoveUp)
        row = ctrl ? 1 : current - 1;
    // MoveNext is where Enter goes (the delegate's closeEditor); the list stops at its last row:
    // the keyboard adds none.
    else if (action == MoveDown || action == MoveNext)
        row = ctrl ? rowCount() - 1 : current + 1;
    // A page is the rows that fit in the viewport.
    const int page = qMax(1, viewport()->height() / verticalHeader()->defaultSectionSize());
    if (action == MovePageUp || action == MovePageDown)
        row = current + (action == MovePageUp ? -page : page);
    // Left, Right, Home and End stay in the value cell, which the editor moves in.
    return valueIndex(row);
}

QModelIndex ValueListEditor::valueIndex(int row) const
{
    return m_model->index(qBound(0, entryOf(row), m_model->rowCount() - 1), 1);
}

bool ValueListEditor::isEntry(int row) const
{
    return entryOf(row) >= 0 && entryOf(row) < strings().entryCount();
}

bool ValueListEditor::isEmptyEntry(int row) const
{
    return isEntry(row) && strings().at(entryOf(row)).isEmpty();
}

void ValueListEditor::setCurrentRow(int row)
{
    selectionModel()->setCurrentIndex(valueIndex(row), QItemSelectionModel::ClearAndSelect);
}

QLineEdit *ValueListEditor::currentEditor() const
{
    return qobject_cast<QLineEdit *>(indexWidget(currentIndex()));
}

bool ValueListEditor::focusInGrid() const
{
    const QWidget *focus = window()->focusWidget();
    return focus && (focus == this || isAncestorOf(focus));
}

void ValueListEditor::focusMoved(QWidget *now)
{
    // Another control of this window took the focus; another window (a dialog, a menu) or none
    // (the window deactivated) leaves the editor as it is.
    if (!now || now->window() != window() || now == this || isAncestorOf(now))
        return;
    if (QLineEdit *editor = currentEditor())
        closeEditor(editor, QAbstractItemDelegate::NoHint);
}

void ValueListEditor::leaveGrid(bool forward)
{
    // The tab chain is walked from the grid, not from its editor.
    if (QApplication::focusWidget() != this)
        setFocus(Qt::OtherFocusReason);
    focusNextPrevChild(forward);
}
