#pragma once

#include <QToolButton>

// A flat command button: its frame shows only while the mouse is over it, it never takes the
// keyboard focus and it has no shortcut, so only a mouse click makes it act.
class SpeedButton : public QToolButton
{
    Q_OBJECT
public:
    explicit SpeedButton(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};
