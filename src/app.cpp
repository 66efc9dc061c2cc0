#include "Ugeneral.h"
#include "application.h"
#include "exceptions.h"

#include <QApplication>

#include <memory>

int main(int argc, char *argv[])
{
    // The program reads no command line: Qt is given the program's name alone.
    char fallbackName[] = "tallivo";
    char *qtArgv[] = {argc > 0 ? argv[0] : fallbackName, nullptr};
    int qtArgc = 1;
    QApplication qtApplication(qtArgc, qtArgv);

    try {
        Application application;
        const auto form = std::make_unique<TGeneralForm>();
        GeneralForm = form.get();
        application.setMainWindow(form.get());
        application.run();
        GeneralForm = nullptr;
    } catch (const Exception &error) {
        ShowException(error.message());
    } catch (...) {
        // Anything else shows as an exception without a message.
        ShowException(QString());
    }
    return 0;
}
