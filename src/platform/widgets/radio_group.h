#pragma once

#include <QGroupBox>
#include <QStringList>

#include <vector>

class QButtonGroup;
class QRadioButton;

// A captioned frame around radio buttons laid out in columns, one of them selected by its index.
// itemClicked is raised only when the user selects another item, with the mouse or the arrow keys;
// setting the index from code, clicking the selected item, the frame or the caption raise nothing.
class RadioGroup : public QGroupBox
{
    Q_OBJECT
    Q_PROPERTY(QStringList items READ items WRITE setItems)
    Q_PROPERTY(int columns READ columns WRITE setColumns)
    Q_PROPERTY(int itemIndex READ itemIndex WRITE setItemIndex)
public:
    explicit RadioGroup(QWidget *parent = nullptr);

    QStringList items() const { return m_items; }
    void setItems(const QStringList &items);
    int columns() const { return m_columns; }
    void setColumns(int columns);
    // -1 when no item is selected.
    int itemIndex() const { return m_itemIndex; }
    void setItemIndex(int index);

    QRadioButton *button(int index) const;

signals:
    void itemClicked(int itemIndex);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void rebuild();
    void arrange();
    void select(int index);
    void userSelected(int index);

    QStringList m_items;
    int m_columns = 1;
    int m_itemIndex = -1;
    QButtonGroup *m_group = nullptr;
    std::vector<QRadioButton *> m_buttons;
};
