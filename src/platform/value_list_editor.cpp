#include "value_list_editor.h"

#include <QApplication>
#include <QHeaderView>
#include <QInputMethodEvent>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QStyledItemDelegate>

#include <optional>

namespace {

constexpr int kRowHeight = 18;
constexpr int kKeyColumnWidth = 150;

// The characters a key press types, as a keyboard driver hands them to an edit control: none
// (nullopt) for a key that only edits or moves (Delete, the arrows, Shift+Insert), an empty text
// for a key that is swallowed (Alt or Meta with a letter types nothing here).
std::optional<QString> typedCharacters(const QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return QString(QChar(u'\r'));
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return QString(QChar(u'\t'));
    case Qt::Key_Escape:
        return QString(QChar(u'\x1b'));
    case Qt::Key_Backspace:
        return QString(QChar(u'\b'));
    case Qt::Key_Delete:
        return std::nullopt;
    default:
        break;
    }
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    const bool ctrl = modifiers & Qt::ControlModifier;
    const bool alt = modifiers & (Qt::AltModifier | Qt::MetaModifier);
    // Ctrl with a letter types its control character whatever the layout, and nothing else with
    // Ctrl types anything; Ctrl+Alt is how some layouts reach their third level.
    if (ctrl && !alt) {
        const int key = event->key();
        if (key >= Qt::Key_A && key <= Qt::Key_Z)
            return QString(QChar(char16_t(key - Qt::Key_A + 1)));
        return std::nullopt;
    }
    const QString text = event->text();
    if (text.isEmpty())
        return std::nullopt;
    if (alt && !ctrl)
        return QString();
    return text;
}

bool isTabKey(const QKeyEvent *event)
{
    return event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab;
}

} // namespace

// The cell editor: a plain line edit whose every change the grid stores at once, and whose keys
// the grid sees before it does.
class ValueListEditor::Delegate : public QStyledItemDelegate
{
public:
    explicit Delegate(ValueListEditor *grid)
        : QStyledItemDelegate(grid)
        , m_grid(grid)
    { }

    void detach() { m_grid = nullptr; }

    QWidget *createEditor(
        QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        auto *editor = new QLineEdit(parent);
        editor->setFrame(false);
        // Tab must never land on the editor: it leaves the grid.
        editor->setFocusPolicy(Qt::ClickFocus);
        if (ValueListEditor *grid = m_grid) {
            QObject::connect(
                editor, &QLineEdit::textEdited, grid, [grid, editor](const QString &text) {
                    if (grid->m_editor == editor)
                        grid->storeEditorText(text);
                });
        }
        return editor;
    }

    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        // Setting the same text again would move the cursor and drop the undo history.
        auto *lineEdit = static_cast<QLineEdit *>(editor);
        const QString text = index.data(Qt::EditRole).toString();
        if (lineEdit->text() != text)
            lineEdit->setText(text);
    }

    // Nothing to commit: the text was stored as it was typed.
    void setModelData(QWidget *, QAbstractItemModel *, const QModelIndex &) const override { }

    bool eventFilter(QObject *object, QEvent *event) override
    {
        auto *editor = qobject_cast<QLineEdit *>(object);
        return editor && m_grid && m_grid->editorEvent(editor, event);
    }

private:
    ValueListEditor *m_grid;
};

// Every request to change the current cell, from Qt or from outside, becomes a request to the list
// to move its current row; only the grid itself sets the index, to mirror the list.
class ValueListEditor::SelectionModel : public QItemSelectionModel
{
public:
    explicit SelectionModel(ValueListEditor *grid)
        : QItemSelectionModel(grid->m_model, grid)
        , m_grid(grid)
    { }

    void mirror(const QModelIndex &index)
    {
        m_mirroring = true;
        QItemSelectionModel::setCurrentIndex(index, ClearAndSelect);
        m_mirroring = false;
    }

    void setCurrentIndex(const QModelIndex &index, SelectionFlags command) override
    {
        // While the list changes its rows the view moves the index out of removed rows itself.
        if (m_mirroring || m_grid->m_listChanging) {
            QItemSelectionModel::setCurrentIndex(index, command);
            return;
        }
        if (index.isValid() && index.column() == 1)
            m_grid->moveToRow(index.row() + 1);
    }

private:
    ValueListEditor *m_grid;
    bool m_mirroring = false;
};

ValueListEditor::ValueListEditor(QWidget *parent)
    : QTableView(parent)
{
    m_model = new ValueListModel(m_list, this);
    m_model->setListener(this);
    setModel(m_model);
    QItemSelectionModel *defaultSelection = selectionModel();
    m_selection = new SelectionModel(this);
    setSelectionModel(m_selection);
    delete defaultSelection;
    m_delegate = new Delegate(this);
    setItemDelegate(m_delegate);

    setSelectionMode(SingleSelection);
    setSelectionBehavior(SelectItems);
    setEditTriggers(NoEditTriggers);
    setTabKeyNavigation(false);
    setDragEnabled(false);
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

    syncView();
}

ValueListEditor::~ValueListEditor()
{
    // Qt tears the view down after this part of the object is gone: cut the editor, the delegate
    // and the model off from it first.
    closeCellEditor();
    m_delegate->detach();
    m_model->setListener(nullptr);
    setModel(nullptr);
    delete m_selection;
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

int ValueListEditor::insertRow(const QString &key, const QString &value, bool append)
{
    ++m_batch;
    const int row = m_list.insertRow(key, value, append);
    --m_batch;
    syncView();
    return row;
}

void ValueListEditor::deleteRow(int row)
{
    ++m_batch;
    m_list.deleteRow(row);
    --m_batch;
    syncView();
}

void ValueListEditor::setKeyColumnWidth(int width)
{
    horizontalHeader()->setDefaultSectionSize(width);
    horizontalHeader()->resizeSection(0, width);
    updateGeometries();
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
    if (m_editor)
        QCoreApplication::sendEvent(m_editor, event);
    else
        editorKeyPress(nullptr, event);
}

bool ValueListEditor::event(QEvent *event)
{
    // Tab would otherwise move the focus before the handler has seen its character.
    if (event->type() == QEvent::KeyPress && isTabKey(static_cast<QKeyEvent *>(event))) {
        keyPressEvent(static_cast<QKeyEvent *>(event));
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

void ValueListEditor::mousePressEvent(QMouseEvent *event)
{
    event->accept();
    // A key cell takes the focus but never the current row.
    const QModelIndex index = indexAt(event->position().toPoint());
    if (event->button() == Qt::LeftButton && index.isValid() && index.column() == 1)
        moveToRow(index.row() + 1);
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
    if (index.isValid() && index.column() == 1 && index.row() + 1 != m_list.currentRow())
        moveToRow(index.row() + 1);
}

void ValueListEditor::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
}

void ValueListEditor::mouseDoubleClickEvent(QMouseEvent *event)
{
    mousePressEvent(event);
}

void ValueListEditor::listAboutToChange(bool dropsIndexes)
{
    // The view would drop an editor in a removed row on its own, and hand the focus to whatever
    // comes next in the window; closing it here keeps the focus in the grid.
    if (dropsIndexes)
        closeCellEditor();
    m_listChanging = true;
}

void ValueListEditor::listChanged()
{
    m_listChanging = false;
    syncView();
}

void ValueListEditor::listRowsChanged(int first, int last)
{
    if (!m_editor || m_storing || !m_editIndex.isValid())
        return;
    const int row = m_editIndex.row() + 1;
    if (row < first || row > last)
        return;
    // Changed by the program, not typed: the editor shows it as if it had just come to the cell,
    // and it is what Esc goes back to. The view may have put the text in already.
    const QString value = m_list.value(row);
    if (value == m_original && m_editor->text() == value)
        return;
    m_original = value;
    if (m_editor->text() != value)
        m_editor->setText(value);
    m_editor->selectAll();
}

void ValueListEditor::listCurrentRowChanged(int)
{
    syncView();
}

void ValueListEditor::moveToRow(int row)
{
    ++m_batch;
    m_list.setCurrentRow(row);
    --m_batch;
    syncView();
}

QModelIndex ValueListEditor::currentValueIndex() const
{
    const int row = qBound(1, m_list.currentRow(), m_list.rowCount() - 1);
    return m_model->index(row - 1, 1);
}

void ValueListEditor::syncView()
{
    if (m_batch > 0 || m_listChanging)
        return;
    const QModelIndex current = currentValueIndex();
    if (m_selection->currentIndex() != current || !m_selection->isSelected(current))
        m_selection->mirror(current);
    syncEditor();
}

void ValueListEditor::syncEditor()
{
    if (m_batch > 0 || m_listChanging || m_internalFocus > 0)
        return;
    if (m_editor && !m_editIndex.isValid())
        m_editor = nullptr;
    const bool focused = focusInGrid();
    const QModelIndex current = currentValueIndex();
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
    m_editor = qobject_cast<QLineEdit *>(indexWidget(index));
    m_editIndex = index;
    m_original = m_list.value(index.row() + 1);
    if (m_editor) {
        m_editor->selectAll();
        m_editor->setFocus(Qt::OtherFocusReason);
    }
    --m_internalFocus;
}

void ValueListEditor::closeCellEditor()
{
    const QPointer<QLineEdit> editor = m_editor;
    const QPersistentModelIndex index = m_editIndex;
    m_editor = nullptr;
    m_editIndex = QPersistentModelIndex();
    if (!editor)
        return;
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

int ValueListEditor::pageRows() const
{
    return qMax(1, viewport()->height() / verticalHeader()->defaultSectionSize());
}

bool ValueListEditor::rowKey(QKeyEvent *event)
{
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if (modifiers & (Qt::AltModifier | Qt::MetaModifier))
        return false;
    const bool ctrl = modifiers & Qt::ControlModifier;
    const int current = m_list.currentRow();
    switch (event->key()) {
    case Qt::Key_Up:
        moveToRow(ctrl ? 1 : current - 1);
        return true;
    case Qt::Key_Down:
        // The list stops at its last row: the keyboard adds none.
        moveToRow(ctrl ? m_list.rowCount() - 1 : current + 1);
        return true;
    case Qt::Key_PageUp:
        moveToRow(current - pageRows());
        return true;
    case Qt::Key_PageDown:
        moveToRow(current + pageRows());
        return true;
    case Qt::Key_Insert:
        // Shift+Insert and Ctrl+Insert are the editor's paste and copy.
        return modifiers == Qt::NoModifier;
    case Qt::Key_Delete:
        return ctrl;
    default:
        return false;
    }
}

bool ValueListEditor::editorEvent(QLineEdit *editor, QEvent *event)
{
    if (editor != m_editor)
        return false;
    switch (event->type()) {
    case QEvent::KeyPress:
        return editorKeyPress(editor, static_cast<QKeyEvent *>(event));
    case QEvent::InputMethod:
        return editorInputMethod(editor, static_cast<QInputMethodEvent *>(event));
    case QEvent::FocusOut:
        if (m_internalFocus == 0 && !focusInGrid())
            closeCellEditor();
        return false;
    default:
        return false;
    }
}

bool ValueListEditor::editorKeyPress(QLineEdit *editor, QKeyEvent *event)
{
    // Consumed whatever the editor made of it, so that nothing it declines travels up to the grid
    // and back.
    handleEditorKey(editor, event);
    event->accept();
    return true;
}

void ValueListEditor::handleEditorKey(QLineEdit *editor, QKeyEvent *event)
{
    if (rowKey(event))
        return;
    const std::optional<QString> typed = typedCharacters(event);
    if (!typed) {
        if (editor)
            static_cast<QObject *>(editor)->event(event);
        return;
    }
    const int key = event->key();
    // Esc acts as a key first, then passes as a character.
    if (key == Qt::Key_Escape)
        revertEdit();
    const QPointer<QLineEdit> target = editor;
    const QString kept = passCharacters(*typed);
    if (target && target == m_editor && !typed->isEmpty()) {
        const bool editsText = key != Qt::Key_Return && key != Qt::Key_Enter
            && key != Qt::Key_Escape && !isTabKey(event);
        if (kept != *typed)
            typeCharacters(target, kept);
        else if (editsText)
            static_cast<QObject *>(target.data())->event(event);
    }
    if (isTabKey(event))
        leaveGrid(key == Qt::Key_Tab && !(event->modifiers() & Qt::ShiftModifier));
}

bool ValueListEditor::editorInputMethod(QLineEdit *editor, QInputMethodEvent *event)
{
    const QString typed = event->commitString();
    if (m_forwardingInput || typed.isEmpty())
        return false;
    const QPointer<QLineEdit> target = editor;
    const QString kept = passCharacters(typed);
    if (!target || target != m_editor)
        return true;
    if (kept == typed)
        return false;
    QString printable;
    for (const QChar c : kept) {
        if (c.isPrint() || c.isSurrogate())
            printable.append(c);
    }
    QInputMethodEvent filtered(event->preeditString(), event->attributes());
    filtered.setCommitString(printable, event->replacementStart(), event->replacementLength());
    m_forwardingInput = true;
    QCoreApplication::sendEvent(target, &filtered);
    m_forwardingInput = false;
    if (target)
        storeEditorText(target->text());
    return true;
}

QString ValueListEditor::passCharacters(const QString &typed)
{
    QString kept;
    for (const QChar c : typed) {
        QChar key = c;
        if (m_onKeyPress)
            m_onKeyPress(this, key);
        if (!key.isNull())
            kept.append(key);
    }
    return kept;
}

void ValueListEditor::typeCharacters(QLineEdit *editor, const QString &kept)
{
    // What the handler put in place of the typed characters, as if those had been typed.
    // Inserting an empty text would still delete the selection.
    QString run;
    for (const QChar c : kept) {
        if (c == u'\b') {
            if (!run.isEmpty())
                editor->insert(run);
            run.clear();
            editor->backspace();
        } else if (c.isPrint() || c.isSurrogate()) {
            run.append(c);
        }
    }
    if (!run.isEmpty())
        editor->insert(run);
    storeEditorText(editor->text());
}

void ValueListEditor::revertEdit()
{
    if (!m_editor)
        return;
    m_editor->setText(m_original);
    m_editor->selectAll();
    storeEditorText(m_original);
}

void ValueListEditor::storeEditorText(const QString &text)
{
    if (!m_editIndex.isValid())
        return;
    const int row = m_editIndex.row() + 1;
    // Opening an editor on the blank row stores nothing; only a typed text makes it an entry.
    if (m_list.isEntry(row) ? m_list.value(row) == text : text.isEmpty())
        return;
    m_storing = true;
    m_list.setValue(row, text);
    m_storing = false;
}
