#pragma once

#include <QLineEdit>

#include <functional>
#include <optional>

class QKeyEvent;

// The in-place editor of a value cell: a line edit that hands every character typed into it to the
// grid's key handler before it acts on it. The keys that move between rows it leaves unhandled, so
// that they travel on to the grid around it as Qt sends a key that a widget ignores to its parent.
//
// A paste follows the typing rule, however it comes (Ctrl+V, Shift+Insert, the middle button, a
// drop, the context menu): it is taken when the handler keeps each of its characters as it is, and
// otherwise refused whole, with the platform's beep.
class ValueCellEditor : public QLineEdit
{
    Q_OBJECT
public:
    // Told each typed character, with the grid as the sender; setting it to the null character
    // cancels it. Must not throw: it runs inside Qt's event delivery.
    using KeyHandler = std::function<void(QObject *sender, QChar &key)>;

    // The handler is the grid's own, read at each character, so that it may be set at any time.
    ValueCellEditor(const KeyHandler *handler, QObject *sender, QWidget *parent = nullptr);

    // From now on a plain line edit: no handler, and nothing reported.
    void detach();

    // The cell's value as the program set it, not as typed: shown as if the editor had just come
    // to the cell, and what Esc takes the edit back to.
    void takeValue(const QString &value);

    // A paste that reached the grid around the editor (the middle button or a drop on another row,
    // which the grid made current): it replaces the selection under the typing rule, or is refused
    // whole with the beep.
    void pasteText(const QString &text) { pasteChecked(text); }

    // The characters a key press types, as a keyboard driver hands them to an edit control: none
    // (nullopt) for a key that only edits or moves (Delete, the arrows, Shift+Insert), an empty
    // text for a key that is swallowed (Alt or Meta with a letter types nothing here).
    static std::optional<QString> typedCharacters(const QKeyEvent *event);
    // Keys that act on the rows (or that the grid swallows), wherever they were typed.
    static bool isRowKey(const QKeyEvent *event);

signals:
    // The user changed the text: typed it, pasted it or took it back with Esc.
    void edited(const QString &text);
    // Tab was typed: the focus leaves the grid, forward or back.
    void leaving(bool forward);
    // Enter was typed: the count of the next row is next.
    void enterPressed();
    void focusLost();

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    // Whether a paste of the text passes the handler unchanged.
    bool mayPaste(const QString &text);
    void pasteChecked(const QString &text);
    // The typed characters that the handler kept, in order.
    QString filtered(const QString &typed);

    const KeyHandler *m_filter;
    QObject *m_sender;
    QString m_original;
};
