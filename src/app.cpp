#include "Ugeneral.h"
#include "application.h"
#include "display_check.h"
#include "guarded_handler.h"
#include "running_mark.h"

#include "form.h"

#include <QApplication>
#include <QEvent>
#include <QIcon>
#include <QTimer>

#include <memory>

namespace {

// Gives the program's windows their icon once the main window's first frame is out. Qt decodes
// every size of an icon when it is set and sends them all to the window system at once, which
// would come before the first frame; a window manager asks for no more than 64 px, the menu's
// larger sizes come from the icon theme. The icons are compiled in, so a window has one whatever
// icon theme the desktop has.
class IconAfterFirstFrame : public QObject
{
public:
    explicit IconAfterFirstFrame(QWidget *window)
        : QObject(window)
    {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            watched->removeEventFilter(this);
            // The rest of the frame is drawn and flushed before a zero timer runs.
            QTimer::singleShot(0, this, [] {
                QIcon icon;
                for (const int size : {16, 32, 48, 64})
                    icon.addFile(QStringLiteral(":/icons/hicolor/%1x%1/apps/tallivo.png").arg(size),
                        QSize(size, size));
                QApplication::setWindowIcon(icon);
            });
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

int main(int argc, char *argv[])
{
    if (reportMissingDisplay())
        return 1;
    const RunningMark running;
    // The program reads no command line: Qt is given the program's name alone.
    char fallbackName[] = "tallivo";
    char *qtArgv[] = {argc > 0 ? argv[0] : fallbackName, nullptr};
    int qtArgc = 1;
    auto platformFailure = std::make_unique<PlatformFailureReport>();
    QApplication qtApplication(qtArgc, qtArgv);
    platformFailure.reset();

    // The window's font is the application's while its widgets are made, so that none of them
    // resolves the default face on the way (finding a face is most of what a window costs);
    // the dialogs made later keep the default font.
    const QFont systemFont = QApplication::font();
    QApplication::setFont(formFont(QStringLiteral("MS Sans Serif"), 11));
    QGuiApplication::setDesktopFileName(QStringLiteral("org.tallivo.tallivo"));

    // An exception that escapes start-up or the run is shown, and the program ends.
    runGuarded([&] {
        Application application;
        const auto form = std::make_unique<TGeneralForm>();
        new IconAfterFirstFrame(form.get());
        QApplication::setFont(systemFont);
        application.setMainWindow(form.get());
        application.run();
    });
    return 0;
}
