#pragma once

#include "test_support.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <string>
#include <vector>

#include "denomination_files.h"

class ValueList;

// The messages the operations show, spelled out here so that a changed text fails the cases.
inline constexpr char kCannotOpen[] = "Файл не удается открыть";
inline constexpr char kCannotCreate[] = "Файл не удается создать";
inline constexpr char kCannotWrite[] = "Файл не удается записать";
inline constexpr char kRepaired[] = "Файл восстановлен после прерванной записи";
inline constexpr char kListBusy[] = "Файл списка занят другим окном Таливо или другой программой";

// A test over real files: its own temporary directory as the current directory, restored after,
// and the messages of every outcome given to reported() recorded; a message box raised from below
// the window fails the case. HOME and XDG_STATE_HOME point into a scratch folder of its own, so
// that no copy of a save lands in the caller's home.
class FilesTest : public testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    QString path(const char *name) const;
    void writeFile(const char *name, const std::string &bytes) const;
    std::string readFile(const char *name) const;
#ifdef TALLIVO_POSIX_TESTS
    // Lets a process of another user into the directory, as the privilege tests need.
    void openDirectoryToOthers() const;
#endif

    // Where a save of this process keeps a copy that has no room beside the list.
    QString stateFolder() const;

    TemporaryCurrentDirectory m_dir;
    ScratchHome m_home;
    QStringList m_messages;
};

// Entries with the given keys, in order, each through the keyed write with the value "0".
void fillKeys(ValueList &list, const std::vector<std::string> &utf8Keys);
// Rows keyed prefix + number, added one by one, and the bytes a save of them writes.
std::string fillNumbered(ValueList &list, const char *prefix, int count);
// The messages that the window shows for the outcome, recorded where the running case reads them
// (FilesTest::m_messages); gives the outcome's result. Every load, addition and save of a case goes
// through it, so that the case sees what the user would be told, in order.
FileResult reported(const FileOutcome &outcome);
// The messages as one text for comparisons: "|" between them.
std::string joined(const QStringList &messages);
// Loads the file of the currency into a new list, expecting it to load, and gives its rows.
std::string loadedRows(int currencyIndex);
// The names in the directory but "." and "..", hidden ones too, sorted, joined by ",".
QString entryNames(const QString &directory = QStringLiteral("."));

// What can stand where a denomination file is looked for, made at a path by makeThing (false when
// it could not be made).
enum class Thing { Nothing, Directory, Fifo, LinkToDevZero, DanglingLink };
bool makeThing(Thing thing, const QString &path);

// The text as an editor saves it in Unicode: the byte-order mark of the encoding ("UTF-8",
// "UTF-16LE", "UTF-16BE"), then the text, given in Windows-1251 or in UTF-8 (from), converted by
// iconv (by Qt where there is no iconv). A failed conversion fails the case.
std::string markedText(
    const std::string &text, const std::string &encoding, const char *from = "CP1251");

// A file of 100 lines, "old 0" to "old 99", for a case to replace or to keep.
std::string oldContent();
// "old" or "new" when the bytes are one of the two contents, otherwise "a mix of N bytes".
std::string fileState(const std::string &bytes, const std::string &old, const std::string &fresh);

#ifdef TALLIVO_POSIX_TESTS
struct ChildResult
{
    bool ok = false; // the body returned; otherwise text says what went wrong
    std::string text; // what the body returned
};

// Runs the body in a forked child process and returns what it returned. A child that throws,
// crashes or outlives the deadline is a failure, with the reason in text.
ChildResult runInChild(const std::function<std::string()> &body, int deadlineSeconds = 30);

// In a child: a private mount namespace with a tmpfs of the given size on dir (throws when that
// cannot be made).
void mountPrivateTmpfs(const QString &dir, const char *size);
// In a child: a private mount namespace in which dir is read-only, for root too (throws when that
// cannot be made).
void mountReadOnly(const QString &dir);
// In a child: HOME and XDG_STATE_HOME as given; a null value unsets it.
void setStateHome(const char *home, const char *stateHome);

// An account of the case's own, made with useradd for the life of the object and removed with
// userdel after. Root only: the test fails when it cannot be made.
class TestAccount
{
public:
    TestAccount();
    ~TestAccount();
    TestAccount(const TestAccount &) = delete;
    TestAccount &operator=(const TestAccount &) = delete;

    bool isValid() const { return m_valid; }
    UserIds ids() const { return m_ids; }
    // Makes the account the owner of the path; fails the test when it cannot.
    void give(const QString &path) const;
    // In a child: from root, becomes the account for good (throws when that fails).
    void become() const;

private:
    std::string m_name;
    UserIds m_ids {};
    bool m_valid = false;
};

// Throws unless opening the path with these open(2) flags is refused with "permission denied" or
// "read-only file system": what a case of an unwritable or unreadable file rests on.
void requireRefused(const QString &path, int flags);
#endif
