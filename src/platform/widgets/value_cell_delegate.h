#pragma once

#include <QStyledItemDelegate>

#include <functional>

class QKeyEvent;
class QInputMethodEvent;
class QLineEdit;
class ValueCellEditor;

// The count cells' editing: makes their editors and holds the typing rule. Each character typed
// into an editor goes to the key handler before the editor acts on it; the handler may replace
// it, or cancel it with the null character. A paste, however it comes (Ctrl+V, Shift+Insert, the
// middle button, a drop, the context menu), is taken when the handler keeps each of its
// characters as it is, and otherwise refused whole with the beep.
//
// Every change of an editor's text is committed at once; the change comes back to an editor that
// shows it already. Enter ends the edit towards the next row (closeEditor with EditNextItem), Tab
// leaves the grid, Esc takes the cell back to the text it had when its editor opened.
class ValueCellDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    // Told each typed character with the grid as the sender. Must not throw: it runs inside Qt's
    // event delivery.
    using KeyHandler = std::function<void(QObject *sender, QChar &key)>;

    explicit ValueCellDelegate(QObject *grid);

    void setKeyHandler(KeyHandler handler) { m_onKeyPress = std::move(handler); }
    void paste(QLineEdit *editor, const QString &text);

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
        const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(
        QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;

signals:
    // Tab was typed: the focus leaves the grid, forward or back.
    void leaving(bool forward);

protected:
    // The typing rule, key by key, before the editor acts on a key.
    bool eventFilter(QObject *object, QEvent *event) override;

private:
    // What comes other than as a key: input-method text, pastes and drops.
    bool pasteOrInput(ValueCellEditor *editor, QEvent *event);
    bool inputMethod(ValueCellEditor *editor, QInputMethodEvent *event);
    void contextMenu(QLineEdit *editor, const QPoint &at);
    bool mayPaste(const QString &text);
    // The characters that the handler kept, in order.
    QString typed(const QString &characters);

    KeyHandler m_onKeyPress;
    QObject *m_grid;
};
