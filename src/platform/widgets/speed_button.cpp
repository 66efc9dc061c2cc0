#include "speed_button.h"

#include <QStyleOptionToolButton>
#include <QStylePainter>

SpeedButton::SpeedButton(QWidget *parent)
    : QToolButton(parent)
{
    setAutoRaise(true);
    setFocusPolicy(Qt::NoFocus);
    setToolButtonStyle(Qt::ToolButtonTextOnly);
}

void SpeedButton::paintEvent(QPaintEvent *)
{
    QStylePainter painter(this);
    QStyleOptionToolButton option;
    initStyleOption(&option);
    // The style's label keeps a margin that the caption cannot spare: the panel comes from the
    // style, the caption is drawn here.
    const QString caption = option.text;
    option.text.clear();
    painter.drawComplexControl(QStyle::CC_ToolButton, option);
    // The caption is centred on the whole button: a flat button of this size needs every pixel for
    // its caption at the window's font.
    QRect area = rect();
    if (isDown())
        area.translate(1, 1);
    painter.drawItemText(area, Qt::AlignCenter | Qt::TextDontClip, palette(), isEnabled(), caption,
        QPalette::ButtonText);
}
