// The baselines of the start-up benchmark on a real display: a window built from Qt's own widgets
// alone, the kinds and places of the main window's controls, with its texts and rows and in the
// same font made the application's font first, and nothing else (no files, no handlers); or, with
// --empty, an empty window of the same size.
//     bench_plain_window [--empty]

#include "form.h"

#include <QApplication>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QToolButton>

#include <cstring>

namespace {

void button(QWidget *window, const char *text, int left, int top)
{
    auto *button = new QToolButton(window);
    button->setText(QString::fromUtf8(text));
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setGeometry(left, top, 77, 22);
}

void buildWidgets(QWidget *window)
{
    auto *group = new QGroupBox(QStringLiteral("Вид валюты"), window);
    group->setGeometry(6, 4, 261, 33);
    auto *rouble = new QRadioButton(QStringLiteral("рубль"), group);
    rouble->setGeometry(8, 14, 120, 17);
    rouble->setChecked(true);
    (new QRadioButton(QStringLiteral("условная единица"), group))->setGeometry(136, 14, 120, 17);

    auto *model = new QStandardItemModel(0, 2, window);
    model->setHorizontalHeaderLabels({QStringLiteral("Номинал"), QStringLiteral("Кол-во,шт")});
    for (const char *denomination : {"5000", "1000", "500", "100", "50", "10", "5", "1"})
        model->appendRow({new QStandardItem(QString::fromLatin1(denomination)),
            new QStandardItem(QStringLiteral("0"))});
    auto *grid = new QTableView(window);
    grid->setModel(model);
    grid->setGeometry(6, 44, 261, 217);
    grid->verticalHeader()->hide();
    grid->verticalHeader()->setDefaultSectionSize(18);
    grid->setColumnWidth(0, 150);
    grid->horizontalHeader()->setStretchLastSection(true);
    // The count cell's editor is open on the current cell, as in the main window.
    const QModelIndex current = model->index(0, 1);
    grid->setCurrentIndex(current);
    grid->openPersistentEditor(current);

    button(window, "Добавить...", 3, 268);
    button(window, "Калькуляция", 98, 268);
    button(window, "Удалить", 191, 268);
    auto *label = new QLabel(QStringLiteral("ИТОГО(Сумма):"), window);
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    label->setFrameStyle(QFrame::Box | QFrame::Plain);
    label->setGeometry(4, 300, 97, 17);
    auto *total = new QLineEdit(QStringLiteral("0"), window);
    total->setReadOnly(true);
    total->setGeometry(104, 300, 165, 21);
    button(window, "О программе...", 98, 332);
    grid->setFocus();
}

} // namespace

int main(int argc, char **argv)
{
    const bool empty = argc >= 2 && std::strcmp(argv[1], "--empty") == 0;
    QApplication application(argc, argv);
    if (!empty)
        QApplication::setFont(formFont(QStringLiteral("MS Sans Serif"), 11));
    QWidget window;
    window.setWindowTitle(QStringLiteral("Таливо-Tallivo"));
    window.resize(282, 394);
    if (!empty)
        buildWidgets(&window);
    window.show();
    return QApplication::exec();
}
