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
#include <QTranslator>
#include <QWidget>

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

// The program's boxes: its title, the text as it stands (never markup), modal for the whole
// program.
void prepareBox(QMessageBox &box, QMessageBox::Icon icon, const QString &text)
{
    box.setWindowTitle(applicationTitle());
    box.setIcon(icon);
    box.setTextFormat(Qt::PlainText);
    box.setText(text);
    box.setWindowModality(Qt::ApplicationModal);
}

void showBox(QMessageBox::Icon icon, const QString &text)
{
    QMessageBox box;
    prepareBox(box, icon, text);
    QPushButton *ok = box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    box.setDefaultButton(ok);
    box.setEscapeButton(ok);
    execModal(&box);
}

} // namespace

QString applicationTitleFromPath(const QString &programPath)
{
    QString name = programFileName(programPath);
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
    prepareBox(box, QMessageBox::Warning, text);
    box.setInformativeText(detail);
    QPushButton *again = box.addButton(retry, QMessageBox::AcceptRole);
    box.addButton(giveUp, QMessageBox::DestructiveRole);
    box.setDefaultButton(again);
    // No escape button: Esc and the box's own close button do nothing, so that giving up is
    // always a deliberate click.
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

    m_termination = std::make_unique<TerminationWatch>(this);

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
