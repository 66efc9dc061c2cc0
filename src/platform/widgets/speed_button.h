#pragma once

#include <QToolButton>

// A flat command button: its frame shows only while the mouse is over it and it never takes the
// keyboard focus. Keys reach it only through the shortcuts its window gives it.
class SpeedButton : public QToolButton
{
    Q_OBJECT
public:
    explicit SpeedButton(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};
