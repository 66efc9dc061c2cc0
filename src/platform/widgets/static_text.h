#pragma once

#include <QLabel>

// A caption in a single-line frame, bold, right-aligned, as wide as its text needs.
class StaticText : public QLabel
{
    Q_OBJECT
public:
    explicit StaticText(QWidget *parent = nullptr);

protected:
    bool event(QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void fitToText();
};
