#pragma once

#include "termination.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class QTranslator;
class QWidget;

// What a close handler may do with the close it is told of; None keeps the window open.
enum class CloseAction { None, Hide };

// Whether the main window's close now running was asked for by the user (its close button,
// Alt+F4, a close message). A close that a termination signal, the console or the end of the
// session asks for is not: it must never wait for an answer, or a logout would be held up.
bool closeAskedByUser();

// The application object of one run, made after the QApplication. It sets the title from the
// program file, installs the real message box, has Qt's own texts speak Russian, keeps the
// decimal separator in step with the locale, and turns SIGTERM, SIGHUP, SIGINT (on Windows the
// console's control events) and the end of the desktop session into a close of the main window
// through its normal close path.
class Application : public QObject
{
    Q_OBJECT
public:
    Application();
    ~Application() override;

    void setMainWindow(QWidget *window);

    // Shows the main window and runs the message loop until it closes.
    void run();

    // Ends the open modal dialogs one by one, so that the handler behind each one finishes, then
    // closes the main window as its close button would.
    void requestClose();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QWidget> m_mainWindow;
    std::unique_ptr<TerminationWatch> m_termination;
    QTranslator *m_qtTexts = nullptr;
    std::function<void(const QString &)> m_previousMessageHandler;
};
