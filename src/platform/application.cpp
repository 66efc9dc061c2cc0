#include "application.h"

#include "exceptions.h"
#include "form.h"
#include "message.h"
#include "user_locale.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QFile>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QSocketNotifier>
#include <QTranslator>
#include <QWidget>

#ifdef Q_OS_WIN
#include <algorithm>
#include <mutex>

#include <windows.h>
#else
#include <array>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>
#endif

#if QT_CONFIG(sessionmanager)
#include <QSessionManager>
#endif

namespace {

QString &title()
{
    static QString current;
    return current;
}

// Set while requestClose closes the main window.
bool g_closingOnRequest = false;

#ifdef Q_OS_WIN
// Windows has no termination signals: a program run from a console is told of Ctrl+C, Ctrl+Break,
// the console's closing and the end of the session by a handler that runs on a thread of its own.
std::mutex g_consoleMutex;
Application *g_consoleTarget = nullptr;
HANDLE g_consoleDone = nullptr;

BOOL WINAPI onConsoleEvent(DWORD type)
{
    HANDLE done = nullptr;
    {
        const std::lock_guard<std::mutex> lock(g_consoleMutex);
        if (!g_consoleTarget)
            return FALSE;
        QMetaObject::invokeMethod(
            g_consoleTarget, &Application::requestClose, Qt::QueuedConnection);
        done = g_consoleDone;
    }
    // After these three the process ends as soon as the handler returns: it waits, within the few
    // seconds Windows allows, for the close and its save to finish.
    if (type == CTRL_CLOSE_EVENT || type == CTRL_LOGOFF_EVENT || type == CTRL_SHUTDOWN_EVENT)
        WaitForSingleObject(done, 4000);
    return TRUE;
}
#else
// Written by the signal handler, read by the notifier on the event loop's side.
int g_signalPipe[2] = {-1, -1};

constexpr std::array<int, 3> kTerminationSignals = {SIGTERM, SIGHUP, SIGINT};
std::array<struct sigaction, kTerminationSignals.size()> g_previousActions;

extern "C" void onTerminationSignal(int)
{
    // Only async-signal-safe calls here; a full pipe just means a close is already pending.
    const int savedErrno = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(g_signalPipe[1], &byte, 1);
    errno = savedErrno;
}
#endif

void showBox(QMessageBox::Icon icon, const QString &text)
{
    QMessageBox box;
    box.setWindowTitle(applicationTitle());
    box.setIcon(icon);
    box.setTextFormat(Qt::PlainText);
    box.setText(text);
    QPushButton *ok = box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    box.setDefaultButton(ok);
    box.setEscapeButton(ok);
    box.setWindowModality(Qt::ApplicationModal);
    execModal(&box);
}

} // namespace

QString applicationTitleFromPath(const QString &programPath)
{
#ifdef Q_OS_WIN
    // Both separators name folders there, and "C:tallivo.exe" is a file on drive C.
    qsizetype folderEnd = programPath.lastIndexOf(QLatin1Char('/'));
    folderEnd = std::max(folderEnd, programPath.lastIndexOf(QLatin1Char('\\')));
    if (folderEnd < 0 && programPath.size() >= 2 && programPath.at(1) == QLatin1Char(':'))
        folderEnd = 1;
    QString name = programPath.mid(folderEnd + 1);
#else
    QString name = programPath.mid(programPath.lastIndexOf(QLatin1Char('/')) + 1);
#endif
    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    if (dot >= 0)
        name.truncate(dot);
    if (name.size() > 1)
        name = name.front() + name.mid(1).toLower();
    return name;
}

QString applicationTitle()
{
    return title();
}

void setApplicationTitle(const QString &newTitle)
{
    title() = newTitle;
}

QString exceptionDisplayText(const QString &message)
{
    // Every character outside ASCII is a byte of 0x80 or more in the code page, or "?" when the
    // code page lacks it: either way it sorts after ".", as its UTF-16 unit does.
    if (!message.isEmpty() && message.back().unicode() > u'.')
        return message + QLatin1Char('.');
    return message;
}

void showMessageBox(const QString &text)
{
    showBox(QMessageBox::NoIcon, text);
}

void showException(const QString &message)
{
    showBox(QMessageBox::Critical, exceptionDisplayText(message));
}

bool askToRetry(
    const QString &text, const QString &detail, const QString &retry, const QString &giveUp)
{
    QMessageBox box;
    box.setWindowTitle(applicationTitle());
    box.setIcon(QMessageBox::Warning);
    box.setTextFormat(Qt::PlainText);
    box.setText(text);
    box.setInformativeText(detail);
    QPushButton *again = box.addButton(retry, QMessageBox::AcceptRole);
    box.addButton(giveUp, QMessageBox::DestructiveRole);
    box.setDefaultButton(again);
    // No escape button: Esc and the box's own close button do nothing, so that giving up is
    // always a deliberate click.
    box.setWindowModality(Qt::ApplicationModal);
    execModal(&box);
    return box.clickedButton() == again;
}

bool closeAskedByUser()
{
    return !g_closingOnRequest;
}

void runGuarded(const std::function<void()> &handler)
{
    try {
        handler();
    } catch (const Exception &error) {
        showException(error.message());
    } catch (...) {
        showException(QString());
    }
}

RunningMark::RunningMark()
{
#ifdef Q_OS_WIN
    // The name that packaging/windows/tallivo.nsi looks for, in the user's own session.
    m_handle = CreateMutexW(nullptr, FALSE, L"Local\\Tallivo.Running");
#endif
}

RunningMark::~RunningMark()
{
#ifdef Q_OS_WIN
    if (m_handle)
        CloseHandle(m_handle);
#endif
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

#ifdef Q_OS_WIN
    {
        const std::lock_guard<std::mutex> lock(g_consoleMutex);
        g_consoleTarget = this;
        g_consoleDone = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    }
    SetConsoleCtrlHandler(onConsoleEvent, TRUE);
#else
    if (::pipe2(g_signalPipe, O_CLOEXEC | O_NONBLOCK) == 0) {
        m_signalNotifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, this);
        connect(m_signalNotifier, &QSocketNotifier::activated, this, [this] {
            drainSignalPipe();
            requestClose();
        });
        struct sigaction action = {};
        action.sa_handler = onTerminationSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        for (size_t i = 0; i < kTerminationSignals.size(); ++i)
            sigaction(kTerminationSignals[i], &action, &g_previousActions[i]);
    }
#endif

#if QT_CONFIG(sessionmanager)
    connect(qApp, &QGuiApplication::commitDataRequest, this,
        [this](QSessionManager &) { requestClose(); });
#endif
}

Application::~Application()
{
#ifdef Q_OS_WIN
    SetConsoleCtrlHandler(onConsoleEvent, FALSE);
    {
        const std::lock_guard<std::mutex> lock(g_consoleMutex);
        g_consoleTarget = nullptr;
        // A handler still waiting lets the process end now that the window is closed.
        SetEvent(g_consoleDone);
        CloseHandle(g_consoleDone);
        g_consoleDone = nullptr;
    }
#else
    if (m_signalNotifier) {
        for (size_t i = 0; i < kTerminationSignals.size(); ++i)
            sigaction(kTerminationSignals[i], &g_previousActions[i], nullptr);
        delete m_signalNotifier;
        ::close(g_signalPipe[0]);
        ::close(g_signalPipe[1]);
        g_signalPipe[0] = g_signalPipe[1] = -1;
    }
#endif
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

void Application::drainSignalPipe()
{
#ifndef Q_OS_WIN
    char buffer[64];
    while (::read(g_signalPipe[0], buffer, sizeof buffer) > 0) { }
#endif
}
