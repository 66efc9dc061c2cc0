#include "value_cell_delegate.h"

#include <QPointer>

QWidget *ValueCellDelegate::createEditor(
    QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const
{
    auto *editor = new ValueCellEditor(m_filter, m_sender, parent);
    auto *self = const_cast<ValueCellDelegate *>(this);
    connect(
        editor, &ValueCellEditor::edited, self, [self, editor] { emit self->commitData(editor); });
    // Enter: on to the next row's count, all of it selected, so that the next digits replace it;
    // the last row's count is selected again.
    connect(editor, &ValueCellEditor::enterPressed, self, [self, editor] {
        const QPointer<ValueCellEditor> stays = editor;
        emit self->closeEditor(editor, EditNextItem);
        if (stays && stays->hasFocus())
            stays->selectAll();
    });
    return editor;
}

void ValueCellDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    // A text that the editor shows already is its own commit coming back, which must leave the
    // caret and the selection where the typing put them.
    auto *edit = static_cast<ValueCellEditor *>(editor);
    if (const QString value = index.data(Qt::EditRole).toString(); edit->text() != value)
        edit->takeValue(value);
}

void ValueCellDelegate::setModelData(
    QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    model->setData(index, static_cast<QLineEdit *>(editor)->text(), Qt::EditRole);
}
