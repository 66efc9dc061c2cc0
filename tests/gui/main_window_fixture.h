#pragma once

#include "window_test_support.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QChar>
#include <QString>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class Application;
class InputBox;
class QPrintDialog;
class QProcess;
class QLineEdit;
class RadioGroup;
class SpeedButton;
class TGeneralForm;
class ValueListEditor;

// The real main window over the test's own current directory, with the application object of a
// run (the real message box, the title of the test program) and the comma as decimal separator.
// rus.dms and ue.dms start with a few denominations, written as the program writes them.
class MainWindowTest : public testing::Test
{
protected:
    static const QByteArray kRubles; // 5000, 1000, 500
    static const QByteArray kUnits; // 100, 20

    void SetUp() override;
    void TearDown() override;

    void writeFile(const char *name, const QByteArray &bytes) const;
    QByteArray readFile(const char *name) const;
    void removeFile(const char *name) const;
#ifdef TALLIVO_POSIX_TESTS
    // Lets nobody into the directory and gives it the file, so that a child that runs as nobody
    // can load it and then change its mode. A test that does not run as root stays the owner.
    void handToNobody(const char *name) const;

    // Call before forking a child that shows windows. Qt's pool threads, which painting uses, do
    // not survive a fork, and a child would wait for them forever: the pool is emptied first, so
    // that the child starts threads of its own.
    static void prepareFork();
    // A child process's first step (QProcess::setChildProcessModifier) where it must not run as
    // root: as root it becomes nobody, or ends with exit code 99 when it cannot; anyone else
    // stays who they are.
    static void becomeNobodyInChild();
#endif
    // Sets up a run of the real program in this test's directory, offscreen, without input.
    void prepareProgram(QProcess &program) const;
#ifdef TALLIVO_POSIX_TESTS
    // Starts the program through `start`, waits until it has read rus.dms (its window is up),
    // sends it SIGTERM and expects it to end by itself with exit code 0. The caller starts it,
    // since only the caller's target knows the program's path. Call under ASSERT_NO_FATAL_FAILURE.
    void terminateOnceShown(QProcess &program, const std::function<void(QProcess &)> &start) const;
#endif

    // Builds the window, and shows it and waits until it is on screen.
    void createWindow();
    void showWindow();
    // Starts the window over rus.dms holding the denominations, a line each, with that decimal
    // separator.
    void showWindowWith(
        const std::vector<const char *> &denominations, QChar separator = QLatin1Char(','));

    ValueListEditor *grid() const;
    RadioGroup *money() const;
    QLineEdit *total() const;
    SpeedButton *button(const char *name) const;

    // The focus is on the grid or on its cell editor.
    bool gridHasFocus() const;

    // The grid's rows as "key=value" joined by "|"; the blank row of an empty list reads "=".
    std::string rows() const;

public:
    // Makes a row current with the mouse on its count cell.
    void selectRow(int row);
    // Makes a row current with the mouse on its count cell and types the text into the editor.
    void typeCount(int row, const QString &text);
    void clickCurrency(int index);
    // Presses Add and hands the input box that opens to the answer, which closes it.
    void answerAdd(const std::function<void(InputBox &box)> &answer);
    // Adds the denomination through «Добавить...», typed into the box and confirmed with Enter,
    // and waits for the window to be active again.
    void addDenomination(const QString &text);

protected:
    std::unique_ptr<TemporaryCurrentDirectory> m_dir;
    // The program's state folder is the case's own, also for the programs it starts.
    ScratchHome m_home;
    std::unique_ptr<Application> m_application;
    std::unique_ptr<TGeneralForm> m_form;
};

#ifdef TALLIVO_QT_PRINT_DIALOG
// Sets Qt's print dialog to print into the file: its own file output, the last printer entry,
// with the file name typed in. The dialog is left open.
void choosePrintToFile(QPrintDialog *print, const QString &pdf);
#endif
