#pragma once

#include <QLineEdit>

#include <optional>

class QInputMethodEvent;
class QKeyEvent;

// The line edit of a count cell. Its delegate (value_cell_delegate.h) sees each key first and
// decides what is typed; the keys that move between rows the editor leaves to the grid around
// it, as Qt sends a key that a widget ignores on to its parent, and every other key ends here.
class ValueCellEditor : public QLineEdit
{
    Q_OBJECT
public:
    using QLineEdit::QLineEdit;

    // Input-method text that the delegate has changed, taken as if it had come so.
    void takeInput(QInputMethodEvent *event) { QLineEdit::inputMethodEvent(event); }

    // The characters a key press types, as a keyboard driver hands them to an edit control: none
    // (nullopt) for a key that only edits or moves (Delete, the arrows, Shift+Insert), an empty
    // text for a key that is swallowed (Alt or Meta with a letter types nothing here).
    static std::optional<QString> typedCharacters(const QKeyEvent *event);
    // Keys that act on the rows (or that the grid swallows), wherever they were typed.
    static bool isRowKey(const QKeyEvent *event);
    // Tab, Shift+Tab and Backtab, which leave the grid.
    static bool isTab(const QKeyEvent *event);

protected:
    void keyPressEvent(QKeyEvent *event) override;
};
