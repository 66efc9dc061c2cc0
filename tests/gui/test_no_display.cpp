/*
 * Runs the program as a child process with a hand-picked environment and checks how it ends when
 * no display is named. A table varies the display and locale variables; each case goes through the
 * same start helper, then the exit status, the exit code and both output streams are checked. The
 * last test uses that helper with a platform named and expects a window instead.
 */
#include "Ugeneral.h"
#include "application.h"
#include "main_window_fixture.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>

#include <string>
#include <utility>
#include <vector>

namespace {

using Variables = std::vector<std::pair<const char *, const char *>>;

class NoDisplay : public MainWindowTest
{
protected:
    // Starts the program in the test's directory with these variables and nothing else but PATH
    // and HOME: no display, no platform, no session bus of the caller's.
    void start(QProcess &program, const Variables &variables) const
    {
        QProcessEnvironment environment;
        environment.insert(QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin"));
        environment.insert(QStringLiteral("HOME"), m_dir->path());
        for (const auto &[name, value] : variables)
            environment.insert(QString::fromUtf8(name), QString::fromUtf8(value));
        program.setProcessEnvironment(environment);
        program.setWorkingDirectory(m_dir->path());
        program.setStandardInputFile(QProcess::nullDevice());
        program.start(QStringLiteral(TALLIVO_PROGRAM), QStringList());
    }
};

struct MissingCase
{
    const char *name;
    Variables variables;
    // True when the message must leave out the English words; the Russian ones are expected in
    // either case.
    bool russianOnly;
};

// The locale cases pin the order LC_ALL, LC_MESSAGES, LANG, where the first one set decides. With
// LC_ALL=de_DE.UTF-8 and LC_MESSAGES=ru_RU.UTF-8 the German locale wins, so the English words must
// be there too.
const MissingCase kMissingCases[] = {
    {"NoVariables", {}, false},
    {"CLocale", {{"LANG", "C.UTF-8"}}, false},
    {"EmptyVariablesAreUnset",
        {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"QT_QPA_PLATFORM", ""}, {"LANG", "C.UTF-8"}},
        false},
    {"RussianLang", {{"LANG", "ru_RU.UTF-8"}}, true},
    {"LcAllBeforeLang", {{"LC_ALL", "ru_RU.UTF-8"}, {"LANG", "en_GB.UTF-8"}}, true},
    {"LcMessagesBeforeLang", {{"LC_MESSAGES", "C"}, {"LANG", "ru_RU.UTF-8"}}, false},
    {"LcAllBeforeLcMessages", {{"LC_ALL", "de_DE.UTF-8"}, {"LC_MESSAGES", "ru_RU.UTF-8"}}, false},
};

TEST_F(NoDisplay, SaysWhatIsMissingOnOneLineAndEndsWithExitCodeOne)
{
    for (const MissingCase &test : kMissingCases) {
        SCOPED_TRACE(test.name);
        QProcess program;
        start(program, test.variables);
        // Waits up to 20 seconds. The assertion leaves the whole test, so a case that hangs also
        // stops the cases after it.
        ASSERT_TRUE(program.waitForFinished(20000));
        // Ended by itself, not by an abort.
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), 1);
        EXPECT_TRUE(program.readAllStandardOutput().isEmpty());
        const QString error = QString::fromUtf8(program.readAllStandardError());
        // One newline in all, and that at the very end, together mean exactly one complete line.
        EXPECT_EQ(error.count(QLatin1Char('\n')), 1) << error.toStdString();
        EXPECT_TRUE(error.endsWith(QLatin1Char('\n'))) << error.toStdString();
        for (const char *word : {"DISPLAY", "WAYLAND_DISPLAY", "нет дисплея"})
            EXPECT_TRUE(error.contains(QString::fromUtf8(word)))
                << word << ": " << error.toStdString();
        // Compares both ways: the English words must be missing for a Russian locale and present
        // for the others.
        EXPECT_EQ(error.contains(QStringLiteral("no display")), !test.russianOnly)
            << error.toStdString();
    }
}

// With a display or a platform named, the program starts as before: offscreen here.
TEST_F(NoDisplay, PlatformGivenByNameStartsTheWindow)
{
    QProcess program;
    ASSERT_NO_FATAL_FAILURE(terminateOnceShown(program, [&](QProcess &p) {
        start(p, {{"QT_QPA_PLATFORM", "offscreen"}, {"LANG", "C.UTF-8"}});
    }));
    EXPECT_FALSE(program.readAllStandardError().contains("WAYLAND_DISPLAY"));
}

} // namespace
