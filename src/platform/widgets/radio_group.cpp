#include "radio_group.h"

#include <QButtonGroup>
#include <QKeyEvent>
#include <QRadioButton>
#include <QStylePainter>
#include <qdrawutil.h>

#include <algorithm>

namespace {
// An item answers a click anywhere in its column, not only on its circle and its text.
class GroupItem : public QRadioButton
{
public:
    using QRadioButton::QRadioButton;

protected:
    bool hitButton(const QPoint &pos) const override { return rect().contains(pos); }
};
} // namespace

RadioGroup::RadioGroup(QWidget *parent)
    : QGroupBox(parent)
    , m_group(new QButtonGroup(this))
{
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
        auto *item = new GroupItem(m_items.at(i), this);
        item->setObjectName(QStringLiteral("item%1").arg(i));
        item->installEventFilter(this);
        m_group->addButton(item, i);
        m_buttons.push_back(item);
        item->show();
    }
    arrange();
    select(m_itemIndex);
}

void RadioGroup::resizeEvent(QResizeEvent *event)
{
    QGroupBox::resizeEvent(event);
    arrange();
}

void RadioGroup::paintEvent(QPaintEvent *)
{
    // The frame's top edge runs through the middle of the caption, which leaves the items the
    // whole height below the caption; the style's own group box puts its frame under the caption.
    QStylePainter painter(this);
    const QFontMetrics metrics = fontMetrics();
    qDrawShadeRect(&painter, rect().adjusted(0, metrics.height() / 2, 0, 0), palette(), true, 1, 0);
    const QString caption = title();
    if (caption.isEmpty())
        return;
    const QRect captionArea(6, 0, metrics.horizontalAdvance(caption) + 4, metrics.height());
    painter.fillRect(captionArea, palette().brush(backgroundRole()));
    painter.drawItemText(
        captionArea, Qt::AlignCenter, palette(), isEnabled(), caption, QPalette::WindowText);
}

void RadioGroup::changeEvent(QEvent *event)
{
    QGroupBox::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        arrange();
}

void RadioGroup::arrange()
{
    // The items fill the frame below the caption in columns of equal width, filled top to bottom,
    // the rows sharing the height equally; a layout would ask for more room than the frame has.
    if (m_buttons.empty())
        return;
    const int count = int(m_buttons.size());
    const int perColumn = (count + m_columns - 1) / m_columns;
    const int top = fontMetrics().height();
    const int bottom = height() - 2;
    const int left = 8;
    const int columnWidth = (width() - 2 * left) / m_columns;
    const int rowHeight = std::max(1, (bottom - top) / perColumn);
    for (int i = 0; i < count; ++i) {
        const int column = i / perColumn;
        const int row = i % perColumn;
        m_buttons[size_t(i)]->setGeometry(
            left + column * columnWidth, top + row * rowHeight, columnWidth, rowHeight);
    }
}

void RadioGroup::select(int index)
{
    m_itemIndex = button(index) ? index : -1;
    if (QRadioButton *item = button(m_itemIndex)) {
        item->setChecked(true);
    } else if (QAbstractButton *checked = m_group->checkedButton()) {
        m_group->setExclusive(false);
        checked->setChecked(false);
        m_group->setExclusive(true);
    }
    // Tab reaches the selected item only; the others are reached by the mouse and the arrows.
    const int tabStop = m_itemIndex < 0 ? 0 : m_itemIndex;
    for (size_t i = 0; i < m_buttons.size(); ++i)
        m_buttons[i]->setFocusPolicy(int(i) == tabStop ? Qt::StrongFocus : Qt::ClickFocus);
    setFocusProxy(button(tabStop));
}

void RadioGroup::userSelected(int index)
{
    if (index == m_itemIndex || !button(index))
        return;
    select(index);
    emit itemClicked(index);
}
