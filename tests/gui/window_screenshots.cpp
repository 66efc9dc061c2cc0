// Saves pictures of the main window, for a look at them as a user would see them: the total fresh
// after «Калькуляция» (fresh-total.png), the same total made out of date by a count typed after it,
// with its tool tip (outdated-total.png), and the context menu of the grid (sheet-menu.png); and
// prints the count sheet through the print dialog to count-sheet.pdf. A picture holds the window
// and what it opened and nothing else of the screen: what lies outside them is transparent. Run
// under a virtual display in a scratch directory, "dark" for a dark palette, e.g.
//     xvfb-run -s "-screen 0 1024x768x24" window_screenshots DIR [dark]
// The README's picture of the printed sheet is the top of the page:
//     pdftoppm -png -r 96 DIR/count-sheet.pdf page
//     convert page-1.png -crop 300x330+60+65 +repage count-sheet.png
#include "Ugeneral.h"
#include "application.h"
#include "picture_test_support.h"
#include "user_locale.h"

#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPrintDialog>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>

#include <cstdio>

namespace {

void typeCount(QTableView *grid, int row, const QString &text)
{
    const QRect cell = grid->visualRect(grid->model()->index(row - 1, 1));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    if (auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget())) {
        editor->selectAll();
        QTest::keyClicks(editor, text);
    }
}

QWidget *shownToolTip()
{
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (window->isVisible() && window->inherits("QTipLabel"))
            return window;
    }
    return nullptr;
}

// Prints through the dialog as a user would: its file output, the last printer entry.
bool printToPdf(QWidget *form, const QString &pdf)
{
    QFile::remove(pdf);
    bool answered = false;
    QTimer::singleShot(800, [&] {
        auto *dialog = qobject_cast<QPrintDialog *>(QApplication::activeModalWidget());
        auto *printers
            = dialog ? dialog->findChild<QComboBox *>(QStringLiteral("printers")) : nullptr;
        auto *fileName
            = dialog ? dialog->findChild<QLineEdit *>(QStringLiteral("filename")) : nullptr;
        if (!printers || !fileName) {
            if (QWidget *other = QApplication::activeModalWidget())
                other->close();
            return;
        }
        printers->setCurrentIndex(printers->count() - 1);
        fileName->setText(pdf);
        answered = true;
        dialog->accept();
    });
    QTest::keyClick(
        form->focusWidget() ? form->focusWidget() : form, Qt::Key_P, Qt::ControlModifier);
    const bool printed = answered && QFile::exists(pdf);
    std::printf("%s %s\n", printed ? "printed" : "could not print", qPrintable(pdf));
    return printed;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QString out
        = QDir(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath()).absolutePath();
    if (argc > 2 && QByteArray(argv[2]) == "dark")
        QApplication::setPalette(darkPalette());
    QTemporaryDir files;
    QFile rubles(files.filePath(QStringLiteral("rus.dms")));
    if (!files.isValid() || !rubles.open(QIODevice::WriteOnly)
        || rubles.write("5000\r\n1000\r\n500\r\n100\r\n50\r\n10\r\n0,5\r\n0,05\r\n") < 0)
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
    typeCount(grid, 7, QStringLiteral("9"));
    typeCount(grid, 8, QStringLiteral("20"));
    QTest::mouseClick(calculate, Qt::LeftButton);
    QTest::qWait(300);
    bool saved = saveWindows({&form}, QDir(out).filePath(QStringLiteral("fresh-total.png")));

    // A count typed after the total marks it.
    typeCount(grid, 3, QStringLiteral("7"));
    QToolTip::showText(total->mapToGlobal(total->rect().bottomLeft()), total->toolTip(), total);
    QTest::qWait(800);
    QList<QWidget *> shown = {&form};
    if (QWidget *tip = shownToolTip())
        shown << tip;
    else
        saved = false;
    saved = saveWindows(shown, QDir(out).filePath(QStringLiteral("outdated-total.png"))) && saved;
    QToolTip::hideText();

    const QRect keyCell = grid->visualRect(grid->model()->index(3, 0));
    QContextMenuEvent event(QContextMenuEvent::Mouse, keyCell.center(),
        grid->viewport()->mapToGlobal(keyCell.center()));
    QCoreApplication::sendEvent(grid->viewport(), &event);
    QTest::qWait(800);
    shown = {&form};
    if (auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget()))
        shown << menu;
    else
        saved = false;
    saved = saveWindows(shown, QDir(out).filePath(QStringLiteral("sheet-menu.png"))) && saved;
    if (QWidget *popup = QApplication::activePopupWidget())
        popup->close();
    QTest::qWait(200);

    saved = printToPdf(&form, QDir(out).filePath(QStringLiteral("count-sheet.pdf"))) && saved;
    return saved ? 0 : 1;
}
