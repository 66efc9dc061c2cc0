/*
 * Shows a list of texts as radio buttons in a grid and keeps the selection as one index, -1 for
 * none. New texts or columns rebuild the buttons, and each selection ends in select. Clicks and
 * arrow keys get there through userSelected, which emits itemClicked; setItemIndex calls select
 * directly and stays silent.
 */
#include "radio_group.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QKeyEvent>
#include <QRadioButton>

RadioGroup::RadioGroup(QWidget *parent)
    : QGroupBox(parent)
    , m_group(new QButtonGroup(this))
    , m_layout(new QGridLayout(this))
{
    m_layout->setContentsMargins(6, 0, 6, 0);
    m_layout->setSpacing(0);
    m_group->setExclusive(true);
    connect(m_group, &QButtonGroup::idClicked, this, &RadioGroup::userSelected);
}

void RadioGroup::setItems(const QStringList &items)
{
    m_items = items;
    rebuild();
}

void RadioGroup::setColumns(int columns)
{
    // At least 1, since rebuild divides by it.
    m_columns = columns < 1 ? 1 : columns;
    rebuild();
}

void RadioGroup::setItemIndex(int index)
{
    select(index);
}

QRadioButton *RadioGroup::button(int index) const
{
    return index >= 0 && index < int(m_buttons.size()) ? m_buttons[size_t(index)] : nullptr;
}

bool RadioGroup::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress || m_buttons.empty())
        return QGroupBox::eventFilter(watched, event);
    const auto *key = static_cast<QKeyEvent *>(event);
    int step = 0;
    switch (key->key()) {
    case Qt::Key_Left:
    case Qt::Key_Up:
        step = -1;
        break;
    case Qt::Key_Right:
    case Qt::Key_Down:
        step = 1;
        break;
    default:
        return QGroupBox::eventFilter(watched, event);
    }
    // The arrows walk round the items, as in a group of option buttons of a dialog.
    const int count = int(m_buttons.size());
    const int from = m_itemIndex < 0 ? 0 : m_itemIndex;
    // Adding count keeps the sum from going negative: of three items, Up from item 0 gives (0 - 1
    // + 3) % 3 = 2. With nothing selected the walk starts at item 0, so Down selects item 1.
    const int to = (from + step + count) % count;
    m_buttons[size_t(to)]->setFocus(Qt::OtherFocusReason);
    userSelected(to);
    return true;
}

void RadioGroup::rebuild()
{
    setFocusProxy(nullptr);
    for (QRadioButton *old : m_buttons)
        delete old;
    m_buttons.clear();
    for (int i = 0; i < m_items.size(); ++i) {
        auto *item = new QRadioButton(m_items.at(i), this);
        item->setObjectName(QStringLiteral("item%1").arg(i));
        item->installEventFilter(this);
        m_group->addButton(item, i);
        m_layout->addWidget(item, i / m_columns, i % m_columns);
        m_buttons.push_back(item);
    }
    for (int column = 0; column < m_columns; ++column)
        m_layout->setColumnStretch(column, 1);
    // The new buttons start unchecked, so the old index is applied again; one past the end of a
    // shorter list becomes -1.
    select(m_itemIndex);
}

void RadioGroup::select(int index)
{
    m_itemIndex = button(index) ? index : -1;
    if (QRadioButton *item = button(m_itemIndex)) {
        item->setChecked(true);
    } else if (QAbstractButton *checked = m_group->checkedButton()) {
        // An exclusive group does not let its checked button be unchecked, so the rule is lifted
        // for that one call.
        m_group->setExclusive(false);
        checked->setChecked(false);
        m_group->setExclusive(true);
    }
    // Tab reaches the selected item only; the others are reached by the mouse and the arrows.
    QRadioButton *tabStop = button(m_itemIndex < 0 ? 0 : m_itemIndex);
    for (QRadioButton *item : m_buttons)
        item->setFocusPolicy(item == tabStop ? Qt::StrongFocus : Qt::ClickFocus);
    setFocusProxy(tabStop);
}

void RadioGroup::userSelected(int index)
{
    // A click on the item already selected also arrives here and is not reported again.
    if (index == m_itemIndex || !button(index))
        return;
    // Selected first, so that receivers of the signal find the new state.
    select(index);
    emit itemClicked(index);
}
