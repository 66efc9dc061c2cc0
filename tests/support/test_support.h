#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QtGlobal>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#ifdef TALLIVO_POSIX_TESTS
#include <sys/types.h>
#endif

class QAbstractItemModel;
class QAbstractItemModelTester;
class ValueList;

// The list as "key=value" per row, rows joined by "|"; a list without entries reads "=".
std::string rows(const ValueList &list);

// "k=v" per entry; a text that holds several "=" goes through the keyed write as a file line does.
void fill(ValueList &list, const std::vector<const char *> &lines);

// A denomination and its count, as a case table gives a row.
struct DenominationRow
{
    const char *denomination;
    const char *count;
};
// Rows are added as the list's own entry paths add them, so a denomination holding "=" is split.
void fill(ValueList &list, const std::vector<DenominationRow> &rows);

// HOME and XDG_STATE_HOME, where the program keeps its state folder, point into a scratch folder
// of the case's own for as long as this lives (programs that a case starts inherit them), so that
// no case reads or writes the caller's.
class ScratchHome
{
public:
    ScratchHome();
    ~ScratchHome();
    ScratchHome(const ScratchHome &) = delete;
    ScratchHome &operator=(const ScratchHome &) = delete;

    bool isValid() const { return m_home.isValid(); }
    QString path() const { return m_home.path(); }

private:
    struct SavedVariable
    {
        const char *name;
        bool set;
        QByteArray value;
    };
    QTemporaryDir m_home;
    std::vector<SavedVariable> m_saved;
};

// Qt's own checks on a model for as long as this lives: a wrong begin/end pair, a change left
// unannounced or an index out of range fails the test that made it. Must end before the model.
class ModelTesterChecks
{
public:
    explicit ModelTesterChecks(QAbstractItemModel *model);
    ~ModelTesterChecks();
    ModelTesterChecks(const ModelTesterChecks &) = delete;
    ModelTesterChecks &operator=(const ModelTesterChecks &) = delete;

private:
    static inline QStringList *sink = nullptr;
    QStringList m_problems;
    QtMessageHandler m_previous = nullptr;
    std::unique_ptr<QAbstractItemModelTester> m_tester;
};

// The test's own temporary directory as the current directory, restored afterwards.
class TemporaryCurrentDirectory
{
public:
    TemporaryCurrentDirectory();
    ~TemporaryCurrentDirectory();
    TemporaryCurrentDirectory(const TemporaryCurrentDirectory &) = delete;
    TemporaryCurrentDirectory &operator=(const TemporaryCurrentDirectory &) = delete;

    bool isValid() const { return m_valid; }
    QString path() const { return m_dir.path(); }
    QString path(const QString &name) const { return m_dir.filePath(name); }
    void write(const QString &name, const QByteArray &bytes) const;
    QByteArray read(const QString &name) const;
    // Goes back to the directory that was current before, now rather than at the end; false when
    // it cannot.
    bool restore();

private:
    QTemporaryDir m_dir;
    QString m_saved;
    bool m_valid = false;
    bool m_restored = false;
};

#ifdef TALLIVO_POSIX_TESTS
// Thrown inside a child process when it cannot set up what the case needs; the test fails.
struct ChildSetupError : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

// What failed, with the text of errno.
std::string errorText(const char *what);

// The user nobody's user and group (throws ChildSetupError when there is no such user).
struct UserIds
{
    uid_t user;
    gid_t group;
};
UserIds nobodyIds();

// In a child: from root, becomes the user nobody for good (throws when that fails). A process
// that is not root has no privileges to drop and stays as it is.
void dropPrivileges();
// The same without exceptions or allocations, for a child that QProcess starts, which shares the
// parent's memory until it runs the program: nullptr, or the step that failed, errno telling why
// where the step sets it.
const char *becomeNobody();

// Makes nobody the owner of the path, so that a child that runs as nobody may change it; fails the
// test when it cannot. A test that does not run as root stays the owner.
void giveToNobody(const QString &path);
#endif
