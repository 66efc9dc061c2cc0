#include "value_list_editor.h"

#include "form.h"

#include <QApplication>
#include <QClipboard>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>

#include <optional>
#include <utility>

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
    m_delegate->setKeyHandler(&m_onKeyPress, this);
    setItemDelegate(m_delegate);
    // Connected after the view and its selection model, which adjust themselves to a change first.
    connect(m_model, &QAbstractItemModel::modelAboutToBeReset, this,
        &ValueListEditor::listAboutToDropRows);
    connect(m_model, &QAbstractItemModel::modelReset, this, &ValueListEditor::listChanged);
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, &ValueListEditor::listChanged);

    setSelectionMode(SingleSelection);
    setSelectionBehavior(SelectItems);
    setEditTriggers(NoEditTriggers);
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

    syncView();
}

ValueListEditor::~ValueListEditor()
{
    // Qt tears the view down after this part of the object is gone: cut the editor, the delegate
    // and the model off from it first.
    closeCellEditor();
    m_delegate->setKeyHandler(nullptr, nullptr);
    m_model->disconnect(this);
    // Nothing follows the view's own changes from here on.
    m_listChanging = true;
    setModel(nullptr);
    delete m_model;
}

QStringList ValueListEditor::titleCaptions() const
{
    return m_model->captions();
}

void ValueListEditor::setTitleCaptions(const QStringList &captions)
{
    m_model->setCaptions(captions);
}

int ValueListEditor::insertRow(const QString &key, const QString &value)
{
    // An entry whose key and value are both empty, current, takes the new one in place.
    const int current = currentRow();
    const int row = ownChange([&] {
        if (!strings().isEmptyEntry(current))
            return m_model->appendEntry(key, value);
        m_model->setEntry(current, key, value);
        return current;
    });
    syncView();
    return row;
}

void ValueListEditor::deleteRow(int row)
{
    // The current row stays where it is, or moves up when it was the last of several.
    int current = currentRow();
    if (strings().isEntry(row)) {
        if (current == rowCount() - 1 && strings().entryCount() > 1)
            --current;
        ownChange([&] { m_model->removeEntry(row); });
    }
    syncView(current);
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

void ValueListEditor::keyPressEvent(QKeyEvent *event)
{
    event->accept();
    if (rowKey(event))
        return;
    // The grid itself has the focus only for a moment: what is typed goes to the editor, and
    // reaches the handler there.
    syncEditor();
    if (m_editor) {
        QCoreApplication::sendEvent(m_editor, event);
        return;
    }
    // Without an editor the handler still sees what is typed, and Tab still leaves the grid.
    for (QChar key : ValueCellEditor::typedCharacters(event).value_or(QString())) {
        if (m_onKeyPress)
            m_onKeyPress(this, key);
    }
    if (event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab)
        leaveGrid(event->key() == Qt::Key_Tab && !(event->modifiers() & Qt::ShiftModifier));
}

bool ValueListEditor::event(QEvent *event)
{
    // Tab would otherwise move the focus before the handler has seen its character.
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
            keyPressEvent(key);
            return true;
        }
    }
    // Input-method text that reaches the grid while it moves the focus to its editor goes to the
    // editor straight away. The view would pass it on by focusing the editor, and a Wayland input
    // method commits its text again at every change of focus: the two would call each other
    // until the stack ran out.
    if (event->type() == QEvent::InputMethod && m_editor) {
        QCoreApplication::sendEvent(m_editor, event);
        return true;
    }
    return QTableView::event(event);
}

void ValueListEditor::focusInEvent(QFocusEvent *event)
{
    QTableView::focusInEvent(event);
    if (m_internalFocus == 0)
        syncEditor();
}

void ValueListEditor::focusOutEvent(QFocusEvent *event)
{
    QTableView::focusOutEvent(event);
    if (m_internalFocus == 0 && !focusInGrid())
        closeCellEditor();
}

void ValueListEditor::rowsInserted(const QModelIndex &parent, int start, int end)
{
    QTableView::rowsInserted(parent, start, end);
    listChanged();
}

void ValueListEditor::rowsAboutToBeRemoved(const QModelIndex &parent, int start, int end)
{
    listAboutToDropRows();
    QTableView::rowsAboutToBeRemoved(parent, start, end);
}

void ValueListEditor::dataChanged(
    const QModelIndex &topLeft, const QModelIndex &bottomRight, const QList<int> &roles)
{
    QTableView::dataChanged(topLeft, bottomRight, roles);
    // Qt hands a change of the editor's cell alone to the delegate itself; a change of whole rows
    // (an entry filled in, or the blank row back in place of the only one) reaches it here.
    const int row = m_editIndex.row();
    if (m_editor && m_editIndex.isValid() && topLeft != bottomRight && row >= topLeft.row()
        && row <= bottomRight.row())
        m_delegate->setEditorData(m_editor, m_editIndex);
}

void ValueListEditor::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QTableView::currentChanged(current, previous);
    // A move that the grid did not make itself is a request, from Qt or from outside, to go to
    // the row; a key cell is no such request. While the list changes its rows the view moves the
    // index out of removed rows itself.
    if (m_listChanging || m_ownChange > 0)
        return;
    const int from = m_model->rowOf(previous);
    moveBetween(from, current.isValid() && current.column() == 1 ? m_model->rowOf(current) : from);
}

void ValueListEditor::listAboutToDropRows()
{
    // The view would drop an editor in a removed row on its own, and hand the focus to whatever
    // comes next in the window; closing it here keeps the focus in the grid.
    closeCellEditor();
    m_listChanging = true;
}

void ValueListEditor::listChanged()
{
    m_listChanging = false;
    if (m_ownChange == 0)
        syncView();
}

void ValueListEditor::moveBetween(int from, int to)
{
    // Leaving an entry whose key and value are both empty removes it; the rows after it move up.
    to = m_model->rowOf(m_model->valueIndex(to));
    if (to != from && strings().isEmptyEntry(from)) {
        ownChange([&] { m_model->removeEntry(from); });
        if (to > from)
            --to;
    }
    syncView(to);
}

void ValueListEditor::syncView(int row)
{
    if (m_listChanging)
        return;
    const QModelIndex current = m_model->valueIndex(row);
    if (currentIndex() != current || !selectionModel()->isSelected(current)) {
        ownChange([&] {
            selectionModel()->setCurrentIndex(current, QItemSelectionModel::ClearAndSelect);
        });
    }
    syncEditor();
}

void ValueListEditor::syncEditor()
{
    if (m_listChanging || m_internalFocus > 0)
        return;
    if (m_editor && !m_editIndex.isValid()) {
        m_editor->detach();
        m_editor = nullptr;
    }
    const bool focused = focusInGrid();
    const QModelIndex current = m_model->valueIndex(currentRow());
    if (m_editor && (!focused || m_editIndex != current))
        closeCellEditor();
    if (!focused)
        return;
    if (!m_editor) {
        openCellEditor(current);
    } else if (window()->focusWidget() != m_editor) {
        ++m_internalFocus;
        m_editor->setFocus(Qt::OtherFocusReason);
        --m_internalFocus;
    }
}

void ValueListEditor::openCellEditor(const QModelIndex &index)
{
    ++m_internalFocus;
    openPersistentEditor(index);
    m_editor = qobject_cast<ValueCellEditor *>(indexWidget(index));
    m_editIndex = index;
    if (m_editor) {
        connect(m_editor, &ValueCellEditor::focusLost, this, [this] {
            if (m_internalFocus == 0 && !focusInGrid())
                closeCellEditor();
        });
        connect(m_editor, &ValueCellEditor::leaving, this, &ValueListEditor::leaveGrid);
        m_editor->setFocus(Qt::OtherFocusReason);
    }
    --m_internalFocus;
}

void ValueListEditor::closeCellEditor()
{
    // Moved out rather than copied: the analyzer loses count of a guard copied and then cleared.
    const QPointer<ValueCellEditor> editor = std::exchange(m_editor, nullptr);
    const QPersistentModelIndex index = m_editIndex;
    m_editIndex = QPersistentModelIndex();
    if (!editor)
        return;
    editor->detach();
    ++m_internalFocus;
    // Hiding the focused editor would send the focus on to the next control of the window.
    if (window()->focusWidget() == editor)
        setFocus(Qt::OtherFocusReason);
    if (index.isValid())
        closePersistentEditor(index);
    --m_internalFocus;
}

bool ValueListEditor::focusInGrid() const
{
    // The window's focus child, which stays while another window is active (a modal dialog).
    const QWidget *focus = window()->focusWidget();
    return focus && (focus == this || isAncestorOf(focus));
}

void ValueListEditor::leaveGrid(bool forward)
{
    ++m_internalFocus;
    // The tab chain is walked from the grid, not from its editor.
    if (QApplication::focusWidget() != this)
        setFocus(Qt::OtherFocusReason);
    focusNextPrevChild(forward);
    --m_internalFocus;
    // Closes the editor, or brings it back when the chain led to the grid again.
    syncEditor();
}

bool ValueListEditor::rowKey(QKeyEvent *event)
{
    if (!ValueCellEditor::isRowKey(event))
        return false;
    const int key = event->key();
    // Insert and Ctrl+Delete add and delete no rows: swallowed.
    if (key != Qt::Key_Insert && key != Qt::Key_Delete) {
        const CursorAction action = key == Qt::Key_Up ? MoveUp
            : key == Qt::Key_Down                     ? MoveDown
            : key == Qt::Key_PageUp                   ? MovePageUp
                                                      : MovePageDown;
        moveToRow(m_model->rowOf(moveCursor(action, event->modifiers())));
    }
    return true;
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
    return m_model->valueIndex(row);
}
