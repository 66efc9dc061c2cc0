#include "Ugeneral.h"
#include "application.h"

#include <QApplication>
#include <QIcon>

#include <memory>

int main(int argc, char *argv[])
{
    // The program reads no command line: Qt is given the program's name alone.
    char fallbackName[] = "tallivo";
    char *qtArgv[] = {argc > 0 ? argv[0] : fallbackName, nullptr};
    int qtArgc = 1;
    QApplication qtApplication(qtArgc, qtArgv);

    // The icons are compiled in, so the window has one whatever icon theme the desktop has. Their
    // sizes are given, so that none is read before the window system asks for it.
    QIcon icon;
    for (const int size : {16, 32, 48, 64, 128, 256})
        icon.addFile(
            QStringLiteral(":/icons/hicolor/%1x%1/apps/tallivo.png").arg(size), QSize(size, size));
    QApplication::setWindowIcon(icon);
    QGuiApplication::setDesktopFileName(QStringLiteral("org.tallivo.tallivo"));

    // An exception that escapes start-up or the run is shown, and the program ends.
    runGuarded([] {
        Application application;
        const auto form = std::make_unique<TGeneralForm>();
        GeneralForm = form.get();
        application.setMainWindow(form.get());
        application.run();
        GeneralForm = nullptr;
    });
    return 0;
}
