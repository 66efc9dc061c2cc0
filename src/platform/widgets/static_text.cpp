#include "static_text.h"

#include <QEvent>

StaticText::StaticText(QWidget *parent)
    : QLabel(parent)
{
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setLineWidth(1);
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setTextFormat(Qt::PlainText);
    setFocusPolicy(Qt::NoFocus);
    // Only the weight is its own; face and size follow the window's font.
    QFont bold;
    bold.setBold(true);
    setFont(bold);
}

bool StaticText::event(QEvent *event)
{
    // The text comes after construction; by the first showing it is there.
    if (event->type() == QEvent::Polish)
        fitToText();
    return QLabel::event(event);
}

void StaticText::changeEvent(QEvent *event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        fitToText();
}

void StaticText::fitToText()
{
    resize(sizeHint().width(), height());
}
