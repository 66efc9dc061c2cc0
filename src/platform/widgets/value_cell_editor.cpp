#include "value_cell_editor.h"

#include "form.h"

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

bool isTabKey(const QKeyEvent *event)
{
    return event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab;
}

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

ValueCellEditor::ValueCellEditor(const KeyHandler *handler, QObject *sender, QWidget *parent)
    : QLineEdit(parent)
    , m_filter(handler)
    , m_sender(sender)
{
    setFrame(false);
    // Tab must never land on the editor: it leaves the grid.
    setFocusPolicy(Qt::ClickFocus);
    connect(this, &QLineEdit::textEdited, this, [this](const QString &text) {
        if (m_filter)
            emit edited(text);
    });
}

void ValueCellEditor::detach()
{
    m_filter = nullptr;
}

void ValueCellEditor::takeValue(const QString &value)
{
    // The view may have put the text in already.
    if (value == m_original && text() == value)
        return;
    m_original = value;
    if (text() != value)
        setText(value);
    selectAll();
}

std::optional<QString> ValueCellEditor::typedCharacters(const QKeyEvent *event)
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

bool ValueCellEditor::isRowKey(const QKeyEvent *event)
{
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if (modifiers & (Qt::AltModifier | Qt::MetaModifier))
        return false;
    switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        return true;
    case Qt::Key_Insert:
        // Shift+Insert and Ctrl+Insert are the editor's paste and copy.
        return modifiers == Qt::NoModifier;
    case Qt::Key_Delete:
        return modifiers & Qt::ControlModifier;
    default:
        return false;
    }
}

bool ValueCellEditor::event(QEvent *event)
{
    // Tab would otherwise move the focus before the handler has seen its character.
    if (m_filter && event->type() == QEvent::KeyPress
        && isTabKey(static_cast<QKeyEvent *>(event))) {
        keyPressEvent(static_cast<QKeyEvent *>(event));
        return true;
    }
    return QLineEdit::event(event);
}

void ValueCellEditor::keyPressEvent(QKeyEvent *event)
{
    if (!m_filter) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    if (isRowKey(event)) {
        event->ignore();
        return;
    }
    // Ctrl+V and Shift+Insert paste; Ctrl+V's control character is no typed character here.
    if (event->matches(QKeySequence::Paste)) {
        pasteChecked(QGuiApplication::clipboard()->text());
        event->accept();
        return;
    }
    // Consumed whatever the line edit makes of it, so that nothing it declines travels up to the
    // grid and back.
    const std::optional<QString> typed = typedCharacters(event);
    if (!typed) {
        QLineEdit::keyPressEvent(event);
        event->accept();
        return;
    }
    event->accept();
    const int key = event->key();
    // Esc acts as a key first, then passes as a character.
    if (key == Qt::Key_Escape) {
        setText(m_original);
        selectAll();
        emit edited(m_original);
    }
    const QPointer<ValueCellEditor> self = this;
    const QString kept = filtered(*typed);
    if (!self)
        return;
    if (m_filter && !typed->isEmpty()) {
        const bool editsText = key != Qt::Key_Return && key != Qt::Key_Enter
            && key != Qt::Key_Escape && !isTabKey(event);
        if (kept != *typed) {
            // What the handler put in place of the typed characters, as if those had been typed.
            // Inserting an empty text would still delete the selection.
            if (const QString text = printable(kept); !text.isEmpty())
                insert(text);
            emit edited(text());
        } else if (editsText) {
            QLineEdit::keyPressEvent(event);
            event->accept();
        }
    }
    if (isTabKey(event))
        emit leaving(key == Qt::Key_Tab && !(event->modifiers() & Qt::ShiftModifier));
    // Ctrl+Enter is the window's command, and Alt+Enter no plain Enter either.
    const bool plainEnter = (key == Qt::Key_Return || key == Qt::Key_Enter)
        && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    if (self && m_filter && plainEnter)
        emit enterPressed();
}

void ValueCellEditor::inputMethodEvent(QInputMethodEvent *event)
{
    const QString typed = event->commitString();
    if (!m_filter || typed.isEmpty()) {
        QLineEdit::inputMethodEvent(event);
        return;
    }
    const QPointer<ValueCellEditor> self = this;
    const QString kept = filtered(typed);
    if (!self || !m_filter)
        return;
    if (kept == typed) {
        QLineEdit::inputMethodEvent(event);
        return;
    }
    QInputMethodEvent changed(event->preeditString(), event->attributes());
    changed.setCommitString(printable(kept), event->replacementStart(), event->replacementLength());
    QLineEdit::inputMethodEvent(&changed);
}

void ValueCellEditor::focusOutEvent(QFocusEvent *event)
{
    if (m_filter)
        emit focusLost();
    QLineEdit::focusOutEvent(event);
}

void ValueCellEditor::mouseReleaseEvent(QMouseEvent *event)
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (m_filter && event->button() == Qt::MiddleButton && clipboard->supportsSelection()) {
        if (rect().contains(event->position().toPoint())) {
            deselect();
            pasteChecked(clipboard->text(QClipboard::Selection));
        }
        event->accept();
        return;
    }
    QLineEdit::mouseReleaseEvent(event);
}

void ValueCellEditor::dropEvent(QDropEvent *event)
{
    if (m_filter && event->mimeData()->hasText() && !mayPaste(event->mimeData()->text())) {
        event->ignore();
        beep();
        return;
    }
    QLineEdit::dropEvent(event);
}

void ValueCellEditor::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu *menu = createStandardContextMenu();
    if (!menu)
        return;
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // The menu's paste takes the clipboard as Ctrl+V does. Its item has no name to find it by in
    // every Qt: it is the one whose triggering pastes (connected by name in older versions).
    const QList<QAction *> actions = menu->actions();
    for (QAction *action : actions) {
        const bool pastes = disconnect(action, &QAction::triggered, this, &QLineEdit::paste)
            || disconnect(action, SIGNAL(triggered()), this, SLOT(paste()));
        if (pastes) {
            connect(action, &QAction::triggered, this, [this] {
                if (m_filter)
                    pasteChecked(QGuiApplication::clipboard()->text());
                else
                    QLineEdit::paste();
            });
        }
    }
    menu->popup(event->globalPos());
}

bool ValueCellEditor::mayPaste(const QString &text)
{
    if (text.isEmpty() || printable(text) != text)
        return false;
    const QPointer<ValueCellEditor> self = this;
    const bool kept = filtered(text) == text;
    return self && m_filter && kept;
}

void ValueCellEditor::pasteChecked(const QString &text)
{
    const QPointer<ValueCellEditor> self = this;
    if (!mayPaste(text)) {
        beep();
        return;
    }
    if (self)
        insert(text);
}

QString ValueCellEditor::filtered(const QString &typed)
{
    // Read once: the handler may detach the editor while it runs.
    const KeyHandler *handler = m_filter;
    QObject *sender = m_sender;
    QString kept;
    for (const QChar c : typed) {
        QChar key = c;
        if (handler && *handler)
            (*handler)(sender, key);
        if (!key.isNull())
            kept.append(key);
    }
    return kept;
}
