#include "application.h"

#include "message.h"
#include "message_box.h"
#include "user_locale.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QLibraryInfo>
#include <QLocale>
#include <QScopedValueRollback>
#include <QTranslator>
#include <QWidget>

#if QT_CONFIG(sessionmanager)
#include <QSessionManager>
#endif

namespace {

// Set while requestClose closes the main window.
bool g_closingOnRequest = false;

} // namespace

bool closeAskedByUser()
{
    return !g_closingOnRequest;
}

Application::Application()
{
    setApplicationTitle(applicationTitleFromPath(QCoreApplication::applicationFilePath()));
    m_previousMessageHandler = setMessageHandler(showMessageBox);
    // Qt's own texts (an edit line's context menu, the print dialog) in Russian, as all of the
    // program's are. Every text the program sets is its own and is never looked up, the message
    // box's «OK» among them. The Windows build carries the file within itself; on Linux it is
    // Qt's installed one.
    m_qtTexts = new QTranslator(this);
    for (const QString &folder :
        {QStringLiteral(":/qt-translations"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)}) {
        if (m_qtTexts->load(
                QLocale(QLocale::Russian), QStringLiteral("qtbase"), QStringLiteral("_"), folder)) {
            QCoreApplication::installTranslator(m_qtTexts);
            break;
        }
    }
    readDecimalSeparator();
    qApp->installEventFilter(this);

    m_termination = std::make_unique<TerminationWatch>(this, [this] { requestClose(); });

#if QT_CONFIG(sessionmanager)
    connect(qApp, &QGuiApplication::commitDataRequest, this,
        [this](QSessionManager &) { requestClose(); });
#endif
}

Application::~Application()
{
    m_termination.reset();
    qApp->removeEventFilter(this);
    QCoreApplication::removeTranslator(m_qtTexts);
    setMessageHandler(std::move(m_previousMessageHandler));
}

void Application::setMainWindow(QWidget *window)
{
    m_mainWindow = window;
}

void Application::run()
{
    if (!m_mainWindow)
        return;
    m_mainWindow->show();
    QApplication::exec();
}

void Application::requestClose()
{
    if (QWidget *modal = QApplication::activeModalWidget()) {
        if (auto *dialog = qobject_cast<QDialog *>(modal))
            dialog->reject();
        else if (!modal->close())
            modal->hide();
        // The handler that opened the dialog goes on first; it may open another one.
        QMetaObject::invokeMethod(this, &Application::requestClose, Qt::QueuedConnection);
        return;
    }
    // A window that is already closed must not run its close handler a second time.
    if (m_mainWindow && m_mainWindow->isVisible()) {
        const QScopedValueRollback<bool> onRequest(g_closingOnRequest, true);
        m_mainWindow->close();
    }
}

bool Application::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::LocaleChange && watched == qApp)
        readDecimalSeparator();
    return QObject::eventFilter(watched, event);
}
