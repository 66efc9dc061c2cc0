/*
 * Shared helpers of the tests. rows and the two fill functions turn a ValueList into text and
 * build one from case tables. Three classes change process-wide state in their constructor
 * (environment, Qt message handler, current directory) and put it back in their destructor. The
 * POSIX part turns a child from root into nobody: becomeNobody reports by its return value,
 * dropPrivileges by an exception.
 */
#include "test_support.h"

#include "value_list.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QDir>
#include <QFile>
#include <QLatin1Char>
#include <QStringList>

#ifdef TALLIVO_POSIX_TESTS
#include <cerrno>
#include <cstring>

#include <grp.h>
#include <pwd.h>
#include <unistd.h>
#endif

// An entry with an empty key and an empty value also reads "=", so only entryCount tells it from
// an empty list.
std::string rows(const ValueList &list)
{
    // An empty list as the grid shows it: its blank row.
    if (list.entryCount() == 0)
        return "=";
    QStringList out;
    for (int entry = 0; entry < list.entryCount(); ++entry)
        out << list.at(entry).key + QLatin1Char('=') + list.at(entry).value;
    return out.join(QLatin1Char('|')).toStdString();
}

ScratchHome::ScratchHome()
{
    const QByteArray home = QFile::encodeName(m_home.path());
    // The set flag keeps an unset variable apart from an empty one, so the destructor can unset it
    // again.
    for (const char *name : {"HOME", "XDG_STATE_HOME"})
        m_saved.push_back({name, qEnvironmentVariableIsSet(name), qgetenv(name)});
    qputenv("HOME", home);
    qputenv("XDG_STATE_HOME", home + "/state");
}

ScratchHome::~ScratchHome()
{
    for (const SavedVariable &saved : m_saved) {
        if (saved.set)
            qputenv(saved.name, saved.value);
        else
            qunsetenv(saved.name);
    }
}

void fill(ValueList &list, const std::vector<const char *> &lines)
{
    for (const char *line : lines) {
        const QString text = QString::fromUtf8(line);
        // Only the first "=" splits: "100=5=0" gives the key "100" and the value "5=0". A line
        // without one becomes a key with an empty value.
        const qsizetype equals = text.indexOf(QLatin1Char('='));
        if (equals < 0)
            list.append(text, QString());
        else
            list.append(text.left(equals), text.mid(equals + 1));
    }
}

void fill(ValueList &list, const std::vector<DenominationRow> &rows)
{
    for (const DenominationRow &row : rows)
        list.append(QString::fromUtf8(row.denomination), QString::fromUtf8(row.count));
}

ModelTesterChecks::ModelTesterChecks(QAbstractItemModel *model)
{
    // The tester checks the model already in its constructor, so sink and handler must be in place
    // first. Qt takes a plain function pointer, which allows no captures; hence the static sink,
    // which serves one object at a time.
    sink = &m_problems;
    m_previous = qInstallMessageHandler(
        [](QtMsgType type, const QMessageLogContext &context, const QString &message) {
            if (type != QtDebugMsg && qstrcmp(context.category, "qt.modeltest") == 0)
                sink->append(message);
        });
    m_tester = std::make_unique<QAbstractItemModelTester>(
        model, QAbstractItemModelTester::FailureReportingMode::Warning);
}

ModelTesterChecks::~ModelTesterChecks()
{
    // The tester ends first, then the handler that writes through sink, and only then is sink
    // cleared.
    m_tester.reset();
    qInstallMessageHandler(m_previous);
    sink = nullptr;
    EXPECT_TRUE(m_problems.isEmpty()) << m_problems.join(QLatin1Char('\n')).toStdString();
}

TemporaryCurrentDirectory::TemporaryCurrentDirectory()
    : m_saved(QDir::currentPath())
{
    m_valid = m_dir.isValid() && QDir::setCurrent(m_dir.path());
}

TemporaryCurrentDirectory::~TemporaryCurrentDirectory()
{
    restore();
}

bool TemporaryCurrentDirectory::restore()
{
    if (m_restored)
        return true;
    // Set before the attempt, so the destructor does nothing after an explicit restore.
    m_restored = true;
    return QDir::setCurrent(m_saved);
}

void TemporaryCurrentDirectory::write(const QString &name, const QByteArray &bytes) const
{
    QFile file(path(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

QByteArray TemporaryCurrentDirectory::read(const QString &name) const
{
    QFile file(path(name));
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

#ifdef TALLIVO_POSIX_TESTS
std::string errorText(const char *what)
{
    return std::string(what) + ": " + std::strerror(errno);
}

namespace {
constexpr char kNoNobody[] = "there is no user nobody to run as";
constexpr char kNotDropped[] = "privileges were not dropped";

const passwd *findNobody()
{
    return ::getpwnam("nobody");
}
} // namespace

UserIds nobodyIds()
{
    const passwd *nobody = findNobody();
    if (!nobody)
        throw ChildSetupError(kNoNobody);
    return {nobody->pw_uid, nobody->pw_gid};
}

const char *becomeNobody()
{
    if (::geteuid() != 0)
        return nullptr;
    const passwd *nobody = findNobody();
    if (!nobody)
        return kNoNobody;
    const uid_t uid = nobody->pw_uid;
    const gid_t gid = nobody->pw_gid;
    // Groups go before the user, since after setuid the process may no longer change them.
    if (::setgroups(0, nullptr) != 0)
        return "setgroups";
    if (::setgid(gid) != 0)
        return "setgid";
    if (::setuid(uid) != 0)
        return "setuid";
    // From root, setuid replaces the saved user too, so a way back to 0 must be refused.
    if (::getuid() != uid || ::geteuid() != uid || ::setuid(0) == 0)
        return kNotDropped;
    return nullptr;
}

void dropPrivileges()
{
    const char *failed = becomeNobody();
    if (!failed)
        return;
    // Compared by address, as becomeNobody returns these very arrays; errno does not describe
    // them, so its text is left out.
    if (failed == kNoNobody || failed == kNotDropped)
        throw ChildSetupError(failed);
    throw ChildSetupError(errorText(failed));
}

void giveToNobody(const QString &path)
{
    if (::geteuid() != 0)
        return;
    const passwd *nobody = findNobody();
    ASSERT_NE(nobody, nullptr) << kNoNobody;
    ASSERT_EQ(::chown(QFile::encodeName(path).constData(), nobody->pw_uid, nobody->pw_gid), 0);
}
#endif
