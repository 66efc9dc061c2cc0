#pragma once

#include "value_cell_editor.h"

#include <QStyledItemDelegate>

// Makes the value cells' editors, each with the key handler given here (a plain line edit once the
// handler is taken away). Every edit of an editor's text is committed at once, through
// setModelData; the change it makes comes back to an editor that shows it already. Enter ends the
// edit towards the next row (closeEditor with EditNextItem), the editor staying open.
class ValueCellDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void setKeyHandler(const ValueCellEditor::KeyHandler *handler, QObject *sender)
    {
        m_filter = handler;
        m_sender = sender;
    }

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
        const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(
        QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
    // The editor handles its own keys and focus; the default would close it on Tab, Enter or Esc.
    bool eventFilter(QObject *, QEvent *) override { return false; }

private:
    const ValueCellEditor::KeyHandler *m_filter = nullptr;
    QObject *m_sender = nullptr;
};
