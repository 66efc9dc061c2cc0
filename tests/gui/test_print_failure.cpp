#include "Ugeneral.h"
#include "main_window_fixture.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPrintDialog>
#include <QTest>

#include <functional>
#include <string>

#ifdef TALLIVO_POSIX_TESTS
#include "files_test_support.h"

#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>
#endif

// Printing the count sheet into a file that cannot be written whole: the print dialog is Qt's own
// only where TALLIVO_QT_PRINT_DIALOG is defined (see ../CMakeLists.txt).
#ifdef TALLIVO_QT_PRINT_DIALOG
namespace {

class PrintFailure : public MainWindowTest
{
protected:
    // «Печать описи...», as its shortcut and its menu item run it.
    void printCommand()
    {
        for (QAction *action : m_form->findChildren<QAction *>()) {
            if (action->text() == QStringLiteral("Печать описи...")) {
                action->trigger();
                return;
            }
        }
        ADD_FAILURE() << "the window has no print command";
    }

    // The print command, and the dialog's file output chosen with this file name; then runs
    // `meanwhile` after the dialog has accepted, before the print. Gives the message that the
    // print showed, or "no message" where none was expected and none came.
    std::string printTo(
        const QString &pdf, bool messageExpected, const std::function<void()> &meanwhile = {})
    {
        ModalAnswerer answers;
        answers.add([&](QWidget *dialog) {
            auto *print = qobject_cast<QPrintDialog *>(dialog);
            ASSERT_NE(print, nullptr) << "the dialog is no print dialog";
            ASSERT_NO_FATAL_FAILURE(choosePrintToFile(print, pdf));
            print->accept();
            ASSERT_FALSE(print->isVisible()) << "the dialog refused the file name";
            if (meanwhile)
                meanwhile();
        });
        if (messageExpected)
            answers.addMessageBox();
        printCommand();
        if (answers.answered() == 0)
            return "no print dialog";
        return answers.boxes().empty() ? "no message" : answers.boxes().at(0).text.toStdString();
    }
};

TEST_F(PrintFailure, FolderRemovedAfterTheDialogIsReportedAndLeavesNoFile)
{
    createWindow();
    showWindow();
    ASSERT_TRUE(QDir().mkdir(QStringLiteral("out")));
    const QString pdf = m_dir->path(QStringLiteral("out/опись.pdf"));
    const std::string message
        = printTo(pdf, true, [] { ASSERT_TRUE(QDir(QStringLiteral("out")).removeRecursively()); });
    EXPECT_EQ(message,
        "Опись не удалось записать в файл «" + QDir::toNativeSeparators(pdf).toStdString() + "»");
    EXPECT_FALSE(QFile::exists(pdf));
}

TEST_F(PrintFailure, CancelledDialogPrintsNothingAndSaysNothing)
{
    createWindow();
    showWindow();
    const QString pdf = m_dir->path(QStringLiteral("опись.pdf"));
    {
        // Any further dialog, a message box among them, fails the test.
        ModalAnswerer answers;
        answers.add([&](QWidget *dialog) {
            auto *print = qobject_cast<QPrintDialog *>(dialog);
            ASSERT_NE(print, nullptr) << "the dialog is no print dialog";
            ASSERT_NO_FATAL_FAILURE(choosePrintToFile(print, pdf));
            print->reject();
        });
        printCommand();
        EXPECT_EQ(answers.answered(), 1);
    }
    EXPECT_FALSE(QFile::exists(pdf));
}

#ifdef TALLIVO_POSIX_TESTS
// Fills the file system of the current directory up to the last free block.
void fillTheDisk(const char *name)
{
    const int fd = ::open(name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        throw ChildSetupError("cannot make the filler");
    const std::string block(4096, 'f');
    while (::write(fd, block.data(), block.size()) > 0) { }
    // A last part block.
    while (::write(fd, block.data(), 1) > 0) { }
    ::close(fd);
}

struct DiskCase
{
    const char *name;
    // Bytes freed again after the disk was filled: none, or too few for the sheet.
    qint64 freed;
    // The file was there before, and the print overwrites it: no file that the print made.
    bool existing;
    const char *left; // whether a file is there afterwards
};

void PrintTo(const DiskCase &c, std::ostream *out)
{
    *out << c.name;
}

class PrintToFullDisk : public PrintFailure, public testing::WithParamInterface<DiskCase>
{ };

// In a private mount namespace, as root (or in a user namespace of its own), so that nothing but
// this child sees the small disk; where mounting is refused the case fails with the reason.
TEST_P(PrintToFullDisk, IsReportedAndLeavesNoFileThatThePrintMade)
{
    ASSERT_TRUE(QDir().mkdir(QStringLiteral("disk")));
    const QString disk = m_dir->path(QStringLiteral("disk"));
    const QString pdf = disk + QStringLiteral("/опись.pdf");
    const qint64 freed = GetParam().freed;
    const bool existing = GetParam().existing;
    prepareFork();
    const ChildResult child = runInChild([&] {
        mountPrivateTmpfs(disk, "256k");
        if (existing) {
            QFile old(pdf);
            if (!old.open(QIODevice::WriteOnly) || old.write("an older sheet") < 0)
                throw ChildSetupError("cannot write the older file");
        }
        const QByteArray filler = QFile::encodeName(disk + QStringLiteral("/filler"));
        fillTheDisk(filler.constData());
        if (freed > 0) {
            struct stat st;
            if (::stat(filler.constData(), &st) != 0
                || ::truncate(filler.constData(), st.st_size - freed) != 0)
                throw ChildSetupError("cannot free part of the disk");
        }
        struct statvfs fs;
        if (::statvfs(QFile::encodeName(disk).constData(), &fs) != 0
            || qint64(fs.f_bavail * fs.f_frsize) > freed)
            throw ChildSetupError("the disk is not full enough");
        createWindow();
        showWindow();
        // The same sheet where there is room: what the full disk could not take.
        const QString whole = m_dir->path(QStringLiteral("whole.pdf"));
        if (printTo(whole, false) != "no message")
            throw ChildSetupError("the sheet does not print where there is room");
        if (QFile(whole).size() <= freed + 4096)
            throw ChildSetupError("the sheet would fit in the room left");
        const std::string message = printTo(pdf, true);
        return message + (QFile::exists(pdf) ? "|file left" : "|no file");
    });
    ASSERT_TRUE(child.ok) << child.text;
    EXPECT_EQ(child.text,
        "Опись не удалось записать в файл «" + pdf.toStdString() + "»|" + GetParam().left);
}

// The sheet's PDF takes some tens of kilobytes: 8 KiB hold its beginning only.
INSTANTIATE_TEST_SUITE_P(Disk, PrintToFullDisk,
    testing::Values(DiskCase {"Full", 0, false, "no file"},
        DiskCase {"RoomForPartOfTheFile", 8192, false, "no file"},
        DiskCase {"OverAFileThatWasThere", 8192, true, "file left"}),
    [](const auto &info) { return std::string(info.param.name); });
#endif

} // namespace
#endif
