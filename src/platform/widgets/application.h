#pragma once

#include "termination.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

class QTranslator;
class QWidget;

// The application title: the program file's name without its folder and without everything from
// its first ".", every character after the first in lower case.
QString applicationTitleFromPath(const QString &programPath);
// The title of this run, the caption of the message box and of the exception display.
QString applicationTitle();
void setApplicationTitle(const QString &title);

// What the exception display shows for a message: a full stop is added when the message is not
// empty and its last character sorts after "." in byte order.
QString exceptionDisplayText(const QString &message);

// Modal boxes owned by the application, captioned with the title; the other windows are disabled
// while they are open. The message box has no icon, the exception display the error icon.
void showMessageBox(const QString &text);
void showException(const QString &message);
// Asks what to do after a failure: the text and its detail, a button that tries again (the
// default) and one that gives up. True for trying again; a box closed without an answer, as the
// end of the run closes it, gives up.
bool askToRetry(
    const QString &text, const QString &detail, const QString &retry, const QString &giveUp);

// Runs a handler of a form. An exception that escapes it goes to the exception display and the
// program goes on: Qt must never unwind through its event loop.
void runGuarded(const std::function<void()> &handler);

// The adaptor through which every handler is connected. The handler gets the event's arguments
// when it takes them and none otherwise, so a signal's extra arguments may be ignored.
template<typename Handler>
class GuardedHandler
{
public:
    explicit GuardedHandler(Handler handler)
        : m_handler(std::move(handler))
    { }

    template<typename... Args>
    void operator()(Args &&...args) const
    {
        runGuarded([&] {
            if constexpr (std::is_invocable_v<const Handler &, Args &&...>)
                m_handler(std::forward<Args>(args)...);
            else
                m_handler();
        });
    }

private:
    Handler m_handler;
};

template<typename Handler>
GuardedHandler<std::decay_t<Handler>> guarded(Handler &&handler)
{
    return GuardedHandler<std::decay_t<Handler>>(std::forward<Handler>(handler));
}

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
