#pragma once

#include "test_support.h"

#include <gtest/gtest.h>

#include <QMessageBox>
#include <QObject>
#include <QPoint>
#include <QString>
#include <QStringList>

#include <deque>
#include <functional>
#include <string>
#include <vector>

class QTimer;

// What a message box showed, read while it was open.
struct BoxSeen
{
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    Qt::TextFormat format = Qt::AutoText;
    // The label that displays the text, as it holds it.
    QString labelText;
    Qt::TextFormat labelFormat = Qt::AutoText;
    QString informativeText;
    QStringList buttons; // captions, in order
    QString defaultButton; // the caption of the default button (Enter)
    bool okIsDefault = false; // the one button is the default button (Enter)
    bool okIsEscape = false; // and the escape button (Esc)
    bool applicationModal = false;
};

// Answers the modal dialogs that open while it lives, one answer each, in order. An answer gets
// the dialog and must close it; a dialog that finds no answer left, or that its answer leaves
// open, is closed and counted as a failure, so no test hangs on a box.
class ModalAnswerer : public QObject
{
public:
    using Answer = std::function<void(QWidget *dialog)>;

    ModalAnswerer();
    ~ModalAnswerer() override;

    void add(Answer answer) { m_answers.push_back(std::move(answer)); }
    // Records a message box and presses the key in it.
    void addMessageBox(Qt::Key key = Qt::Key_Return);
    // Records a message box and clicks its button of that caption.
    void addMessageBoxClick(const QString &caption);

    int answered() const { return m_answered; }
    const std::vector<BoxSeen> &boxes() const { return m_boxes; }

private:
    void poll();

    QTimer *m_timer;
    std::deque<Answer> m_answers;
    std::vector<BoxSeen> m_boxes;
    int m_answered = 0;
    std::vector<QWidget *> m_inAnswer;
};

// Reads a message box's contents; fails the test when the widget is none.
BoxSeen describeMessageBox(QWidget *dialog);

#ifdef TALLIVO_POSIX_TESTS
// Counts the opens of a file in a directory, as the kernel reports them.
class OpenCounter
{
public:
    OpenCounter(const QString &directory, const QString &fileName);
    ~OpenCounter();
    bool isValid() const { return m_fd >= 0; }
    // Opens reported since the last call.
    int take();

private:
    int m_fd = -1;
    QByteArray m_name;
};
#endif

#ifdef Q_OS_WIN
// Holds a file open for reading and shares it with readers only, as another program may: until
// it ends, no one can open the file for writing.
class HeldFile
{
public:
    explicit HeldFile(const QString &path);
    ~HeldFile();
    HeldFile(const HeldFile &) = delete;
    HeldFile &operator=(const HeldFile &) = delete;
    bool isValid() const;

private:
    void *m_handle;
};
#endif

// Types each character as a key press with that text, as a keyboard of any layout delivers it.
void typeText(QWidget *target, const QString &text);
// One key with the text that the keyboard gives it (Ctrl+V gives the control character 0x16).
void sendKey(QWidget *target, Qt::Key key, Qt::KeyboardModifiers modifiers, const QString &text);
// The same into whatever widget has the focus when each key comes, as a user's keys go; unlike
// QTest::keyClicks not limited to Latin-1.
void typeOnFocus(const QString &text);
void pressOnFocus(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);

// Text dragged from another program and dropped on the middle of `target`: enter, move, drop.
void dropText(QWidget *target, const QString &text);
// The same at a point of `target`.
void dropText(QWidget *target, const QString &text, QPoint at);

// Waits, running the event loop, until the condition holds or the time runs out.
bool waitFor(const std::function<bool()> &condition, int milliseconds = 5000);
