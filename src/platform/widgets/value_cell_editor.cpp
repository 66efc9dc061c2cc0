#include "value_cell_editor.h"

#include <QKeyEvent>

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

bool ValueCellEditor::isTab(const QKeyEvent *event)
{
    return event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab;
}

void ValueCellEditor::keyPressEvent(QKeyEvent *event)
{
    if (isRowKey(event)) {
        event->ignore();
        return;
    }
    // Consumed whatever the line edit makes of it, so that nothing it declines travels up to the
    // grid, which would hand it back.
    QLineEdit::keyPressEvent(event);
    event->accept();
}
