/*
 * Runs the real main window for the GUI cases. SetUp fills a temporary current directory,
 * createWindow builds the application object and the form over it, showWindow waits until the
 * window is active, and the rest finds child widgets by object name and sends them mouse and key
 * events. The list files must be in place before the window is shown, since rus.dms is read then.
 * An ASSERT in a helper returns from that helper alone, so callers check HasFatalFailure before
 * they go on.
 */
#include "main_window_fixture.h"

#include "Ugeneral.h"
#include "application.h"
#include "input_box.h"
#include "radio_group.h"
#include "speed_button.h"
#include "user_locale.h"
#include "value_list_editor.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPrintDialog>
#include <QProcess>
#include <QRadioButton>
#include <QStringList>
#include <QTest>
#include <QThreadPool>

#ifdef TALLIVO_POSIX_TESTS
#include <csignal>

#include <sys/stat.h>
#include <unistd.h>
#endif

const QByteArray MainWindowTest::kRubles("5000\r\n1000\r\n500\r\n");
const QByteArray MainWindowTest::kUnits("100\r\n20\r\n");

void MainWindowTest::SetUp()
{
    ASSERT_TRUE(m_home.isValid());
    m_dir = std::make_unique<TemporaryCurrentDirectory>();
    ASSERT_TRUE(m_dir->isValid());
    writeFile("rus.dms", kRubles);
    writeFile("ue.dms", kUnits);
}

// Runs even when SetUp failed halfway, so a pointer may still be null here; reset accepts that.
void MainWindowTest::TearDown()
{
    // The reverse of the order of creation: the form goes while the application object still
    // exists, and the directory outlives both.
    m_form.reset();
    m_application.reset();
    m_dir.reset();
}

void MainWindowTest::writeFile(const char *name, const QByteArray &bytes) const
{
    m_dir->write(QString::fromUtf8(name), bytes);
}

QByteArray MainWindowTest::readFile(const char *name) const
{
    return m_dir->read(QString::fromUtf8(name));
}

void MainWindowTest::removeFile(const char *name) const
{
    ASSERT_TRUE(QFile::remove(m_dir->path(QString::fromUtf8(name))));
}

#ifdef TALLIVO_POSIX_TESTS
void MainWindowTest::handToNobody(const char *name) const
{
    ASSERT_EQ(::chmod(QFile::encodeName(m_dir->path(QString())).constData(), 0777), 0);
    giveToNobody(m_dir->path(QString::fromUtf8(name)));
}

void MainWindowTest::prepareFork()
{
    // waitForDone also removes the idle threads from the pool; after ten seconds of waiting it
    // returns false and the case fails instead of hanging.
    ASSERT_TRUE(QThreadPool::globalInstance()->waitForDone(10000));
}

void MainWindowTest::becomeNobodyInChild()
{
    // A true result means the change of user failed. _exit skips the exit handlers and buffered
    // output that the child has copied from its parent.
    if (becomeNobody())
        ::_exit(99);
}
#endif

void MainWindowTest::prepareProgram(QProcess &program) const
{
    // A copy of this process's environment with the platform replaced, so the program runs
    // offscreen even when the tests themselves use a real display.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    program.setProcessEnvironment(environment);
    program.setWorkingDirectory(m_dir->path(QString()));
    program.setStandardInputFile(QProcess::nullDevice());
}

#ifdef TALLIVO_POSIX_TESTS
void MainWindowTest::terminateOnceShown(
    QProcess &program, const std::function<void(QProcess &)> &start) const
{
    // The counter must watch before the program starts, or the one read it waits for could be
    // missed.
    OpenCounter rubles(m_dir->path(), QStringLiteral("rus.dms"));
    ASSERT_TRUE(rubles.isValid());
    start(program);
    ASSERT_TRUE(program.waitForStarted());
    // The list is read while the window is first shown: from then on the window is up.
    EXPECT_TRUE(waitFor([&] { return rubles.take() > 0; }, 20000));
    ::kill(pid_t(program.processId()), SIGTERM);
    ASSERT_TRUE(program.waitForFinished(20000));
    // A program killed by the signal's default action would count as CrashExit; NormalExit shows
    // that it handled SIGTERM.
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
}
#endif

void MainWindowTest::createWindow()
{
    m_application = std::make_unique<Application>();
    // Set by hand, so that amounts read the same whatever the locale of the machine.
    setDecimalSeparator(QLatin1Char(','));
    m_form = std::make_unique<TGeneralForm>();
    m_application->setMainWindow(m_form.get());
}

void MainWindowTest::showWindow()
{
    m_form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_form.get()));
    m_form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_form.get()));
}

void MainWindowTest::showWindowWith(const std::vector<const char *> &denominations, QChar separator)
{
    // {"5000", "100"} becomes "5000\r\n100\r\n"; no denominations give an empty file.
    QByteArray file;
    for (const char *denomination : denominations)
        file += QByteArray(denomination) + "\r\n";
    writeFile("rus.dms", file);
    createWindow();
    // Has to follow createWindow, which sets the comma.
    setDecimalSeparator(separator);
    showWindow();
}

ValueListEditor *MainWindowTest::grid() const
{
    return m_form->findChild<ValueListEditor *>(QStringLiteral("ListMoney"));
}

RadioGroup *MainWindowTest::money() const
{
    return m_form->findChild<RadioGroup *>(QStringLiteral("Money"));
}

QLineEdit *MainWindowTest::total() const
{
    return m_form->findChild<QLineEdit *>(QStringLiteral("eCalculate"));
}

SpeedButton *MainWindowTest::button(const char *name) const
{
    return m_form->findChild<SpeedButton *>(QString::fromUtf8(name));
}

bool MainWindowTest::gridHasFocus() const
{
    QWidget *focus = QApplication::focusWidget();
    return focus && (focus == grid() || grid()->isAncestorOf(focus));
}

std::string MainWindowTest::rows() const
{
    // The qualifier is needed: this member hides the free function of the same name.
    return ::rows(grid()->strings());
}

void MainWindowTest::selectRow(int row)
{
    ValueListEditor *view = grid();
    // Rows count from 1 here and from 0 in the model, so row 3 is model row 2; column 1 holds the
    // count. The rectangle is in viewport coordinates, hence the click on the viewport.
    const QRect cell = view->visualRect(view->model()->index(row - 1, 1));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    ASSERT_EQ(view->currentRow(), row);
}

void MainWindowTest::typeCount(int row, const QString &text)
{
    selectRow(row);
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(gridHasFocus()) << "the grid has no focus after a click on row " << row;
    QWidget *focus = QApplication::focusWidget();
    // The whole count is replaced, wherever the click left the caret.
    if (auto *editor = qobject_cast<QLineEdit *>(focus))
        editor->selectAll();
    QTest::keyClicks(focus, text);
}

void MainWindowTest::clickCurrency(int index)
{
    QRadioButton *item = money()->button(index);
    QTest::mouseClick(item, Qt::LeftButton, Qt::NoModifier, item->rect().center());
}

void MainWindowTest::answerAdd(const std::function<void(InputBox &box)> &answer)
{
    // The answer is queued before the click, because the click returns only after the modal box
    // has closed.
    ModalAnswerer answers;
    answers.add([&](QWidget *dialog) {
        auto *box = qobject_cast<InputBox *>(dialog);
        ASSERT_NE(box, nullptr) << "the dialog is no input box";
        answer(*box);
    });
    QTest::mouseClick(button("Add"), Qt::LeftButton);
    ASSERT_EQ(answers.answered(), 1);
}

void MainWindowTest::addDenomination(const QString &text)
{
    answerAdd([&](InputBox &box) {
        // The default "0" is selected, so typing replaces it.
        typeText(box.lineEdit(), text);
        QTest::keyClick(box.lineEdit(), Qt::Key_Return);
    });
    if (HasFatalFailure())
        return;
    // The closed box gives the activation back; the next click needs it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_form.get()));
}

#ifdef TALLIVO_QT_PRINT_DIALOG
void choosePrintToFile(QPrintDialog *print, const QString &pdf)
{
    auto *printers = print->findChild<QComboBox *>(QStringLiteral("printers"));
    auto *fileName = print->findChild<QLineEdit *>(QStringLiteral("filename"));
    ASSERT_NE(printers, nullptr);
    ASSERT_NE(fileName, nullptr);
    // With four entries this picks index 3.
    printers->setCurrentIndex(printers->count() - 1);
    fileName->setText(pdf);
}
#endif
