/*
 * Gives windows a common font choice, placement, modal execution and beep. The beep goes through a
 * replaceable handler kept for the whole process; the other functions keep no state between calls.
 */
#include "form.h"

#include "font_faces.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QScreen>
#include <QStringList>
#include <QWidget>

#include <algorithm>
#include <utility>

QFont formFont(const QString &family, int pixelHeight)
{
    QFont font;
    // Faces with the proportions of the classic dialog face first, and Cyrillic in all of them.
    const QStringList families = {family, QStringLiteral("Microsoft Sans Serif"),
        QStringLiteral("Arial"), QStringLiteral("Liberation Sans"), QStringLiteral("Nimbus Sans"),
        QStringLiteral("Helvetica"), QStringLiteral("DejaVu Sans")};
    // The order is the order of preference, with the requested family first.
    font.setFamilies(withoutBitmapOnlyFaces(families));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(pixelHeight);
    return font;
}

void centreOnScreen(QWidget *window)
{
    const QScreen *screen = window->screen();
    if (!screen)
        return;
    const QRect area = screen->geometry();
    const QSize outer = window->frameGeometry().size();
    // A window 800 wide on a screen of 1920 gets 560; one of 2000 would get -40 and is held at 0.
    const int left = std::max(0, (area.width() - outer.width()) / 2);
    const int top = std::max(0, (area.height() - outer.height()) / 2);
    // The screen's own origin is added because a second monitor need not start at 0, 0.
    window->move(area.left() + left, area.top() + top);
}

int execModal(QDialog *dialog)
{
    // Guarded pointers, as either widget may be deleted while the dialog's event loop runs.
    const QPointer<QWidget> active = QApplication::activeWindow();
    const QPointer<QWidget> focus = QApplication::focusWidget();
    const int result = dialog->exec();
    if (active && active->isVisible()) {
        // The window is activated before the focus is set within it.
        active->activateWindow();
        if (focus)
            focus->setFocus(Qt::ActiveWindowFocusReason);
    }
    return result;
}

namespace {
std::function<void()> &beepHandler()
{
    // Starts empty, which makes beep() use the platform's sound.
    static std::function<void()> current;
    return current;
}
} // namespace

void beep()
{
    if (beepHandler())
        beepHandler()();
    else
        QApplication::beep();
}

std::function<void()> setBeepHandler(std::function<void()> handler)
{
    return std::exchange(beepHandler(), std::move(handler));
}
