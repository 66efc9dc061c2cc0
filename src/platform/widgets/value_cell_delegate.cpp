#include "value_cell_delegate.h"

#include "form.h"
#include "value_cell_editor.h"

#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>

namespace {

QString printable(const QString &text)
{
    QString result;
    for (const QChar c : text) {
        if (c.isPrint() || c.isSurrogate())
            result.append(c);
    }
    return result;
}

} // namespace

ValueCellDelegate::ValueCellDelegate(QObject *grid)
    : QStyledItemDelegate(grid)
    , m_grid(grid)
{ }

QWidget *ValueCellDelegate::createEditor(
    QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const
{
    auto *editor = new ValueCellEditor(parent);
    editor->setFrame(false);
    // Tab must never land on the editor: it leaves the grid.
    editor->setFocusPolicy(Qt::ClickFocus);
    auto *self = const_cast<ValueCellDelegate *>(this);
    connect(
        editor, &QLineEdit::textEdited, self, [self, editor] { emit self->commitData(editor); });
    return editor;
}

void ValueCellDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    // A text that the editor shows already is its own commit coming back, which must leave the
    // caret and the selection where the typing put them. Set anew, the text is what Esc goes back
    // to: setting it starts the editor's undo anew.
    auto *edit = static_cast<QLineEdit *>(editor);
    if (const QString value = index.data(Qt::EditRole).toString(); edit->text() != value) {
        edit->setText(value);
        edit->selectAll();
    }
}

void ValueCellDelegate::setModelData(
    QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    model->setData(index, static_cast<QLineEdit *>(editor)->text(), Qt::EditRole);
}

bool ValueCellDelegate::eventFilter(QObject *object, QEvent *event)
{
    auto *editor = qobject_cast<ValueCellEditor *>(object);
    if (!editor)
        return false;
    if (event->type() != QEvent::KeyPress)
        return pasteOrInput(editor, event);
    auto *keyEvent = static_cast<QKeyEvent *>(event);
    if (ValueCellEditor::isRowKey(keyEvent))
        return false;
    // Ctrl+V and Shift+Insert paste; Ctrl+V's control character is no typed character here.
    if (keyEvent->matches(QKeySequence::Paste)) {
        paste(editor, QGuiApplication::clipboard()->text());
        return true;
    }
    const std::optional<QString> typedText = ValueCellEditor::typedCharacters(keyEvent);
    if (!typedText)
        return false;
    const int key = keyEvent->key();
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    // Esc acts as a key first, then passes as a character.
    if (key == Qt::Key_Escape) {
        while (editor->isUndoAvailable())
            editor->undo();
    }
    const QPointer<ValueCellEditor> alive = editor;
    const QString kept = typed(*typedText);
    if (!alive)
        return true;
    if (kept != *typedText) {
        // What the handler put in place of the typed characters, as if those had been typed.
        // Inserting an empty text would still delete the selection.
        if (const QString text = printable(kept); !text.isEmpty())
            editor->insert(text);
        emit commitData(editor);
    } else if (!typedText->isEmpty() && !enter && key != Qt::Key_Escape
        && !ValueCellEditor::isTab(keyEvent)) {
        return false;
    }
    if (ValueCellEditor::isTab(keyEvent))
        emit leaving(key == Qt::Key_Tab && !(keyEvent->modifiers() & Qt::ShiftModifier));
    // Ctrl+Enter is the window's command, and Alt+Enter no plain Enter either.
    const Qt::KeyboardModifiers notPlain = Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
    if (enter && !(keyEvent->modifiers() & notPlain))
        emit closeEditor(editor, EditNextItem);
    return true;
}

bool ValueCellDelegate::pasteOrInput(ValueCellEditor *editor, QEvent *event)
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    switch (event->type()) {
    case QEvent::InputMethod:
        return inputMethod(editor, static_cast<QInputMethodEvent *>(event));
    case QEvent::ContextMenu:
        contextMenu(editor, static_cast<QContextMenuEvent *>(event)->globalPos());
        return true;
    case QEvent::MouseButtonRelease: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() != Qt::MiddleButton || !clipboard->supportsSelection())
            return false;
        if (editor->rect().contains(mouse->position().toPoint())) {
            editor->deselect();
            paste(editor, clipboard->text(QClipboard::Selection));
        }
        return true;
    }
    case QEvent::Drop: {
        auto *drop = static_cast<QDropEvent *>(event);
        if (!drop->mimeData()->hasText() || mayPaste(drop->mimeData()->text()))
            return false;
        drop->ignore();
        beep();
        return true;
    }
    default:
        // Focus is the grid's to follow; the default would close the editor whenever it is lost.
        return false;
    }
}

bool ValueCellDelegate::inputMethod(ValueCellEditor *editor, QInputMethodEvent *event)
{
    const QString &typedText = event->commitString();
    if (typedText.isEmpty())
        return false;
    const QPointer<ValueCellEditor> alive = editor;
    const QString kept = typed(typedText);
    if (alive && kept == typedText)
        return false;
    if (alive) {
        QInputMethodEvent changed(event->preeditString(), event->attributes());
        changed.setCommitString(
            printable(kept), event->replacementStart(), event->replacementLength());
        editor->takeInput(&changed);
    }
    return true;
}

void ValueCellDelegate::contextMenu(QLineEdit *editor, const QPoint &at)
{
    QMenu *menu = editor->createStandardContextMenu();
    if (!menu)
        return;
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // The menu's paste takes the clipboard as Ctrl+V does. Its item has no name to find it by in
    // every Qt: it is the one whose triggering pastes (connected by name in older versions).
    const QList<QAction *> actions = menu->actions();
    for (QAction *action : actions) {
        if (disconnect(action, &QAction::triggered, editor, &QLineEdit::paste)
            || disconnect(action, SIGNAL(triggered()), editor, SLOT(paste()))) {
            const QPointer<QLineEdit> target = editor;
            connect(action, &QAction::triggered, this, [this, target] {
                if (target)
                    paste(target, QGuiApplication::clipboard()->text());
            });
        }
    }
    menu->popup(at);
}

QString ValueCellDelegate::typed(const QString &characters)
{
    // Copied: the handler may take the grid down while it runs.
    const KeyHandler handler = m_onKeyPress;
    QString kept;
    for (const QChar c : characters) {
        QChar key = c;
        if (handler)
            handler(m_grid, key);
        if (!key.isNull())
            kept.append(key);
    }
    return kept;
}

bool ValueCellDelegate::mayPaste(const QString &text)
{
    return !text.isEmpty() && printable(text) == text && typed(text) == text;
}

void ValueCellDelegate::paste(QLineEdit *editor, const QString &text)
{
    const QPointer<QLineEdit> alive = editor;
    if (!mayPaste(text))
        beep();
    else if (alive)
        alive->insert(text);
}
