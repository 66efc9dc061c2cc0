/*
 * Tests what the application object and its helpers give every window: the title taken from the
 * program's path, message boxes, the guard that turns an escaped exception into a box, the decimal
 * separator, and closing on a signal or console event. Text rules run as plain tables; cases that
 * need the application object build on Shell, which makes one for each case. Boxes block until
 * closed, so a ModalAnswerer gets its answers before the call that opens them, and what it saw is
 * checked afterwards. Close requests are recorded by ClosingWindow as a list of steps whose order
 * is compared.
 */
#include "application.h"
#include "exceptions.h"
#include "guarded_handler.h"
#include "message.h"
#include "message_box.h"
#include "user_locale.h"
#include "window_test_support.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCloseEvent>
#include <QLocale>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#ifdef TALLIVO_POSIX_TESTS
#include <csignal>
#endif
#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace {

// The name becomes the last part of the test's name, so it has to be unique within its table and
// made of letters, digits or underscores. The other two are UTF-8.
struct TitleCase
{
    const char *name;
    const char *path;
    const char *title;
};

// The name after the last "/", cut at its first ".", lower case after the first character.
const TitleCase kTitleCases[] = {
    {"PlainBinary", "/usr/bin/tallivo", "tallivo"},
    {"EverythingFromTheFirstDotGoes", "/opt/SAMPLE.V2", "Sample"},
    {"ExtensionAfterTwoDots", "/opt/SAMPLE.V2.EXE", "Sample"},
    {"FirstCharacterKeepsItsCase", "/opt/tALLIVO", "tallivo"},
    {"DotsInFoldersDoNotCount", "/opt/my.apps/COUNTER", "Counter"},
    {"NoFolder", "TALLIVO", "Tallivo"},
    {"CyrillicName", "/opt/ТАЛИВО.bin", "Таливо"},
    {"SingleCharacter", "/opt/Q.exe", "Q"},
    {"NameStartsWithADot", "/opt/.hidden", ""},
    {"EndsInASeparator", "/opt/dir/", ""},
};

// Needs no Shell: the rule is a function of the path it is given.
class TitleRule : public testing::TestWithParam<TitleCase>
{ };

// "/opt/SAMPLE.V2.EXE" loses its folder, is cut to "SAMPLE" at the first dot and ends as "Sample".
// In "/opt/.hidden" the first dot is the first character, so nothing is left.
TEST_P(TitleRule, TakesTheNameBeforeItsFirstDot)
{
    EXPECT_EQ(applicationTitleFromPath(QString::fromUtf8(GetParam().path)),
        QString::fromUtf8(GetParam().title));
}

INSTANTIATE_TEST_SUITE_P(Paths, TitleRule, testing::ValuesIn(kTitleCases),
    [](const auto &info) { return std::string(info.param.name); });

#ifdef Q_OS_WIN
// There "\" separates folders as "/" does, and a drive letter may stand right before the name.
const TitleCase kSystemTitleCases[] = {
    {"BackslashFolders", "C:\\Program Files\\Tallivo\\tallivo.exe", "tallivo"},
    {"MixedSeparators", "C:/Users/me\\AppData/TALLIVO.EXE", "Tallivo"},
    {"DotsInBackslashFoldersDoNotCount", "C:\\my.apps\\COUNTER.exe", "Counter"},
    {"DriveWithoutFolder", "D:TALLIVO.EXE", "Tallivo"},
};
#else
// Elsewhere "\" and ":" are characters of a file name like any other.
const TitleCase kSystemTitleCases[] = {
    {"BackslashInTheName", "/opt/a\\B.exe", "a\\b"},
    {"DriveLikeName", "D:TALLIVO.EXE", "D:tallivo"},
};
#endif

// A second table for the same test, told apart by its prefix. "D:TALLIVO.EXE" stands in both
// versions of it: the title is "Tallivo" on Windows and "D:tallivo" elsewhere, where the "D" is
// the first character and keeps its case.
INSTANTIATE_TEST_SUITE_P(SystemPaths, TitleRule, testing::ValuesIn(kSystemTitleCases),
    [](const auto &info) { return std::string(info.param.name); });

struct FullStopCase
{
    const char *name;
    const char *message;
    const char *shown;
};

// "." is byte 0x2E: a last character above it gets a full stop, one at or below it does not.
// Cyrillic letters are bytes 0xC0 and up in the code page.
const FullStopCase kFullStopCases[] = {
    {"Letter", "Floating point overflow", "Floating point overflow."},
    {"Digit", "Ошибка 5", "Ошибка 5."},
    {"CyrillicLetter", "Файл не удается открыть", "Файл не удается открыть."},
    {"SlashJustAboveTheFullStop", "a/", "a/."},
    {"FullStop", "Готово.", "Готово."},
    {"ExclamationMark", "Стоп!", "Стоп!"},
    {"ClosingParenthesis", "(1)", "(1)"},
    {"Comma", "a,", "a,"},
    {"Blank", "a ", "a "},
    {"MinusJustBelowTheFullStop", "a-", "a-"},
    {"Apostrophe", "'0,5'", "'0,5'"},
    {"Empty", "", ""},
};

class FullStopRule : public testing::TestWithParam<FullStopCase>
{ };

// "Ошибка 5" ends in byte 0x35, above 0x2E, and gets the full stop; "(1)" ends in 0x29 and stays
// as it is. An empty message has no last character and stays empty.
TEST_P(FullStopRule, IsAddedAfterCharactersThatSortAfterTheFullStop)
{
    EXPECT_EQ(exceptionDisplayText(QString::fromUtf8(GetParam().message)),
        QString::fromUtf8(GetParam().shown));
}

INSTANTIATE_TEST_SUITE_P(Messages, FullStopRule, testing::ValuesIn(kFullStopCases),
    [](const auto &info) { return std::string(info.param.name); });

// Each case runs with the application object of a run and its own current directory.
class Shell : public testing::Test
{
protected:
    void SetUp() override
    {
        // The directory is a member, so it is already current when the application object is made,
        // and it is left only after that object is gone.
        ASSERT_TRUE(m_dir.isValid());
        m_application = std::make_unique<Application>();
    }
    void TearDown() override { m_application.reset(); }

    TemporaryCurrentDirectory m_dir;
    std::unique_ptr<Application> m_application;
};

// Tied to the name of the test executable: renaming the target breaks this case and the title
// checks of the boxes below.
TEST_F(Shell, TitleComesFromTheTestProgramsFileName)
{
    EXPECT_EQ(applicationTitle(), QStringLiteral("test_application"));
}

// The key is the one that closes the box, so the table also proves that each of these keys works.
struct MessageBoxCase
{
    const char *name;
    const char *text;
    Qt::Key key;
};

const MessageBoxCase kMessageBoxCases[] = {
    {"ClosedByReturn", "Файл не удается открыть", Qt::Key_Return},
    {"ClosedByKeypadEnter", "Файл не удается создать", Qt::Key_Enter},
    {"ClosedByEscape", "Файл не удается открыть", Qt::Key_Escape},
    {"MarkupIsShownAsTyped", "<b>100</b>&amp;", Qt::Key_Return},
};

class MessageBox : public Shell, public testing::WithParamInterface<MessageBoxCase>
{ };

TEST_P(MessageBox, ShowsThePlainTextUnderTheTitleWithOneOkButton)
{
    // Must be ready before showMessage, which returns only when the box is closed.
    ModalAnswerer answers;
    answers.addMessageBox(GetParam().key);
    showMessage(QString::fromUtf8(GetParam().text));
    // Fatal, because reading the first box below needs one to be there.
    ASSERT_EQ(answers.answered(), 1);
    const BoxSeen &box = answers.boxes().at(0);
    EXPECT_EQ(box.title, QStringLiteral("test_application"));
    EXPECT_EQ(box.text, QString::fromUtf8(GetParam().text));
    // Left to guess the format, Qt could render "<b>100</b>&amp;" as markup instead of showing the
    // tags.
    EXPECT_EQ(box.format, Qt::PlainText);
    EXPECT_EQ(box.icon, QMessageBox::NoIcon);
    EXPECT_EQ(box.buttons, QStringList {QStringLiteral("OK")});
    EXPECT_TRUE(box.okIsDefault);
    EXPECT_TRUE(box.okIsEscape);
    EXPECT_TRUE(box.applicationModal);
}

INSTANTIATE_TEST_SUITE_P(Keys, MessageBox, testing::ValuesIn(kMessageBoxCases),
    [](const auto &info) { return std::string(info.param.name); });

// Clicks another window while the box is open and again after it has closed. The first click must
// be dropped, the second must arrive.
TEST_F(Shell, MessageBoxKeepsTheOtherWindowsFromTheUser)
{
    QPushButton other(QStringLiteral("другое окно"));
    other.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&other));
    int clicks = 0;
    QObject::connect(&other, &QPushButton::clicked, [&] { ++clicks; });
    ModalAnswerer answers;
    // Through the window system, as a user's click comes, so that modality applies.
    const auto clickOther = [&] {
        QTest::mouseClick(
            other.windowHandle(), Qt::LeftButton, Qt::NoModifier, other.rect().center());
    };
    // Runs while showMessage is still waiting: the click is tried under the open box, then Return
    // closes it.
    answers.add([&](QWidget *box) {
        clickOther();
        QTest::keyClick(box, Qt::Key_Return);
    });
    showMessage(QStringLiteral("Файл не удается открыть"));
    EXPECT_EQ(answers.answered(), 1);
    EXPECT_EQ(clicks, 0);
    // The counter-check: the same click now counts, so the zero above came from modality and not
    // from a click that missed.
    clickOther();
    EXPECT_EQ(clicks, 1);
}

// raise throws when called; shown is the text the box must have, after the full stop rule.
struct EscapeCase
{
    const char *name;
    std::function<void()> raise;
    const char *shown;
};

const EscapeCase kEscapeCases[] = {
    {"ExceptionGetsAFullStop", [] { throw Exception(QStringLiteral("Ошибка")); }, "Ошибка."},
    {"ConversionError",
        [] { throw EConvertError(QStringLiteral("'x' is not a valid integer value")); },
        "'x' is not a valid integer value."},
    {"Overflow", [] { throw EOverflow(QStringLiteral("Floating point overflow")); },
        "Floating point overflow."},
    {"MessageEndingInAFullStop", [] { throw Exception(QStringLiteral("Готово.")); }, "Готово."},
    {"EmptyMessage", [] { throw Exception(); }, ""},
    {"StandardExceptionShowsNoText", [] { throw std::runtime_error("boom"); }, ""},
    {"AnythingElseShowsNoText", [] { throw 42; }, ""},
};

// Combines Shell's application object with the table, since the title and the box are checked as
// well as the text.
class ExceptionDisplay : public Shell, public testing::WithParamInterface<EscapeCase>
{ };

// The throw skips "after", and "went on" is reached only if runGuarded returns normally. Both
// together show that the handler was cut short and its caller was not.
TEST_P(ExceptionDisplay, ShowsWhatEscapedAHandlerAndTheProgramGoesOn)
{
    ModalAnswerer answers;
    answers.addMessageBox();
    std::vector<std::string> steps;
    runGuarded([&] {
        steps.push_back("before");
        GetParam().raise();
        steps.push_back("after");
    });
    steps.push_back("went on");
    EXPECT_EQ(steps, (std::vector<std::string> {"before", "went on"}));
    ASSERT_EQ(answers.answered(), 1);
    const BoxSeen &box = answers.boxes().at(0);
    EXPECT_EQ(box.title, QStringLiteral("test_application"));
    EXPECT_EQ(box.text, QString::fromUtf8(GetParam().shown));
    // Sets an error apart from showMessage, whose box has no icon.
    EXPECT_EQ(box.icon, QMessageBox::Critical);
    EXPECT_EQ(box.format, Qt::PlainText);
    EXPECT_EQ(box.buttons, QStringList {QStringLiteral("OK")});
    EXPECT_TRUE(box.applicationModal);
}

INSTANTIATE_TEST_SUITE_P(Thrown, ExceptionDisplay, testing::ValuesIn(kEscapeCases),
    [](const auto &info) { return std::string(info.param.name); });

// Qt does not support exceptions that pass through its event loop, so a slot has to stop them
// itself. The second click shows that the button still works after the first exception.
TEST_F(Shell, AdaptorKeepsExceptionsOutOfTheEventLoop)
{
    QPushButton button(QStringLiteral("Калькуляция"));
    button.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&button));
    int runs = 0;
    // clicked(bool) carries an argument that the handler does not take.
    QObject::connect(&button, &QPushButton::clicked, &button, guarded([&] {
        ++runs;
        throw EConvertError(QStringLiteral("'' is not a valid floating point value"));
    }));
    ModalAnswerer answers;
    // One answer for each click, as each click opens a box of its own.
    answers.addMessageBox();
    answers.addMessageBox();
    QTest::mouseClick(&button, Qt::LeftButton);
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(runs, 2);
    ASSERT_EQ(answers.answered(), 2);
    EXPECT_EQ(
        answers.boxes().at(1).text, QStringLiteral("'' is not a valid floating point value."));
}

// The handler clears the key through its reference. Had the adaptor passed a copy, the caller
// would still see 'a'.
TEST_F(Shell, AdaptorPassesArgumentsByReference)
{
    const std::function<void(QObject *, QChar &)> keyPress
        = guarded([](QObject *, QChar &key) { key = QChar(0); });
    QChar key = QLatin1Char('a');
    keyPress(nullptr, key);
    EXPECT_EQ(key, QChar(0));
}

TEST_F(Shell, LocaleChangeReadsTheDecimalSeparatorAgain)
{
    const QString symbol = QLocale::system().decimalPoint();
    // The same fallback for a locale without a symbol, and the first character if the symbol is
    // longer.
    const QChar system = symbol.isEmpty() ? QLatin1Char('.') : symbol.front();
    // A marker that the event has to replace; without it the case could pass with nothing read
    // again.
    setDecimalSeparator(QLatin1Char('#'));
    QEvent change(QEvent::LocaleChange);
    // Delivered before sendEvent returns, so the separator can be checked at once.
    QCoreApplication::sendEvent(qApp, &change);
    EXPECT_EQ(decimalSeparator(), system);
}

// A main window that records every close request it gets.
class ClosingWindow : public QWidget
{
public:
    // Keeps a reference to the list, so the list must outlive the window; the cases declare it
    // first.
    explicit ClosingWindow(std::vector<std::string> &steps)
        : m_steps(steps)
    { }

protected:
    // Accepting lets the window close and hide, which the cases wait for. A second request would
    // add a second "close" and fail the comparison.
    void closeEvent(QCloseEvent *event) override
    {
        m_steps.push_back("close");
        event->accept();
    }

private:
    std::vector<std::string> &m_steps;
};

#ifdef TALLIVO_POSIX_TESTS
struct SignalCase
{
    const char *name;
    int signal;
};

const SignalCase kSignalCases[]
    = {{"Terminate", SIGTERM}, {"HangUp", SIGHUP}, {"Interrupt", SIGINT}};

class TerminationSignal : public Shell, public testing::WithParamInterface<SignalCase>
{ };

// The first signal has to close the window from the event loop; the second comes when it is
// already closed and must not lead to another close request.
TEST_P(TerminationSignal, ClosesTheMainWindowThroughItsClosePathOnce)
{
    std::vector<std::string> steps;
    ClosingWindow window(steps);
    m_application->setMainWindow(&window);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_EQ(std::raise(GetParam().signal), 0);
    EXPECT_TRUE(waitFor([&] { return !window.isVisible(); }));
    // The handler has written to the pipe before raise returns, so one pass of the loop sees it.
    ASSERT_EQ(std::raise(GetParam().signal), 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(steps, std::vector<std::string> {"close"});
}

INSTANTIATE_TEST_SUITE_P(Signals, TerminationSignal, testing::ValuesIn(kSignalCases),
    [](const auto &info) { return std::string(info.param.name); });

// The message box opens from a timer once waitFor runs the event loop. No answer is queued for it:
// the signal alone has to end it. "handler done" before "close" shows that the code behind the box
// finished before the window was asked to close.
TEST_F(Shell, SignalDuringADialogLetsItsHandlerFinishBeforeTheClose)
{
    std::vector<std::string> steps;
    ClosingWindow window(steps);
    m_application->setMainWindow(&window);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QTimer::singleShot(0, [&] {
        showMessage(QStringLiteral("Файл не удается открыть"));
        steps.push_back("handler done");
    });
    QTimer signaller;
    // Polls every 5 ms until the box is up, and stops before raising so that one signal is sent.
    QObject::connect(&signaller, &QTimer::timeout, [&] {
        if (QApplication::activeModalWidget()) {
            signaller.stop();
            std::raise(SIGTERM);
        }
    });
    signaller.start(5);
    EXPECT_TRUE(waitFor([&] { return !window.isVisible(); }));
    EXPECT_EQ(steps, (std::vector<std::string> {"handler done", "close"}));
}

// Does not use Shell, whose application object would already have replaced the handler that is
// read here as the original one.
TEST(ShellLifetime, GivesTheSignalsBackWhenItEnds)
{
    struct sigaction before = {};
    // With no new action given, sigaction just reports the current one.
    ASSERT_EQ(sigaction(SIGTERM, nullptr, &before), 0);
    {
        // Lives to the end of the inner block, so that the handler can be read during its life and
        // after it.
        Application application;
        struct sigaction during = {};
        ASSERT_EQ(sigaction(SIGTERM, nullptr, &during), 0);
        EXPECT_NE(during.sa_handler, before.sa_handler);
    }
    struct sigaction after = {};
    ASSERT_EQ(sigaction(SIGTERM, nullptr, &after), 0);
    EXPECT_EQ(after.sa_handler, before.sa_handler);
}

#endif

#ifdef Q_OS_WIN
// Windows tells a program in a console of Ctrl+C, Ctrl+Break and the console's closing by a
// handler on a thread of its own; the close must still happen on the event loop, once. Wine can
// send Ctrl+C alone of them, and the handler takes every event the same way.
class ConsoleEvent : public Shell
{
protected:
    // A console of its own, whatever the tests were started from, so that its events reach this
    // process alone; made before the case enters its temporary directory, which the console's
    // host would otherwise keep as its current one.
    static void SetUpTestSuite()
    {
        // A process can have one console at most, so AllocConsole would fail while an inherited
        // one is still attached.
        FreeConsole();
        s_hasConsole = AllocConsole();
    }
    // Static because it is set once for the suite; the case checks it, since an ASSERT needs a
    // message where the failure matters.
    static inline bool s_hasConsole = false;
};

TEST_F(ConsoleEvent, CtrlCClosesTheMainWindowThroughItsClosePathOnce)
{
    ASSERT_TRUE(s_hasConsole) << "no console of its own";
    std::vector<std::string> steps;
    ClosingWindow window(steps);
    m_application->setMainWindow(&window);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Group 0 means every process that shares the console, which is why the suite needs one of its
    // own.
    ASSERT_TRUE(GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0));
    EXPECT_TRUE(waitFor([&] { return !window.isVisible(); }));
    ASSERT_TRUE(GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0));
    // The handler runs on another thread, so a single pass of the loop could miss its request. The
    // case waits half a second for a second "close" and expects the wait to run out.
    EXPECT_FALSE(waitFor([&] { return steps.size() > 1; }, 500));
    EXPECT_EQ(steps, std::vector<std::string> {"close"});
}
#endif
} // namespace
