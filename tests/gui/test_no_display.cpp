#include "Ugeneral.h"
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

    // Waits for the program to end by itself, not by an abort, with exit code 1 and nothing but
    // one line on standard error, which it returns.
    static QString oneLineOfError(QProcess &program)
    {
        EXPECT_TRUE(program.waitForFinished(20000));
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), 1);
        EXPECT_TRUE(program.readAllStandardOutput().isEmpty());
        const QString error = QString::fromUtf8(program.readAllStandardError());
        EXPECT_EQ(error.count(QLatin1Char('\n')), 1) << error.toStdString();
        EXPECT_TRUE(error.endsWith(QLatin1Char('\n'))) << error.toStdString();
        return error;
    }
};

struct MissingCase
{
    const char *name;
    Variables variables;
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
        const QString error = oneLineOfError(program);
        for (const char *word : {"DISPLAY", "WAYLAND_DISPLAY", "нет дисплея"})
            EXPECT_TRUE(error.contains(QString::fromUtf8(word)))
                << word << ": " << error.toStdString();
        EXPECT_EQ(error.contains(QStringLiteral("no display")), !test.russianOnly)
            << error.toStdString();
    }
}

// A display that is named but does not answer: no X server on :87, no socket where the Wayland
// name points, a file that is no socket. "@" in a value stands for the test's directory.
struct UnreachableCase
{
    const char *name;
    Variables variables;
    // What the line names, in this order; no other variable is named.
    std::vector<const char *> named;
    bool russianOnly;
};

const UnreachableCase kUnreachableCases[] = {
    {"NoXServer", {{"DISPLAY", ":87"}}, {" DISPLAY=:87 (X11)"}, false},
    {"NoXServerOnAHost", {{"DISPLAY", "127.0.0.1:87"}}, {" DISPLAY=127.0.0.1:87 (X11)"}, false},
    {"NoWaylandSocketInTheRuntimeFolder",
        {{"WAYLAND_DISPLAY", "wayland-87"}, {"XDG_RUNTIME_DIR", "@"}},
        {"WAYLAND_DISPLAY=wayland-87 (Wayland)"}, false},
    {"WaylandNameWithoutRuntimeFolder", {{"WAYLAND_DISPLAY", "wayland-87"}},
        {"WAYLAND_DISPLAY=wayland-87 (Wayland)"}, false},
    {"WaylandPathToAMissingSocket", {{"WAYLAND_DISPLAY", "@/gone/wayland-0"}},
        {"WAYLAND_DISPLAY=@/gone/wayland-0 (Wayland)"}, false},
    {"WaylandPathToAPlainFile", {{"WAYLAND_DISPLAY", "@/rus.dms"}},
        {"WAYLAND_DISPLAY=@/rus.dms (Wayland)"}, false},
    {"NeitherAnswers",
        {{"DISPLAY", ":87"}, {"WAYLAND_DISPLAY", "wayland-87"}, {"XDG_RUNTIME_DIR", "@"}},
        {" DISPLAY=:87 (X11)", "WAYLAND_DISPLAY=wayland-87 (Wayland)"}, false},
    {"NeitherAnswersInRussian",
        {{"DISPLAY", ":87"}, {"WAYLAND_DISPLAY", "wayland-87"}, {"LANG", "ru_RU.UTF-8"}},
        {" DISPLAY=:87 (X11)", "WAYLAND_DISPLAY=wayland-87 (Wayland)"}, true},
    {"ControlCharactersOfTheValueKeepOneLine", {{"DISPLAY", ":87\nx\r"}}, {" DISPLAY=:87?x? (X11)"},
        false},
};

QString inDirectory(const char *text, const QString &directory)
{
    return QString::fromUtf8(text).replace(QLatin1Char('@'), directory);
}

TEST_F(NoDisplay, DisplayThatDoesNotAnswerIsNamedOnOneLineAndEndsWithExitCodeOne)
{
    ASSERT_TRUE(m_dir->path().indexOf(QLatin1Char('@')) < 0);
    for (const UnreachableCase &test : kUnreachableCases) {
        SCOPED_TRACE(test.name);
        std::vector<QByteArray> values;
        Variables variables;
        values.reserve(test.variables.size());
        for (const auto &[name, value] : test.variables) {
            values.push_back(inDirectory(value, m_dir->path()).toUtf8());
            variables.emplace_back(name, values.back().constData());
        }
        QProcess program;
        start(program, variables);
        const QString error = oneLineOfError(program);
        EXPECT_TRUE(error.startsWith(QStringLiteral("tallivo: "))) << error.toStdString();
        EXPECT_TRUE(error.contains(QStringLiteral("нет дисплея"))) << error.toStdString();
        EXPECT_EQ(error.contains(QStringLiteral("no display")), !test.russianOnly)
            << error.toStdString();
        // Neither Qt's abort message nor its plugins' warnings.
        EXPECT_FALSE(error.contains(QStringLiteral("plugin"))) << error.toStdString();
        // The English part names them as the Russian part does: each once or, with the English,
        // twice, in the order of the table.
        const int times = test.russianOnly ? 1 : 2;
        qsizetype from = 0;
        for (const char *item : test.named) {
            const QString text = inDirectory(item, m_dir->path());
            EXPECT_EQ(error.count(text), times)
                << text.toStdString() << ": " << error.toStdString();
            const qsizetype at = error.indexOf(text, from);
            EXPECT_GE(at, from) << text.toStdString() << " out of order: " << error.toStdString();
            from = qMax(from, at);
        }
        const qsizetype variablesNamed = error.count(QStringLiteral(" DISPLAY="))
            + error.count(QStringLiteral("WAYLAND_DISPLAY="));
        EXPECT_EQ(variablesNamed, qsizetype(test.named.size()) * times) << error.toStdString();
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

// Of two displays named, the one that answers takes the window, without Qt's attempt at the
// other: run on a virtual X display of its own (see CMakeLists.txt).
TEST_F(NoDisplay, OnlyTheXServerAnswersAndTheWindowGoesThere)
{
    const QByteArray display = qgetenv("DISPLAY");
    ASSERT_FALSE(display.isEmpty()) << "this case runs on an X display of its own";
    const QByteArray authority = qgetenv("XAUTHORITY");
    const QByteArray runtime = m_dir->path().toUtf8();
    QProcess program;
    ASSERT_NO_FATAL_FAILURE(terminateOnceShown(program, [&](QProcess &p) {
        start(p,
            {{"DISPLAY", display.constData()}, {"XAUTHORITY", authority.constData()},
                {"WAYLAND_DISPLAY", "wayland-87"}, {"XDG_RUNTIME_DIR", runtime.constData()},
                {"DBUS_SESSION_BUS_ADDRESS", "disabled:"}, {"LANG", "C.UTF-8"}});
    }));
    const QByteArray error = program.readAllStandardError();
    // libwayland's complaint, and the display check's line.
    EXPECT_FALSE(error.contains("wl_display")) << error.toStdString();
    EXPECT_FALSE(error.contains("no display")) << error.toStdString();
}

// An X server that answers but refuses the program (no authority for it): Qt's failure to open
// its platform ends in one line of the program's and exit code 1, not in Qt's abort.
TEST_F(NoDisplay, XServerThatRefusesTheProgramGetsALineAndExitCodeOne)
{
    const QByteArray display = qgetenv("DISPLAY");
    ASSERT_FALSE(display.isEmpty()) << "this case runs on an X display of its own";
    writeFile("no-authority", QByteArray());
    const QByteArray authority = m_dir->path(QStringLiteral("no-authority")).toUtf8();
    for (const char *lang : {"C.UTF-8", "ru_RU.UTF-8"}) {
        SCOPED_TRACE(lang);
        QProcess program;
        start(program,
            {{"DISPLAY", display.constData()}, {"XAUTHORITY", authority.constData()},
                {"LANG", lang}});
        ASSERT_TRUE(program.waitForFinished(20000));
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), 1);
        const QString error = QString::fromUtf8(program.readAllStandardError());
        // Qt's own warnings may come before it; its abort message does not.
        const QString last = error.section(QLatin1Char('\n'), -2, -2);
        EXPECT_TRUE(last.startsWith(QStringLiteral("tallivo: "))) << error.toStdString();
        EXPECT_TRUE(last.contains(QStringLiteral("нет дисплея"))) << error.toStdString();
        EXPECT_TRUE(last.contains(QStringLiteral("DISPLAY=") + QString::fromUtf8(display)))
            << error.toStdString();
        EXPECT_EQ(last.contains(QStringLiteral("no display")), std::string(lang) == "C.UTF-8")
            << error.toStdString();
        EXPECT_FALSE(error.contains(QStringLiteral("Reinstalling"))) << error.toStdString();
    }
}

} // namespace
