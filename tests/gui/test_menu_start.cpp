// The menu entry's launcher, run as the menu runs it, on a scratch home folder: where it starts the
// program, what it writes there (byte for byte), what it leaves alone, and that the real window
// then shows the default list. The program itself is replaced by a script that records the
// directory it was started in; the window is then built here, in that directory.

#include "Ugeneral.h"
#include "main_window_fixture.h"
#include "speed_button.h"
#include "user_locale.h"
#include "value_list_editor.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace {

const QByteArray kDefaultRubles("5000\r\n2000\r\n1000\r\n500\r\n200\r\n100\r\n50\r\n10\r\n5\r\n"
                                "2\r\n1\r\n0,5\r\n0,1\r\n");
const QByteArray kDefaultUnits("100\r\n50\r\n20\r\n10\r\n5\r\n2\r\n1\r\n0,5\r\n0,25\r\n0,1\r\n"
                               "0,05\r\n0,01\r\n");

QByteArray withSeparator(QByteArray bytes, char separator)
{
    return bytes.replace(',', separator);
}

const QFile::Permissions kPublicDirectory = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
    | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;

// What one start of the launcher did.
struct Start
{
    bool ran = false;
    int exitCode = -1;
    QString startedIn; // the program's current directory, as it saw it; empty if never started
    std::string output;
};

class MenuStart : public MainWindowTest
{
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        if (HasFatalFailure())
            return;
        m_scratch = QFileInfo(m_dir->path(QString())).canonicalFilePath();
        // nobody runs some starts: it must reach everything here but what a case locks away.
        ASSERT_TRUE(QFile::setPermissions(m_scratch, kPublicDirectory));
        m_home = m_scratch + QStringLiteral("/home");
        ASSERT_TRUE(QDir().mkpath(m_home));
        stagePrefix();
    }

    // The installed layout in a scratch prefix: the launcher, its lists helper and the
    // default lists as the build installs them, and a program that only records where it runs.
    // Copies, not links: nobody may not reach the build tree.
    void stagePrefix()
    {
        const QString prefix = m_scratch + QStringLiteral("/prefix");
        const QString libexec = prefix + QStringLiteral("/" TALLIVO_LIBEXECDIR "/tallivo");
        const QString bin = prefix + QStringLiteral("/" TALLIVO_BINDIR);
        const QString data = prefix + QStringLiteral("/" TALLIVO_DATADIR "/tallivo");
        for (const QString &dir : {libexec, bin, data})
            ASSERT_TRUE(QDir().mkpath(dir));
        m_launcher = libexec + QStringLiteral("/tallivo-launch");
        ASSERT_TRUE(QFile::copy(QStringLiteral(TALLIVO_LAUNCHER), m_launcher));
        ASSERT_TRUE(QFile::copy(
            QStringLiteral(TALLIVO_LISTS_HELPER), libexec + QStringLiteral("/tallivo-lists")));
        for (const char *name : {"rus.dms", "ue.dms"})
            ASSERT_TRUE(QFile::copy(QStringLiteral(TALLIVO_DEFAULTS "/") + QLatin1String(name),
                data + QLatin1Char('/') + QLatin1String(name)));
        m_record = m_scratch + QStringLiteral("/records");
        ASSERT_TRUE(QDir().mkpath(m_record));
        ASSERT_EQ(::chmod(QFile::encodeName(m_record).constData(), 0777), 0);
        writeBytes(bin + QStringLiteral("/tallivo"),
            "#!/bin/sh\npwd -P >\"$TALLIVO_TEST_RECORD/started-in\"\n");
        for (const QString &file : {m_launcher, bin + QStringLiteral("/tallivo"),
                 libexec + QStringLiteral("/tallivo-lists")})
            ASSERT_TRUE(QFile::setPermissions(file, kPublicDirectory));
    }

    static void writeBytes(const QString &path, const QByteArray &bytes)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
        ASSERT_EQ(file.write(bytes), bytes.size());
    }

    static std::optional<QByteArray> bytesOf(const QString &path)
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return std::nullopt;
        return file.readAll();
    }

    // Runs the launcher with only the given environment besides PATH and HOME, as the menu
    // would; as nobody when asked and this test runs as root. A null value removes the variable.
    Start start(const std::vector<std::pair<QString, QString>> &environment, bool asNobody = false)
    {
        QFile::remove(m_record + QStringLiteral("/started-in"));
        QProcessEnvironment env;
        env.insert(QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin"));
        env.insert(QStringLiteral("HOME"), m_home);
        env.insert(QStringLiteral("TALLIVO_TEST_RECORD"), m_record);
        for (const auto &[name, value] : environment) {
            if (value.isNull())
                env.remove(name);
            else
                env.insert(name, value);
        }
        QProcess launcher;
        launcher.setProcessEnvironment(env);
        launcher.setWorkingDirectory(QStringLiteral("/"));
        launcher.setStandardInputFile(QProcess::nullDevice());
        launcher.setProcessChannelMode(QProcess::MergedChannels);
        // Exit code 99 from the child itself: root could not become nobody.
        if (asNobody)
            launcher.setChildProcessModifier(&MainWindowTest::becomeNobodyInChild);
        launcher.start(m_launcher, QStringList());
        Start result;
        result.ran
            = launcher.waitForFinished(20000) && launcher.exitStatus() == QProcess::NormalExit;
        result.exitCode = launcher.exitCode();
        result.output = launcher.readAll().toStdString();
        if (const auto where = bytesOf(m_record + QStringLiteral("/started-in")))
            result.startedIn = QString::fromLocal8Bit(where->trimmed());
        return result;
    }

    // Makes a directory that nobody may enter but not write (root owns it).
    void makeLocked(const QString &path)
    {
        ASSERT_TRUE(QDir().mkpath(path));
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0555), 0);
        m_locked.push_back(path);
    }

    void TearDown() override
    {
        for (const QString &path : m_locked)
            ::chmod(QFile::encodeName(path).constData(), 0755);
        MainWindowTest::TearDown();
    }

    // Hands the home folder to nobody, so that only what a case locks is out of its reach.
    void giveHomeToNobody() { giveToNobody(m_home); }

    // Every file in the tree below a directory, as "relative path" entries, sorted.
    static QStringList filesBelow(const QString &root)
    {
        QStringList out;
        QDir dir(root);
        for (const QFileInfo &info : dir.entryInfoList(
                 QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System)) {
            if (info.isDir() && !info.isSymLink()) {
                for (const QString &inner : filesBelow(info.filePath()))
                    out << info.fileName() + QLatin1Char('/') + inner;
                out << info.fileName() + QLatin1Char('/');
            } else {
                out << info.fileName();
            }
        }
        out.sort();
        return out;
    }

    QString m_scratch;
    QString m_home;
    QString m_launcher;
    QString m_record;
    std::vector<QString> m_locked;
};

// A first start in a fresh home folder, under a locale: the separator that the program itself
// reads there decides the defaults' separator.
struct LocaleCase
{
    const char *name;
    std::vector<std::pair<const char *, const char *>> environment;
    char separator;
};

void PrintTo(const LocaleCase &c, std::ostream *out)
{
    *out << c.name;
}

class FirstStartUnderLocale : public MenuStart, public testing::WithParamInterface<LocaleCase>
{ };

const LocaleCase kLocaleCases[] = {
    {"NoLocaleAtAll", {}, '.'},
    {"CUtf8", {{"LANG", "C.UTF-8"}}, '.'},
    // Whether or not the C library has this locale, the program reads the comma from it.
    {"Russian", {{"LANG", "ru_RU.UTF-8"}}, ','},
    {"NumbersInTheCLocale", {{"LANG", "ru_RU.UTF-8"}, {"LC_NUMERIC", "C"}}, '.'},
    {"NumbersInRussian", {{"LANG", "C.UTF-8"}, {"LC_NUMERIC", "ru_RU.UTF-8"}}, ','},
    {"AllCategoriesOverride", {{"LC_ALL", "ru_RU.UTF-8"}, {"LC_NUMERIC", "C"}}, ','},
    {"German", {{"LANG", "de_DE.UTF-8"}}, ','},
    {"English", {{"LANG", "en_US.UTF-8"}}, '.'},
};

TEST_P(FirstStartUnderLocale, WritesTheDefaultsThatTheWindowShowsAndTotals)
{
    std::vector<std::pair<QString, QString>> environment;
    for (const auto &[name, value] : GetParam().environment)
        environment.emplace_back(QString::fromLatin1(name), QString::fromLatin1(value));
    const Start first = start(environment);
    ASSERT_TRUE(first.ran && first.exitCode == 0) << first.output;
    const QString data = m_home + QStringLiteral("/.local/share/tallivo");
    ASSERT_EQ(first.startedIn, data) << first.output;
    const char separator = GetParam().separator;
    EXPECT_EQ(bytesOf(data + QStringLiteral("/rus.dms")), withSeparator(kDefaultRubles, separator));
    EXPECT_EQ(bytesOf(data + QStringLiteral("/ue.dms")), withSeparator(kDefaultUnits, separator));
    struct stat folder
    { };
    ASSERT_EQ(::stat(QFile::encodeName(data).constData(), &folder), 0);
    EXPECT_EQ(folder.st_mode & 07777, 0700u);
    // Nothing else, neither in the data folder nor beside the user's documents.
    EXPECT_EQ(filesBelow(m_home).join(QLatin1Char(' ')).toStdString(),
        ".local/ .local/share/ .local/share/tallivo/ .local/share/tallivo/rus.dms "
        ".local/share/tallivo/ue.dms");

    // The real window in that folder, with the separator the program reads there.
    ASSERT_TRUE(QDir::setCurrent(data));
    createWindow();
    setDecimalSeparator(QLatin1Char(separator));
    ModalAnswerer answers;
    showWindow();
    std::string expected
        = "5000=0|2000=0|1000=0|500=0|200=0|100=0|50=0|10=0|5=0|2=0|1=0|0,5=0|0,1=0";
    std::replace(expected.begin(), expected.end(), ',', separator);
    EXPECT_EQ(rows(), expected);
    // The defaults convert: 2 × 0,5 + 3 × 0,1 = 1,30.
    grid()->scrollToBottom();
    typeCount(12, QStringLiteral("2"));
    typeCount(13, QStringLiteral("3"));
    QTest::mouseClick(button("Calculate"), Qt::LeftButton);
    EXPECT_EQ(total()->text(), QStringLiteral("1") + QLatin1Char(separator) + QStringLiteral("30"));
    EXPECT_TRUE(answers.boxes().empty())
        << "a message box: " << answers.boxes().front().text.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Locales, FirstStartUnderLocale, testing::ValuesIn(kLocaleCases),
    [](const auto &info) { return std::string(info.param.name); });

// Where the data folder is, what a first start puts there, and that a second start changes
// nothing. Each case prepares the home folder and the data folder, then starts twice.
struct FolderCase
{
    const char *name;
    const char *xdgDataHome; // relative to the scratch folder; nullptr: unset
    bool xdgAsGiven; // XDG_DATA_HOME is the relative text itself
    const char *dataFolder; // where the files must end up, relative to the scratch folder
    QByteArray homeRubles; // in the home folder before the start; empty: none
    QByteArray homeUnits;
    QByteArray dataRubles; // already in the data folder; empty: none
    QByteArray expectedRubles;
    QByteArray expectedUnits;
};

void PrintTo(const FolderCase &c, std::ostream *out)
{
    *out << c.name;
}

class FirstAndSecondStart : public MenuStart, public testing::WithParamInterface<FolderCase>
{ };

const QByteArray kOwnRubles("10\n50\n100\n");
const QByteArray kOwnUnits("7\r\n\xf0\xf3\xe1\r\n");
const QByteArray kEarlierData("25\r\n");
// Saved by editors in Unicode, with the byte-order mark: "5000" CR LF in UTF-16LE, "Сто" in UTF-8.
const QByteArray kUnicodeRubles("\xFF\xFE"
                                "5\0"
                                "0\0"
                                "0\0"
                                "0\0"
                                "\r\0\n\0",
    14);
const QByteArray kUnicodeUnits("\xEF\xBB\xBF\xD0\xA1\xD1\x82\xD0\xBE\n");

const FolderCase kFolderCases[] = {
    {"DefaultFolder", nullptr, false, "home/.local/share/tallivo", {}, {}, {},
        withSeparator(kDefaultRubles, '.'), withSeparator(kDefaultUnits, '.')},
    {"XdgDataHome", "xdg", false, "xdg/tallivo", {}, {}, {}, withSeparator(kDefaultRubles, '.'),
        withSeparator(kDefaultUnits, '.')},
    {"RelativeXdgDataHomeIsIgnored", "xdg", true, "home/.local/share/tallivo", {}, {}, {},
        withSeparator(kDefaultRubles, '.'), withSeparator(kDefaultUnits, '.')},
    {"CopiesBothFilesFromHome", nullptr, false, "home/.local/share/tallivo", kOwnRubles, kOwnUnits,
        {}, kOwnRubles, kOwnUnits},
    {"CopiesOneAndWritesTheOtherDefault", "xdg", false, "xdg/tallivo", kOwnRubles, {}, {},
        kOwnRubles, withSeparator(kDefaultUnits, '.')},
    {"KeepsWhatTheDataFolderHas", nullptr, false, "home/.local/share/tallivo", kOwnRubles, {},
        kEarlierData, kEarlierData, withSeparator(kDefaultUnits, '.')},
    {"CopiesUnicodeListsAsTheyAre", nullptr, false, "home/.local/share/tallivo", kUnicodeRubles,
        kUnicodeUnits, {}, kUnicodeRubles, kUnicodeUnits},
};

TEST_P(FirstAndSecondStart, FillsOnlyWhatIsMissingAndNeverTouchesHome)
{
    const FolderCase &c = GetParam();
    std::vector<std::pair<QString, QString>> environment {
        {QStringLiteral("LANG"), QStringLiteral("C.UTF-8")}};
    if (c.xdgDataHome)
        environment.emplace_back(QStringLiteral("XDG_DATA_HOME"),
            c.xdgAsGiven ? QString::fromLatin1(c.xdgDataHome)
                         : m_scratch + QLatin1Char('/') + QLatin1String(c.xdgDataHome));
    if (!c.homeRubles.isEmpty())
        writeBytes(m_home + QStringLiteral("/rus.dms"), c.homeRubles);
    if (!c.homeUnits.isEmpty())
        writeBytes(m_home + QStringLiteral("/ue.dms"), c.homeUnits);
    const QString data = m_scratch + QLatin1Char('/') + QLatin1String(c.dataFolder);
    if (!c.dataRubles.isEmpty()) {
        ASSERT_TRUE(QDir().mkpath(data));
        writeBytes(data + QStringLiteral("/rus.dms"), c.dataRubles);
    }

    const Start first = start(environment);
    ASSERT_TRUE(first.ran && first.exitCode == 0) << first.output;
    EXPECT_EQ(first.startedIn, data);
    EXPECT_EQ(bytesOf(data + QStringLiteral("/rus.dms")), c.expectedRubles);
    EXPECT_EQ(bytesOf(data + QStringLiteral("/ue.dms")), c.expectedUnits);
    // Copies, never moves: the home folder's files are where and what they were.
    EXPECT_EQ(bytesOf(m_home + QStringLiteral("/rus.dms")),
        c.homeRubles.isEmpty() ? std::nullopt : std::optional(c.homeRubles));
    EXPECT_EQ(bytesOf(m_home + QStringLiteral("/ue.dms")),
        c.homeUnits.isEmpty() ? std::nullopt : std::optional(c.homeUnits));
    // No temporary file left behind.
    EXPECT_EQ(QDir(data).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        QStringList({QStringLiteral("rus.dms"), QStringLiteral("ue.dms")}));

    // The second start finds both files and changes neither, even when the home folder's files
    // and the locale have changed since.
    struct stat before[2] {};
    ASSERT_EQ(
        ::stat(QFile::encodeName(data + QStringLiteral("/rus.dms")).constData(), &before[0]), 0);
    ASSERT_EQ(
        ::stat(QFile::encodeName(data + QStringLiteral("/ue.dms")).constData(), &before[1]), 0);
    writeBytes(m_home + QStringLiteral("/rus.dms"), "1\r\n");
    environment.front().second = QStringLiteral("ru_RU.UTF-8");
    const Start second = start(environment);
    ASSERT_TRUE(second.ran && second.exitCode == 0) << second.output;
    EXPECT_EQ(second.startedIn, data);
    EXPECT_EQ(bytesOf(data + QStringLiteral("/rus.dms")), c.expectedRubles);
    EXPECT_EQ(bytesOf(data + QStringLiteral("/ue.dms")), c.expectedUnits);
    struct stat after[2] {};
    ASSERT_EQ(
        ::stat(QFile::encodeName(data + QStringLiteral("/rus.dms")).constData(), &after[0]), 0);
    ASSERT_EQ(
        ::stat(QFile::encodeName(data + QStringLiteral("/ue.dms")).constData(), &after[1]), 0);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(after[i].st_ino, before[i].st_ino) << "file " << i << " was replaced";
        EXPECT_EQ(after[i].st_mtim.tv_nsec, before[i].st_mtim.tv_nsec) << "file " << i;
        EXPECT_EQ(after[i].st_mtim.tv_sec, before[i].st_mtim.tv_sec) << "file " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Folders, FirstAndSecondStart, testing::ValuesIn(kFolderCases),
    [](const auto &info) { return std::string(info.param.name); });

// A data folder that cannot be made, or is there but cannot be written: nothing is written
// anywhere, and the program starts in the data folder when it can get in, else in the home
// folder. As root these starts run as nobody, and fail when root cannot become nobody.
TEST_F(MenuStart, WritesNothingWhereTheDataFolderCannotBeMadeOrWritten)
{
    giveHomeToNobody();
    if (HasFatalFailure())
        return;
    writeBytes(m_home + QStringLiteral("/rus.dms"), kOwnRubles);
    ASSERT_TRUE(QFile::setPermissions(m_home + QStringLiteral("/rus.dms"),
        QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther | QFile::ReadGroup));

    // The parent of the data folder is locked: no folder, so the home folder.
    const QString lockedParent = m_scratch + QStringLiteral("/locked-parent");
    makeLocked(lockedParent);
    Start made = start({{QStringLiteral("XDG_DATA_HOME"), lockedParent}}, true);
    ASSERT_NE(made.exitCode, 99) << "root could not become nobody";
    ASSERT_TRUE(made.ran && made.exitCode == 0) << made.output;
    EXPECT_EQ(made.startedIn, m_home);
    EXPECT_EQ(filesBelow(lockedParent), QStringList());

    // The data folder is there but locked: it starts there, and writes nothing.
    const QString lockedRoot = m_scratch + QStringLiteral("/locked-data");
    ASSERT_TRUE(QDir().mkpath(lockedRoot + QStringLiteral("/tallivo")));
    makeLocked(lockedRoot + QStringLiteral("/tallivo"));
    Start there = start({{QStringLiteral("XDG_DATA_HOME"), lockedRoot}}, true);
    ASSERT_TRUE(there.ran && there.exitCode == 0) << there.output;
    EXPECT_EQ(there.startedIn, lockedRoot + QStringLiteral("/tallivo"));
    EXPECT_EQ(filesBelow(lockedRoot + QStringLiteral("/tallivo")), QStringList());

    // The home folder holds what it held, and nothing new.
    EXPECT_EQ(filesBelow(m_home), QStringList({QStringLiteral("rus.dms")}));
    EXPECT_EQ(bytesOf(m_home + QStringLiteral("/rus.dms")), kOwnRubles);
}

// A list in the home folder that holds no denomination (left there by a start with none) or
// cannot be read is not the user's list: it stays where it is, and the default list is written.
TEST_F(MenuStart, HomeListWithoutADenominationIsLeftAndTheDefaultWritten)
{
    const std::pair<const char *, QByteArray> kEmpty[] = {
        {"Empty", QByteArray()},
        {"LineEndsOnly", QByteArray("\r\n\n\r\n")},
        {"EndsBeforeItsFirstLine",
            QByteArray("\x1a"
                       "100\r\n")},
        // The byte-order mark is no denomination, nor are the bytes of a line end in UTF-16.
        {"UnicodeMarkOnly", QByteArray("\xEF\xBB\xBF")},
        {"UnicodeLineEndsOnly", QByteArray("\xFF\xFE\r\0\n\0\n\0", 8)},
        {"UnicodeEndsBeforeItsFirstLine",
            QByteArray("\xFE\xFF\0\x1A\0"
                       "5",
                6)},

        // The program reads a line only up to a zero byte, and its denomination up to "=".
        {"ZeroBeforeItsText",
            QByteArray("\0"
                       "100\r\n",
                6)},
        {"EqualsFirst", QByteArray("=5\r\n")},
    };
    int n = 0;
    for (const auto &[name, bytes] : kEmpty) {
        SCOPED_TRACE(name);
        writeBytes(m_home + QStringLiteral("/rus.dms"), bytes);
        const QString xdg = m_scratch + QStringLiteral("/xdg") + QString::number(++n);
        const Start first = start({{QStringLiteral("XDG_DATA_HOME"), xdg}});
        ASSERT_TRUE(first.ran && first.exitCode == 0) << first.output;
        EXPECT_EQ(first.output, "");
        EXPECT_EQ(first.startedIn, xdg + QStringLiteral("/tallivo"));
        EXPECT_EQ(
            bytesOf(xdg + QStringLiteral("/tallivo/rus.dms")), withSeparator(kDefaultRubles, '.'));
        EXPECT_EQ(bytesOf(m_home + QStringLiteral("/rus.dms")), bytes);
    }

    // Unreadable: root reads everything, so nobody starts it.
    giveHomeToNobody();
    if (HasFatalFailure())
        return;
    writeBytes(m_home + QStringLiteral("/ue.dms"), kOwnUnits);
    ASSERT_EQ(::chmod(QFile::encodeName(m_home + QStringLiteral("/ue.dms")).constData(), 0), 0);
    const Start unreadable = start({}, true);
    ASSERT_NE(unreadable.exitCode, 99) << "root could not become nobody";
    ASSERT_TRUE(unreadable.ran && unreadable.exitCode == 0) << unreadable.output;
    const QString data = m_home + QStringLiteral("/.local/share/tallivo");
    EXPECT_EQ(unreadable.startedIn, data);
    EXPECT_EQ(unreadable.output,
        "tallivo-launch: файл " + m_home.toStdString()
            + "/ue.dms не удается прочитать; записан список по умолчанию\n");
    EXPECT_EQ(bytesOf(data + QStringLiteral("/ue.dms")), withSeparator(kDefaultUnits, '.'));
    ::chmod(QFile::encodeName(m_home + QStringLiteral("/ue.dms")).constData(), 0600);
    EXPECT_EQ(bytesOf(m_home + QStringLiteral("/ue.dms")), kOwnUnits);
}

// The launcher's helper on its own: what each use answers by its exit status, printing nothing.
TEST_F(MenuStart, ListsHelperAnswersByItsExitStatus)
{
    const QString helper = QFileInfo(m_launcher).path() + QStringLiteral("/tallivo-lists");
    const QString own = m_scratch + QStringLiteral("/own.dms");
    const QString empty = m_scratch + QStringLiteral("/empty.dms");
    writeBytes(own, kOwnRubles);
    writeBytes(empty, QByteArray("\r\n"));
    const std::pair<QStringList, int> kUses[] = {
        {{}, 2},
        {{QStringLiteral("default")}, 2},
        {{QStringLiteral("default"), QStringLiteral("RUS.DMS")}, 2},
        {{QStringLiteral("default"), QStringLiteral("rus.dms"), QStringLiteral("ue.dms")}, 2},
        {{QStringLiteral("lists"), QStringLiteral("rus.dms")}, 2},
        {{QStringLiteral("holds")}, 2},
        {{QStringLiteral("holds"), own}, 0},
        {{QStringLiteral("holds"), empty}, 1},
        {{QStringLiteral("holds"), m_scratch + QStringLiteral("/missing.dms")}, 2},
        {{QStringLiteral("holds"), m_scratch}, 2},
        {{QStringLiteral("holds"), m_scratch + QStringLiteral("/")}, 2},
        {{QStringLiteral("holds"), own, empty}, 2},
    };
    for (const auto &[arguments, status] : kUses) {
        SCOPED_TRACE(arguments.join(QLatin1Char(' ')).toStdString());
        QProcess process;
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(helper, arguments);
        ASSERT_TRUE(process.waitForFinished(20000));
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process.exitCode(), status);
        EXPECT_EQ(process.readAll().toStdString(), "");
    }

    // A home folder's name need not be UTF-8: here "дом" in Windows-1251, which a shell passes on
    // as bytes.
    QProcess shell;
    shell.setProcessChannelMode(QProcess::MergedChannels);
    shell.start(QStringLiteral("/bin/sh"),
        {QStringLiteral("-c"),
            QStringLiteral("home=$1/$(printf '\\344\\356\\354') && mkdir -- \"$home\" && "
                           "cp -- \"$1/own.dms\" \"$home/rus.dms\" && exec \"$2\" holds "
                           "\"$home/rus.dms\""),
            QStringLiteral("sh"), m_scratch, helper});
    ASSERT_TRUE(shell.waitForFinished(20000));
    EXPECT_EQ(shell.exitCode(), 0) << shell.readAll().toStdString();
}

// Without a home folder there is nowhere to start: the root, where a menu starts programs, is not
// the user's folder.
TEST_F(MenuStart, WithoutAnAbsoluteHomeNothingStarts)
{
    for (const QString &home : {QString(), QStringLiteral(""), QStringLiteral("home")}) {
        SCOPED_TRACE(home.isNull() ? std::string("unset") : '"' + home.toStdString() + '"');
        const Start result = start({{QStringLiteral("HOME"), home},
            {QStringLiteral("XDG_DATA_HOME"), m_scratch + QStringLiteral("/xdg")}});
        ASSERT_TRUE(result.ran) << result.output;
        EXPECT_NE(result.exitCode, 0);
        EXPECT_EQ(result.startedIn, QString());
        EXPECT_EQ(result.output,
            "tallivo-launch: переменная HOME не задана или не абсолютный путь; программа не "
            "запущена\n");
        EXPECT_FALSE(QFileInfo::exists(m_scratch + QStringLiteral("/xdg")));
    }
}

} // namespace
