#include "Uabout.h"
#include "Ugeneral.h"
#include "click_through_window.h"
#include "file_lock.h"
#include "file_steps.h"
#include "files_test_support.h"
#include "input_box.h"
#include "main_window_fixture.h"
#include "message_box.h"
#include "radio_group.h"
#include "speed_button.h"
#include "value_list.h"
#include "value_list_editor.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QScreen>
#include <QTest>
#include <QWindow>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#ifdef TALLIVO_POSIX_TESTS
#include <csignal>

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

class Closing : public MainWindowTest
{
protected:
    // The close button's way: a close request that the window may refuse.
    void closeWindow()
    {
        // For closes that meet no question. Tests that expect a message box call close() on the
        // window themselves and check its visibility afterwards.
        m_form->close();
        EXPECT_FALSE(m_form->isVisible()) << "the window stayed open";
    }

    // The file name in the bytes the system calls take. A caller that keeps the pointer from
    // constData() has to keep the array too, as the pointer dies with it.
    QByteArray path(const char *name) const
    {
        return QFile::encodeName(m_dir->path(QString::fromUtf8(name)));
    }
};

TEST_F(Closing, WritesTheRowsOnScreenButNotTheCounts)
{
    createWindow();
    showWindow();
    typeCount(1, QStringLiteral("5"));
    // Row 2 is 1000. Deleting it shows that the save follows the rows on screen, while the 5 typed
    // in row 1 must not reach the file.
    selectRow(2);
    QTest::mouseClick(button("Delete"), Qt::LeftButton);
    ASSERT_EQ(rows(), "5000=5|500=0");
    closeWindow();
    EXPECT_EQ(readFile("rus.dms"), QByteArray("5000\r\n500\r\n"));
    EXPECT_EQ(readFile("ue.dms"), kUnits);
}

TEST_F(Closing, EmptyListLeavesAnEmptyFile)
{
    writeFile("rus.dms", QByteArray("100\r\n"));
    createWindow();
    showWindow();
    QTest::mouseClick(button("Delete"), Qt::LeftButton);
    ASSERT_EQ(rows(), "=");
    closeWindow();
    // The blank row left on screen is not an entry, so not even a line break is written for it.
    EXPECT_EQ(readFile("rus.dms"), QByteArray());
}

TEST_F(Closing, RewritesOnlyTheCurrencySelectedAtTheEnd)
{
    // Lines ending in LF alone and a repeated line come back in the form the list shows them.
    writeFile("ue.dms", QByteArray("100\n20\n20\n"));
    writeFile("rus.dms", QByteArray("5000\n5000\n"));
    createWindow();
    showWindow();
    // This deletion is lost: the switch does not save the list it leaves. The ruble file therefore
    // keeps its repeated line and bare LF endings, while the file selected at the end is rewritten
    // with CR LF and a single 20.
    QTest::mouseClick(button("Delete"), Qt::LeftButton);
    clickCurrency(1);
    closeWindow();
    EXPECT_EQ(readFile("ue.dms"), QByteArray("100\r\n20\r\n"));
    EXPECT_EQ(readFile("rus.dms"), QByteArray("5000\n5000\n"));
}

TEST_F(Closing, WindowClosedBeforeItWasShownKeepsTheFile)
{
    createWindow();
    // The list is loaded when the window is first shown, so at this point it is still empty.
    // Saving it would wipe out the file.
    m_form->close();
    EXPECT_EQ(readFile("rus.dms"), kRubles);
}

TEST_F(Closing, FileMissingAtLoadIsCreated)
{
    removeFile("rus.dms");
    createWindow();
    {
        ModalAnswerer answers;
        answers.addMessageBox();
        showWindow();
    }
    ASSERT_EQ(rows(), "=");
    // The failed load must not create the file by itself; it appears with the save on closing. A
    // missing file may be created this way, whereas one that exists but could not be read is left
    // alone, as a later test checks.
    ASSERT_FALSE(QFile::exists(m_dir->path(QStringLiteral("rus.dms"))));
    closeWindow();
    EXPECT_TRUE(QFile::exists(m_dir->path(QStringLiteral("rus.dms"))));
    EXPECT_EQ(readFile("rus.dms"), QByteArray());
}

#ifdef TALLIVO_POSIX_TESTS
TEST_F(Closing, TerminationSignalSavesAsTheCloseButtonDoes)
{
    createWindow();
    showWindow();
    selectRow(1);
    QTest::mouseClick(button("Delete"), Qt::LeftButton);
    // The handler only starts the close, so the test waits for the window to vanish before it
    // reads the file.
    ASSERT_EQ(std::raise(SIGTERM), 0);
    EXPECT_TRUE(waitFor([&] { return !m_form->isVisible(); }));
    EXPECT_EQ(readFile("rus.dms"), QByteArray("1000\r\n500\r\n"));
}

TEST_F(Closing, ReadOnlyFileIsReportedKeptAndTheWindowStillCloses)
{
    // Done before the fork, while the test still has its rights. The child needs to own the file,
    // since a process without privileges may change the mode of its own files alone.
    handToNobody("rus.dms");
    const QByteArray file = path("rus.dms");
    prepareFork();
    // Root may write a read-only file, so the permission test has to run as another user. Dropping
    // privileges in a child leaves the test program's own rights as they were for the tests that
    // follow.
    const ChildResult child = runInChild([&] {
        dropPrivileges();
        createWindow();
        showWindow();
        QTest::mouseClick(button("Delete"), Qt::LeftButton);
        // The mode changes after the list was loaded and edited, so it is the save that meets the
        // refusal. A setup error is thrown so that it is not mistaken for a result of the window.
        if (::chmod(file.constData(), 0444) != 0)
            throw ChildSetupError("cannot make the file read-only");
        requireRefused(QFile::decodeName(file), O_WRONLY);
        ModalAnswerer answers;
        answers.addMessageBoxClick(QStringLiteral("Закрыть без сохранения"));
        m_form->close();
        const QString message = answers.boxes().empty() ? QString() : answers.boxes().at(0).text;
        // The outcome goes back to the parent as one text, because expectations recorded in the
        // child would be lost with it. Message and window state are joined by a bar, and an empty
        // message means that no box appeared.
        return message.toStdString() + (m_form->isVisible() ? "|open" : "|closed");
    });
    ASSERT_TRUE(child.ok) << child.text;
    EXPECT_EQ(child.text, "Файл не удается создать|closed");
    EXPECT_EQ(readFile("rus.dms"), kRubles);
}

TEST_F(Closing, FileThatCouldNotBeReadIsNotReplaced)
{
    // Writable but not readable: loading fails, yet a save would succeed.
    handToNobody("rus.dms");
    const QByteArray file = path("rus.dms");
    prepareFork();
    const ChildResult child = runInChild([&] {
        dropPrivileges();
        // Mode 0200 is set before the window is shown, as that is when the list is read.
        if (::chmod(file.constData(), 0200) != 0)
            throw ChildSetupError("cannot make the file write-only");
        requireRefused(QFile::decodeName(file), O_RDONLY);
        createWindow();
        ModalAnswerer answers;
        answers.addMessageBox();
        showWindow();
        m_form->close();
        const QString message = answers.boxes().empty() ? QString() : answers.boxes().at(0).text;
        // The count of answers matters as much as the text: the one box is for the failed load,
        // and closing must neither ask nor report anything more.
        return message.toStdString() + "|" + std::to_string(answers.answered());
    });
    ASSERT_TRUE(child.ok) << child.text;
    EXPECT_EQ(child.text, "Файл не удается открыть|1");
    // Gives the read permission back, without which the owner could not read the file for the
    // comparison.
    ASSERT_EQ(::chmod(file.constData(), 0600), 0);
    EXPECT_EQ(readFile("rus.dms"), kRubles);
}

TEST_F(Closing, ProgramEndsWithExitCodeZeroWhenTheSaveFails)
{
    handToNobody("rus.dms");
    // Tells when the separate program has opened its list, as its window cannot be watched from
    // here.
    OpenCounter opens(m_dir->path(QString()), QStringLiteral("rus.dms"));
    ASSERT_TRUE(opens.isValid());
    // nobody may not reach the build tree (a clone under /root, say): it runs a copy from here.
    const QString copy = m_dir->path(QStringLiteral("tallivo"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(TALLIVO_PROGRAM), copy));
    // The copy belongs to the user running the test, so nobody reaches it through the permissions
    // for others, which must include execution.
    ASSERT_TRUE(QFile::setPermissions(copy,
        QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup
            | QFile::ReadOther | QFile::ExeOther));
    QProcess program;
    prepareProgram(program);
    // Exit code 99 from the child itself: root could not become nobody.
    program.setChildProcessModifier(&MainWindowTest::becomeNobodyInChild);
    program.start(copy, QStringList());
    ASSERT_TRUE(program.waitForStarted()) << "could not start the program as nobody";
    // A close before the list is loaded saves nothing, so a signal sent too early would end the
    // program without the failure this test needs.
    EXPECT_TRUE(waitFor([&] { return opens.take() > 0; }, 20000));
    ASSERT_EQ(::chmod(path("rus.dms").constData(), 0444), 0);
    // The first signal closes the window; the save's message box then waits for an answer,
    // which a later signal gives.
    for (int i = 0; i < 100 && program.state() != QProcess::NotRunning; ++i) {
        ::kill(pid_t(program.processId()), SIGTERM);
        // Each round waits up to 200 ms, which bounds the loop at about 20 seconds for 100
        // signals. The state is checked before each signal, so none is sent once the program is
        // known to have ended.
        program.waitForFinished(200);
    }
    ASSERT_EQ(program.state(), QProcess::NotRunning);
    // A process killed by the signal itself would report a crash exit, so this shows that the
    // program left by its own close path.
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    EXPECT_EQ(readFile("rus.dms"), kRubles);
}
#endif

#ifdef Q_OS_WIN
// There another program may hold a file open without sharing it for writing, as an editor or
// a virus scanner does; no user, the administrator included, can write it then.
TEST_F(Closing, FileHeldByAnotherProgramIsReportedKeptAndTheWindowStillCloses)
{
    createWindow();
    showWindow();
    QTest::mouseClick(button("Delete"), Qt::LeftButton);
    // The file is taken after the list was loaded, so the save alone runs into it.
    const HeldFile held(m_dir->path(QStringLiteral("rus.dms")));
    ASSERT_TRUE(held.isValid());
    ModalAnswerer answers;
    answers.addMessageBoxClick(QStringLiteral("Закрыть без сохранения"));
    m_form->close();
    const QString message = answers.boxes().empty() ? QString() : answers.boxes().at(0).text;
    EXPECT_EQ(message, QStringLiteral("Файл не удается создать"));
    EXPECT_FALSE(m_form->isVisible());
    EXPECT_EQ(readFile("rus.dms"), kRubles);
}

TEST_F(Closing, FileHeldByAnotherProgramIsSavedWhenTriedAgainAfterItLetGo)
{
    createWindow();
    showWindow();
    QTest::mouseClick(button("Delete"), Qt::LeftButton);
    // Held by pointer so that the answer below can let go of the file while the question is still
    // on screen.
    auto held = std::make_unique<HeldFile>(m_dir->path(QStringLiteral("rus.dms")));
    ASSERT_TRUE(held->isValid());
    ModalAnswerer answers;
    answers.add([&](QWidget *dialog) {
        EXPECT_TRUE(m_form->isVisible()) << "the window closed while asking";
        // The file has to be free before Return is pressed, because that key picks the default
        // button and the save is tried again at once.
        held.reset();
        QTest::keyClick(dialog, Qt::Key_Return);
    });
    m_form->close();
    EXPECT_EQ(answers.answered(), 1);
    EXPECT_FALSE(m_form->isVisible());
    EXPECT_EQ(readFile("rus.dms"), QByteArray("1000\r\n500\r\n"));
}
#endif

// A save that fails on a close the user asked for keeps the window open and asks whether to try
// again or to close without saving; a close asked for by the system reports and ends.
class FailedSaveOnClose : public Closing
{
protected:
    void SetUp() override
    {
        Closing::SetUp();
        // Armed failures and step counts live outside the test object, so they are cleared on both
        // sides of each test. One left over would break a save in some other test.
        resetFileSteps();
    }
    void TearDown() override
    {
        resetFileSteps();
        Closing::TearDown();
    }

    // The window with its first row deleted, and the save's rename armed to fail once.
    void changeListAndFailTheSave()
    {
        createWindow();
        showWindow();
        QTest::mouseClick(button("Delete"), Qt::LeftButton);
        ASSERT_EQ(rows(), "1000=0|500=0");
        // Armed last, when the list has already been changed and the next save will be the one
        // made by closing.
        failFileStep(FileStep::Rename, 1);
    }
};

TEST_F(FailedSaveOnClose, AsksWithTheFailureAndTryingAgainSavesTheList)
{
    changeListAndFailTheSave();
    ModalAnswerer answers;
    answers.add([&](QWidget *dialog) {
        // The box is examined while it is open, before a key could close it. The file must still
        // have its old content then, since the new one takes its place only through the rename.
        const BoxSeen seen = describeMessageBox(dialog);
        EXPECT_EQ(seen.title, applicationTitle());
        EXPECT_EQ(seen.text, QStringLiteral("Файл не удается записать"));
        EXPECT_TRUE(seen.informativeText.contains(QStringLiteral("rus.dms")))
            << seen.informativeText.toStdString();
        EXPECT_EQ(seen.buttons,
            QStringList({QStringLiteral("Повторить"), QStringLiteral("Закрыть без сохранения")}));
        EXPECT_EQ(seen.defaultButton, QStringLiteral("Повторить"));
        EXPECT_TRUE(seen.applicationModal);
        EXPECT_TRUE(m_form->isVisible()) << "the window closed while asking";
        EXPECT_EQ(readFile("rus.dms"), kRubles);
        // Giving up takes a click on its button: Esc and the box's close button do nothing.
        QTest::keyClick(dialog, Qt::Key_Escape);
        EXPECT_TRUE(dialog->isVisible()) << "Esc answered the question";
        dialog->close();
        EXPECT_TRUE(dialog->isVisible()) << "closing the box answered the question";
        QTest::keyClick(dialog, Qt::Key_Return);
    });
    m_form->close();
    EXPECT_EQ(answers.answered(), 1);
    EXPECT_FALSE(m_form->isVisible());
    EXPECT_EQ(readFile("rus.dms"), QByteArray("1000\r\n500\r\n"));
}

TEST_F(FailedSaveOnClose, AsksAgainWhileTheSaveKeepsFailing)
{
    changeListAndFailTheSave();
    ModalAnswerer answers;
    answers.add([](QWidget *dialog) {
        // Arms a further failure from inside the first question, so the first new try fails too.
        // The second one goes through, which makes two boxes and a saved list.
        failFileStep(FileStep::Rename, 2);
        QTest::keyClick(dialog, Qt::Key_Return);
    });
    answers.addMessageBox();
    m_form->close();
    EXPECT_EQ(answers.answered(), 2);
    // The answerer counts both boxes but keeps a description only for the one queued with
    // addMessageBox, so the second question is at index 0.
    ASSERT_EQ(answers.boxes().size(), 1u);
    EXPECT_EQ(answers.boxes().at(0).text, QStringLiteral("Файл не удается записать"));
    EXPECT_FALSE(m_form->isVisible());
    EXPECT_EQ(readFile("rus.dms"), QByteArray("1000\r\n500\r\n"));
}

TEST_F(FailedSaveOnClose, ClosingWithoutSavingKeepsTheFile)
{
    changeListAndFailTheSave();
    ModalAnswerer answers;
    answers.addMessageBoxClick(QStringLiteral("Закрыть без сохранения"));
    m_form->close();
    EXPECT_EQ(answers.answered(), 1);
    EXPECT_FALSE(m_form->isVisible());
    EXPECT_EQ(readFile("rus.dms"), kRubles);
    // The one rename counted is the attempt that failed; a silent second try would make it 2.
    EXPECT_EQ(fileStepCount(FileStep::Rename), 1) << "the save was tried again";
}

TEST_F(FailedSaveOnClose, CloseAskedByTheSystemReportsAndEnds)
{
    changeListAndFailTheSave();
    ModalAnswerer answers;
    answers.addMessageBox();
    // The same failure as on a user's close, but the box offers just OK: there is no new try and
    // the window does not stay open.
    m_application->requestClose();
    EXPECT_EQ(answers.answered(), 1);
    ASSERT_EQ(answers.boxes().size(), 1u);
    EXPECT_EQ(answers.boxes().at(0).text, QStringLiteral("Файл не удается записать"));
    EXPECT_EQ(answers.boxes().at(0).buttons, QStringList({QStringLiteral("OK")}));
    EXPECT_FALSE(m_form->isVisible());
    EXPECT_EQ(readFile("rus.dms"), kRubles);
}

TEST_F(FailedSaveOnClose, CloseAskedByTheSystemWhileAskingEndsWithoutSaving)
{
    changeListAndFailTheSave();
    ModalAnswerer answers;
    answers.add([&](QWidget *) { m_application->requestClose(); });
    m_form->close();
    EXPECT_EQ(answers.answered(), 1);
    EXPECT_FALSE(m_form->isVisible());
    EXPECT_EQ(readFile("rus.dms"), kRubles);
    EXPECT_EQ(fileStepCount(FileStep::Rename), 1) << "the save was tried again";
}

#ifdef TALLIVO_POSIX_TESTS
// A save torn half way while the window was open, which the close's own save puts right first:
// that save succeeds, so the repair is told and nothing is asked.
TEST_F(FailedSaveOnClose, RepairBeforeASaveThatSucceedsIsToldWithoutAskingAgain)
{
    createWindow();
    showWindow();
    // A second name makes saves write in place, after a copy of the new content.
    ASSERT_EQ(::link("rus.dms", "other.dms"), 0);
    const QByteArray before = readFile("rus.dms");
    ValueList elsewhere;
    const QByteArray fresh = QByteArray::fromStdString(fillNumbered(elsewhere, "new ", 30000));
    // The copy's blocks go first, then the list's: its second block fails.
    resetFileSteps();
    ASSERT_EQ(SaveDenominationFile(0, elsewhere).result, FileResult::Done);
    const int copyWrites = fileStepCount(FileStep::Write) / 2 + 1;
    writeFile("rus.dms", before);
    resetFileSteps();
    failFileStep(FileStep::Write, copyWrites + 2);
    ASSERT_EQ(SaveDenominationFile(0, elsewhere).result, FileResult::CannotWrite);
    resetFileSteps();
    ASSERT_NE(readFile("rus.dms"), before);
    ASSERT_NE(readFile("rus.dms"), fresh);

    ModalAnswerer answers;
    answers.addMessageBox();
    closeWindow();
    ASSERT_EQ(answers.boxes().size(), 1u);
    EXPECT_EQ(answers.boxes().at(0).text, QString::fromUtf8(kRepaired));
    EXPECT_EQ(answers.boxes().at(0).buttons, QStringList({QStringLiteral("OK")}));
    // The window's rows were gone from the list that the repair put back, as another save left it.
    EXPECT_EQ(readFile("rus.dms"), fresh);
    EXPECT_EQ(readFile("other.dms"), fresh);
}

// Another window or program holds the list's lock past the wait (shortened here): nothing is
// written and the text says why; a close the user asked for offers to try again.
class ListHeldElsewhere : public Closing
{
protected:
    void SetUp() override
    {
        Closing::SetUp();
        m_wait = FileLock::waitTime();
        FileLock::setWaitTime(std::chrono::milliseconds(300));
    }
    void TearDown() override
    {
        letGo();
        FileLock::setWaitTime(m_wait);
        Closing::TearDown();
    }

    // The window with its first row deleted, and the list's lock held by another descriptor.
    void changeListAndHoldIt()
    {
        createWindow();
        showWindow();
        QTest::mouseClick(button("Delete"), Qt::LeftButton);
        ASSERT_EQ(rows(), "1000=0|500=0");
        m_held = ::open(path("rus.dms").constData(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(m_held, 0);
        ASSERT_EQ(::flock(m_held, LOCK_EX | LOCK_NB), 0);
    }
    void letGo()
    {
        if (m_held >= 0)
            ::close(m_held);
        m_held = -1;
    }

    std::chrono::milliseconds m_wait {};
    int m_held = -1;
};

TEST_F(ListHeldElsewhere, UserCloseOffersToTryAgainAndSavesOnceLetGo)
{
    changeListAndHoldIt();
    ModalAnswerer answers;
    answers.add([&](QWidget *dialog) {
        const BoxSeen seen = describeMessageBox(dialog);
        EXPECT_EQ(seen.text, QString::fromUtf8(kListBusy));
        EXPECT_EQ(seen.buttons,
            QStringList({QStringLiteral("Повторить"), QStringLiteral("Закрыть без сохранения")}));
        EXPECT_EQ(readFile("rus.dms"), kRubles);
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << "the busy cursor stayed";
        letGo();
        QTest::keyClick(dialog, Qt::Key_Return);
    });
    m_form->close();
    EXPECT_EQ(answers.answered(), 1);
    EXPECT_FALSE(m_form->isVisible());
    EXPECT_EQ(readFile("rus.dms"), QByteArray("1000\r\n500\r\n"));
}

TEST_F(ListHeldElsewhere, CloseAskedByTheSystemReportsAndEndsWithoutWriting)
{
    changeListAndHoldIt();
    ModalAnswerer answers;
    answers.addMessageBox();
    m_application->requestClose();
    ASSERT_EQ(answers.boxes().size(), 1u);
    EXPECT_EQ(answers.boxes().at(0).text, QString::fromUtf8(kListBusy));
    EXPECT_EQ(answers.boxes().at(0).buttons, QStringList({QStringLiteral("OK")}));
    EXPECT_FALSE(m_form->isVisible());
    EXPECT_EQ(readFile("rus.dms"), kRubles);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << "the busy cursor stayed";
}

TEST_F(ListHeldElsewhere, AdditionIsRefusedAndKeptForTheClose)
{
    changeListAndHoldIt();
    {
        ModalAnswerer answers;
        answers.add([](QWidget *dialog) {
            auto *box = qobject_cast<InputBox *>(dialog);
            ASSERT_NE(box, nullptr) << "the dialog is no input box";
            typeText(box->lineEdit(), QStringLiteral("7"));
            QTest::keyClick(box->lineEdit(), Qt::Key_Return);
        });
        answers.addMessageBox();
        QTest::mouseClick(button("Add"), Qt::LeftButton);
        ASSERT_EQ(answers.boxes().size(), 1u);
        EXPECT_EQ(answers.boxes().at(0).text, QString::fromUtf8(kListBusy));
    }
    EXPECT_EQ(rows(), "1000=0|500=0|7=0");
    EXPECT_EQ(readFile("rus.dms"), kRubles);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << "the busy cursor stayed";
    letGo();
    closeWindow();
    EXPECT_EQ(readFile("rus.dms"), QByteArray("1000\r\n500\r\n7\r\n"));
}
#endif

#ifdef TALLIVO_POSIX_TESTS
// Root's window in a folder that every account may write, sticky as /tmp is, where another
// account made rus.dms a link to a file of root's: before the start, or while the window is open
// with the list missing. The window neither shows nor writes what is behind it.
struct ForeignLinkCase
{
    const char *name;
    bool beforeTheStart;
};

const ForeignLinkCase kForeignLinkCases[] = {
    {"PlantedBeforeTheStart", true},
    {"PlantedWhileOpenWithTheListMissing", false},
};

class ForeignLink : public Closing, public testing::WithParamInterface<ForeignLinkCase>
{ };

TEST_P(ForeignLink, NeitherReadsNorWritesTheFileBehindIt)
{
    const ForeignLinkCase &c = GetParam();
    const TestAccount other;
    ASSERT_TRUE(other.isValid());
    ASSERT_EQ(::chmod(QFile::encodeName(m_dir->path()).constData(), 01777), 0);
    const QByteArray folder = path("private");
    ASSERT_EQ(::mkdir(folder.constData(), 0700), 0);
    const QByteArray config("GRUB_DEFAULT=0\n");
    writeFile("private/config", config);
    removeFile("rus.dms");
    const auto plant = [&] {
        const QByteArray target = folder + "/config";
        ASSERT_EQ(::symlink(target.constData(), path("rus.dms").constData()), 0);
        ASSERT_EQ(::lchown(path("rus.dms").constData(), other.ids().user, other.ids().group), 0);
    };
    if (c.beforeTheStart)
        plant();
    createWindow();
    {
        ModalAnswerer answers;
        answers.addMessageBox();
        showWindow();
        ASSERT_EQ(answers.boxes().size(), 1u);
        EXPECT_EQ(answers.boxes().at(0).text, QString::fromUtf8(kCannotOpen));
    }
    EXPECT_EQ(rows(), "=") << "the file behind the link was shown";
    if (!c.beforeTheStart)
        plant();
    {
        // A list that was never read is not saved; one missing at the load is not saved
        // through a link that appeared since, and the user may close without it.
        ModalAnswerer answers;
        if (!c.beforeTheStart)
            answers.addMessageBoxClick(QStringLiteral("Закрыть без сохранения"));
        m_form->close();
        if (!c.beforeTheStart) {
            ASSERT_EQ(answers.boxes().size(), 1u);
            EXPECT_EQ(answers.boxes().at(0).text, QString::fromUtf8(kCannotOpen));
        }
    }
    EXPECT_FALSE(m_form->isVisible());
    EXPECT_EQ(readFile("private/config"), config);
    struct stat st;
    ASSERT_EQ(::lstat(path("rus.dms").constData(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
}

INSTANTIATE_TEST_SUITE_P(Closing, ForeignLink, testing::ValuesIn(kForeignLinkCases),
    [](const auto &info) { return std::string(info.param.name); });
#endif

class AboutWindow : public MainWindowTest
{
protected:
    // Presses About and hands the window to the answer while it is shown.
    void openAbout(const std::function<void(TAboutForm &about)> &answer)
    {
        // The answer runs while the click is still being handled, so it must close the window
        // itself; the click returns after that. A fatal assertion in the lambda leaves only the
        // lambda.
        ModalAnswerer answers;
        answers.add([&](QWidget *dialog) {
            auto *about = qobject_cast<TAboutForm *>(dialog);
            ASSERT_NE(about, nullptr) << "the dialog is no About window";
            // Waiting until the window is on screen makes its position and size final enough to
            // compare and lets it take keys.
            ASSERT_TRUE(QTest::qWaitForWindowExposed(about));
            answer(*about);
        });
        QTest::mouseClick(button("About"), Qt::LeftButton);
        EXPECT_EQ(answers.answered(), 1);
    }
};

TEST_F(AboutWindow, EachOpeningShowsANewWindowThatIsDestroyedOnClose)
{
    createWindow();
    showWindow();
    QPointer<TAboutForm> first;
    QPointer<TAboutForm> second;
    // The loop works on the addresses of the two pointers, so that each opening is recorded in its
    // own variable and can be looked at after the loop.
    for (QPointer<TAboutForm> *opened : {&first, &second}) {
        openAbout([&](TAboutForm &about) {
            *opened = &about;
            EXPECT_EQ(AboutForm.data(), &about);
            EXPECT_EQ(about.parentWidget(), m_form.get());
            EXPECT_EQ(about.windowTitle(), QStringLiteral("О программе"));
            QTest::keyClick(&about, Qt::Key_Return);
        });
        // A QPointer becomes null when its object is destroyed, so this tells a deleted window
        // from one that was only hidden. The global AboutForm must be empty again as well.
        EXPECT_TRUE(opened->isNull()) << "the window outlived its closing";
        EXPECT_TRUE(AboutForm.isNull());
    }
    EXPECT_TRUE(first.isNull() && second.isNull());
}

TEST_F(AboutWindow, EscapeLeavesItOpenAndEnterClosesIt)
{
    createWindow();
    showWindow();
    openAbout([](TAboutForm &about) {
        QTest::keyClick(&about, Qt::Key_Escape);
        EXPECT_TRUE(about.isVisible()) << "Esc closed the window";
        // Return is also what lets the test go on, since the modal window holds back the click
        // that opened it.
        QTest::keyClick(&about, Qt::Key_Return);
        EXPECT_FALSE(about.isVisible()) << "Enter left the window open";
    });
}

TEST_F(AboutWindow, KeepsTheMainWindowFromTheUserAndStandsCentredAtItsSize)
{
    createWindow();
    showWindow();
    openAbout([&](TAboutForm &about) {
        // A click through the window system on the main window's Delete does not reach it.
        clickThroughWindow(button("Delete"));
        EXPECT_EQ(rows(), "5000=0|1000=0|500=0");
        const QRect screen = about.screen()->geometry();
        const QRect outer = about.frameGeometry();
        EXPECT_EQ(outer.left(), screen.left() + std::max(0, (screen.width() - outer.width()) / 2));
        EXPECT_EQ(outer.top(), screen.top() + std::max(0, (screen.height() - outer.height()) / 2));
        // Equal limits mean that the user cannot resize the window.
        EXPECT_EQ(about.minimumSize(), about.maximumSize());
        QTest::keyClick(&about, Qt::Key_Return);
    });
    // The same button works once the modal window is gone, which also shows that the earlier click
    // had a live target: row 1, 5000, is now deleted.
    QTest::mouseClick(button("Delete"), Qt::LeftButton);
    EXPECT_EQ(rows(), "1000=0|500=0") << "the main window is not usable again";
}

} // namespace
