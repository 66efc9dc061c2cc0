#include "form.h"

#include <QApplication>
#include <QDialog>
#include <QFontDatabase>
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
    QStringList families = {family, QStringLiteral("Microsoft Sans Serif"), QStringLiteral("Arial"),
        QStringLiteral("Liberation Sans"), QStringLiteral("Nimbus Sans"),
        QStringLiteral("Helvetica"), QStringLiteral("DejaVu Sans")};
#ifdef Q_OS_WIN
    // Windows' own "MS Sans Serif" is a bitmap face in a few sizes, of which Qt takes the one
    // nearest in its cell height: asked for a text height of 11 pixels, it takes the next size
    // up, and the texts no longer fit their controls. A face that is there in bitmaps alone is
    // passed over for one that scales to the design's size, first of all the bitmap face's
    // scalable twin "Microsoft Sans Serif".
    const QStringList installed = QFontDatabase::families();
    families.removeIf([&installed](const QString &name) {
        return installed.contains(name, Qt::CaseInsensitive)
            && !QFontDatabase::isSmoothlyScalable(name);
    });
#endif
    font.setFamilies(families);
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
    // On a 1920 pixel screen an 800 pixel window gets 560. A wider window than the screen would
    // give a negative offset, so it starts at 0.
    const int left = std::max(0, (area.width() - outer.width()) / 2);
    const int top = std::max(0, (area.height() - outer.height()) / 2);
    window->move(area.left() + left, area.top() + top);
}

int execModal(QDialog *dialog)
{
    // Guarded pointers, because either widget may be destroyed while the dialog runs its event
    // loop; they then read as null and are skipped.
    const QPointer<QWidget> active = QApplication::activeWindow();
    const QPointer<QWidget> focus = QApplication::focusWidget();
    const int result = dialog->exec();
    if (active && active->isVisible()) {
        active->activateWindow();
        if (focus)
            focus->setFocus(Qt::ActiveWindowFocusReason);
    }
    return result;
}

namespace {
std::function<void()> &beepHandler()
{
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
    // Passing an empty handler brings the platform's beep back.
    return std::exchange(beepHandler(), std::move(handler));
}
