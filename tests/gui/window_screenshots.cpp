// Saves pictures of the main window in two states, for a look at them as a user would see them:
// a total made out of date by a count typed after it (with its tool tip), and the context menu of
// the grid. Run under a virtual display in a scratch directory, e.g.
//     xvfb-run -s "-screen 0 1024x768x24" window_screenshots DIR
#include "Ugeneral.h"
#include "application.h"
#include "user_locale.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPixmap>
#include <QScreen>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QToolTip>

#include <cstdio>

namespace {

// The part of the screen that shows the window and whatever it opened beside it.
bool saveScreen(const QRect &area, const QString &file)
{
    const QPixmap screen = QGuiApplication::primaryScreen()->grabWindow(0);
    const bool saved = screen.copy(area.intersected(screen.rect())).save(file);
    std::printf("%s %s\n", saved ? "saved" : "could not save", qPrintable(file));
    return saved;
}

void typeCount(QTableView *grid, int row, const QString &text)
{
    const QRect cell = grid->visualRect(grid->model()->index(row - 1, 1));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    if (auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget())) {
        editor->selectAll();
        QTest::keyClicks(editor, text);
    }
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QString out
        = QDir(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath()).absolutePath();
    QTemporaryDir files;
    QFile rubles(files.filePath(QStringLiteral("rus.dms")));
    if (!files.isValid() || !rubles.open(QIODevice::WriteOnly)
        || rubles.write("5000\r\n1000\r\n500\r\n100\r\n50\r\n10\r\n") < 0)
        return 1;
    rubles.close();
    QDir::setCurrent(files.path());

    Application application;
    setDecimalSeparator(QLatin1Char(','));
    TGeneralForm form;
    application.setMainWindow(&form);
    form.show();
    if (!QTest::qWaitForWindowExposed(&form))
        return 1;
    form.activateWindow();
    // Without a window manager the window may stay inactive; the pictures are taken all the same.
    if (!QTest::qWaitForWindowActive(&form))
        std::fprintf(stderr, "window_screenshots: the window did not become active\n");

    auto *grid = form.findChild<QTableView *>(QStringLiteral("ListMoney"));
    auto *total = form.findChild<QLineEdit *>(QStringLiteral("eCalculate"));
    auto *calculate = form.findChild<QToolButton *>(QStringLiteral("Calculate"));
    if (!grid || !total || !calculate)
        return 1;

    typeCount(grid, 1, QStringLiteral("3"));
    typeCount(grid, 2, QStringLiteral("12"));
    QTest::mouseClick(calculate, Qt::LeftButton);
    // A count typed after the total marks it.
    typeCount(grid, 3, QStringLiteral("7"));
    QToolTip::showText(total->mapToGlobal(total->rect().bottomLeft()), total->toolTip(), total);
    QTest::qWait(800);
    QRect withTip = form.frameGeometry();
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (window->isVisible() && window->inherits("QTipLabel"))
            withTip = withTip.united(window->frameGeometry());
    }
    bool saved = saveScreen(withTip, QDir(out).filePath(QStringLiteral("outdated-total.png")));
    QToolTip::hideText();

    const QRect keyCell = grid->visualRect(grid->model()->index(3, 0));
    QContextMenuEvent event(QContextMenuEvent::Mouse, keyCell.center(),
        grid->viewport()->mapToGlobal(keyCell.center()));
    QCoreApplication::sendEvent(grid->viewport(), &event);
    QTest::qWait(800);
    QRect area = form.frameGeometry();
    if (auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget()))
        area = area.united(menu->frameGeometry());
    else
        saved = false;
    saved = saveScreen(area, QDir(out).filePath(QStringLiteral("sheet-menu.png"))) && saved;
    if (QWidget *popup = QApplication::activePopupWidget())
        popup->close();
    return saved ? 0 : 1;
}
