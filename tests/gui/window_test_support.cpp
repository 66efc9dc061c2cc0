/*
 * Drives widgets by synthetic key, mouse and drag events and deals with the modal dialogs that
 * those events open. A test queues its answers before the action that opens a dialog, because that
 * action may not return until the dialog is closed. From then on a timer looks for the active
 * modal dialog and hands it to the answer at the front of the queue. The helpers for files, each
 * built for its own platform, count or block opens through the operating system, so they see what
 * the tested code does to the disk.
 */
#include "window_test_support.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <algorithm>

#ifdef Q_OS_WIN
#include <windows.h>
#endif
#ifdef TALLIVO_POSIX_TESTS
#include <sys/inotify.h>
#include <unistd.h>
#endif

ModalAnswerer::ModalAnswerer()
    : m_timer(new QTimer(this))
{
    // A dialog's own event loop still delivers this timeout, so the answer arrives while the call
    // that opened the dialog is blocked.
    m_timer->setInterval(5);
    connect(m_timer, &QTimer::timeout, this, &ModalAnswerer::poll);
    m_timer->start();
}

ModalAnswerer::~ModalAnswerer()
{
    // An answer still queued here means that fewer dialogs opened than the test expected.
    EXPECT_TRUE(m_answers.empty()) << m_answers.size() << " expected dialog(s) never opened";
}

void ModalAnswerer::addMessageBox(Qt::Key key)
{
    // The contents are recorded before the key is sent, as the key closes the box.
    add([this, key](QWidget *dialog) {
        m_boxes.push_back(describeMessageBox(dialog));
        QTest::keyClick(dialog, key);
    });
}

void ModalAnswerer::addMessageBoxClick(const QString &caption)
{
    add([this, caption](QWidget *dialog) {
        m_boxes.push_back(describeMessageBox(dialog));
        auto *box = qobject_cast<QMessageBox *>(dialog);
        // The failure is already recorded by describeMessageBox; the dialog stays open and poll
        // closes it.
        if (!box)
            return;
        // Captions are compared exactly, so a mnemonic "&" in the button's text must be in the
        // caption too.
        for (QAbstractButton *button : box->buttons()) {
            if (button->text() == caption) {
                QTest::mouseClick(button, Qt::LeftButton);
                return;
            }
        }
        ADD_FAILURE() << "the message box has no button " << caption.toStdString();
    });
}

void ModalAnswerer::poll()
{
    QWidget *dialog = QApplication::activeModalWidget();
    // An answer may run the event loop (or open a dialog of its own): never answer one twice.
    if (!dialog || !dialog->isVisible()
        || std::find(m_inAnswer.begin(), m_inAnswer.end(), dialog) != m_inAnswer.end())
        return;
    // The answer may delete the dialog. The guard then turns null, and the raw pointer serves only
    // for comparison.
    const QPointer<QWidget> guard(dialog);
    m_inAnswer.push_back(dialog);
    if (m_answers.empty()) {
        ADD_FAILURE() << "an unexpected dialog opened: " << dialog->windowTitle().toStdString();
    } else {
        // The answer leaves the queue before it runs: if it opens a second dialog, the nested poll
        // must find the next answer at the front, not this one again.
        Answer answer = std::move(m_answers.front());
        m_answers.pop_front();
        ++m_answered;
        answer(dialog);
        if (guard && guard->isVisible())
            ADD_FAILURE() << "the answer left the dialog open";
    }
    if (guard && guard->isVisible()) {
        // reject() ends a dialog even where close() would be ignored, as in a message box without
        // an escape button.
        if (auto *modal = qobject_cast<QDialog *>(guard.data()))
            modal->reject();
        else
            guard->close();
    }
    m_inAnswer.erase(std::find(m_inAnswer.begin(), m_inAnswer.end(), dialog));
}

BoxSeen describeMessageBox(QWidget *dialog)
{
    BoxSeen seen;
    auto *box = qobject_cast<QMessageBox *>(dialog);
    if (!box) {
        ADD_FAILURE() << "the dialog is no message box";
        return seen;
    }
    seen.title = box->windowTitle();
    seen.text = box->text();
    seen.icon = box->icon();
    seen.format = box->textFormat();
    // This is the object name that Qt itself gives the label inside a message box.
    if (auto *label = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"))) {
        seen.labelText = label->text();
        seen.labelFormat = label->textFormat();
    } else {
        ADD_FAILURE() << "the message box has no text label";
    }
    seen.informativeText = box->informativeText();
    if (box->defaultButton())
        seen.defaultButton = box->defaultButton()->text();
    seen.applicationModal = box->windowModality() == Qt::ApplicationModal;
    const QList<QAbstractButton *> buttons = box->buttons();
    for (QAbstractButton *button : buttons)
        seen.buttons << button->text();
    // The two flags describe only a box with a single button; for a Yes/No box both stay false,
    // whatever its default.
    if (buttons.size() == 1) {
        seen.okIsDefault = box->defaultButton() == buttons.front();
        seen.okIsEscape = box->escapeButton() == buttons.front();
    }
    return seen;
}

#ifdef TALLIVO_POSIX_TESTS
OpenCounter::OpenCounter(const QString &directory, const QString &fileName)
    : m_name(QFile::encodeName(fileName))
{
    // Without IN_NONBLOCK the last read in take() would wait for the next event instead of ending
    // the count.
    m_fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    // The watch is on the directory, so it also reports a file that is created or replaced later.
    if (m_fd >= 0
        && ::inotify_add_watch(m_fd, QFile::encodeName(directory).constData(), IN_OPEN) < 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

OpenCounter::~OpenCounter()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

int OpenCounter::take()
{
    int opens = 0;
    // The kernel writes whole records here, a header and then a padded name, so the buffer needs
    // the header's alignment.
    alignas(inotify_event) char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
        // An empty queue gives -1 and ends the count; so does an invalid descriptor, with 0 opens.
        if (n <= 0)
            return opens;
        for (ssize_t at = 0; at < n;) {
            const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
            // An event for the directory itself carries no name and has len 0.
            if (event->len > 0 && m_name == event->name)
                ++opens;
            // len includes the padding after the name: with a 16-byte header and len 16 the next
            // record starts 32 bytes on.
            at += ssize_t(sizeof(inotify_event) + event->len);
        }
    }
}
#endif

#ifdef Q_OS_WIN
HeldFile::HeldFile(const QString &path)
    : m_handle(
        CreateFileW(reinterpret_cast<const wchar_t *>(QDir::toNativeSeparators(path).utf16()),
            GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr))
{ }

HeldFile::~HeldFile()
{
    if (isValid())
        CloseHandle(m_handle);
}

bool HeldFile::isValid() const
{
    // CreateFileW reports failure by this value, not by null.
    return m_handle != INVALID_HANDLE_VALUE;
}
#endif

void typeText(QWidget *target, const QString &text)
{
    // Goes by UTF-16 units, so a character outside the first plane arrives as two key presses.
    for (const QChar c : text)
        sendKey(target, Qt::Key_unknown, Qt::NoModifier, QString(c));
}

void sendKey(QWidget *target, Qt::Key key, Qt::KeyboardModifiers modifiers, const QString &text)
{
    // The assertion leaves only this function; the caller goes on, and typeText would fail once
    // for each character.
    ASSERT_NE(target, nullptr) << "no widget to type into";
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QApplication::sendEvent(target, &press);
    QApplication::sendEvent(target, &release);
}

void typeOnFocus(const QString &text)
{
    // The focus is asked for anew each time, since a key may move it.
    for (const QChar c : text)
        sendKey(QApplication::focusWidget(), Qt::Key_unknown, Qt::NoModifier, QString(c));
}

void pressOnFocus(Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    QTest::keyClick(QApplication::focusWidget(), key, modifiers);
}

bool waitFor(const std::function<bool()> &condition, int milliseconds)
{
    return QTest::qWaitFor(condition, milliseconds);
}

void dropText(QWidget *target, const QString &text)
{
    dropText(target, text, target->rect().center());
}

void dropText(QWidget *target, const QString &text, QPoint at)
{
    // sendEvent returns only after delivery, so the data and the events may live on the stack.
    QMimeData data;
    data.setText(text);
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &move);
    QDropEvent dropped(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &dropped);
}
