#include "denomination_files.h"
#include "files_test_support.h"
#include "value_list.h"

#include <QDir>
#include <QFile>

#include <string>

#include <sys/stat.h>
#include <unistd.h>

// A folder that other accounts may write, as /tmp is: a link that one of them planted there leads
// no read and no write of root's anywhere, whether it was there at the start or appeared while the
// window was open. Links of root's own, or of the folder's owner, are followed as ever. And a list
// that became another file meanwhile is merged, never written through a link that was not there.

namespace {
enum class Owner : char { Root, Other };
// Where the chain's second link stands, when it has one.
enum class Hop : char { None, SameFolder, StickySubfolder };

const std::string kBehind = "100\n50\n"; // the file behind the links, as another program wrote it

class SharedFolder : public FilesTest
{
protected:
    void SetUp() override
    {
        FilesTest::SetUp();
        ASSERT_TRUE(m_other.isValid());
        // Root's own file, in a folder only root may enter.
        ASSERT_TRUE(QDir().mkdir(QStringLiteral("private")));
        ASSERT_EQ(::chmod("private", 0700), 0);
        writeFile("private/config", kBehind);
    }

    uid_t uidOf(Owner owner) const { return owner == Owner::Root ? 0 : m_other.ids().user; }

    void shareFolder(const char *folder, Owner owner, bool sticky) const
    {
        ASSERT_EQ(::chown(folder, uidOf(owner), owner == Owner::Root ? 0 : m_other.ids().group), 0);
        ASSERT_EQ(::chmod(folder, sticky ? 01777 : 0777), 0);
    }

    // The link as its owner would have made it.
    void plantLink(const char *name, const char *target, Owner owner) const
    {
        ASSERT_EQ(::symlink(target, name), 0) << errorText("symlink");
        ASSERT_EQ(::lchown(name, uidOf(owner), owner == Owner::Root ? 0 : m_other.ids().group), 0);
    }

    bool isLink(const char *name) const
    {
        struct stat st;
        return ::lstat(name, &st) == 0 && S_ISLNK(st.st_mode);
    }

    TestAccount m_other;
};

struct PlantedCase
{
    const char *name;
    Owner folderOwner;
    bool sticky;
    Owner linkOwner; // of rus.dms
    Hop hop; // a second link, another account's, between rus.dms and the file
    bool followed;
};

const PlantedCase kPlantedCases[] = {
    {"OtherAccountsLinkInAStickyFolderIsRefused", Owner::Root, true, Owner::Other, Hop::None,
        false},
    {"LinkOfTheStickyFoldersOwnerIsFollowed", Owner::Other, true, Owner::Other, Hop::None, true},
    {"OwnLinkInAStickyFolderIsFollowed", Owner::Root, true, Owner::Root, Hop::None, true},
    {"OtherAccountsLinkInAFolderWithoutTheStickyBitIsFollowed", Owner::Root, false, Owner::Other,
        Hop::None, true},
    {"OwnLinkToAnotherAccountsLinkIsRefused", Owner::Root, true, Owner::Root, Hop::SameFolder,
        false},
    {"LinkIntoAStickySubfolderWhereAnotherAccountLinksOnIsRefused", Owner::Root, false,
        Owner::Other, Hop::StickySubfolder, false},
};

class PlantedBeforeTheStart : public SharedFolder, public testing::WithParamInterface<PlantedCase>
{ };

TEST_P(PlantedBeforeTheStart, LinkIsFollowedOnlyWhenItsOwnerMayLeadThere)
{
    const PlantedCase &c = GetParam();
    shareFolder(".", c.folderOwner, c.sticky);
    switch (c.hop) {
    case Hop::None:
        plantLink("rus.dms", "private/config", c.linkOwner);
        break;
    case Hop::SameFolder:
        plantLink("hop", "private/config", Owner::Other);
        plantLink("rus.dms", "hop", c.linkOwner);
        break;
    case Hop::StickySubfolder:
        ASSERT_TRUE(QDir().mkdir(QStringLiteral("pub")));
        shareFolder("pub", Owner::Root, true);
        plantLink("pub/hop", "../private/config", Owner::Other);
        plantLink("rus.dms", "pub/hop", c.linkOwner);
        break;
    }

    ValueList list;
    KnownDenominations known;
    const FileResult loaded = reported(LoadDenominationFile(0, list, &known));
    list.append(QStringLiteral("7"), QStringLiteral("0"));
    reported(AppendDenomination(0, QStringLiteral("7"), &known));
    reported(SaveDenominationFile(0, list, &known));

    if (c.followed) {
        EXPECT_EQ(loaded, FileResult::Done);
        EXPECT_EQ(joined(m_messages), "");
        EXPECT_EQ(readFile("private/config"), "100\r\n50\r\n7\r\n");
    } else {
        EXPECT_EQ(loaded, FileResult::Unreadable);
        EXPECT_EQ(rows(list), "7=0") << "the file behind the link was read";
        EXPECT_EQ(
            joined(m_messages), std::string(kCannotOpen) + "|" + kCannotOpen + "|" + kCannotOpen);
        EXPECT_EQ(readFile("private/config"), kBehind);
    }
    EXPECT_TRUE(isLink("rus.dms"));
    EXPECT_EQ(entryNames(QStringLiteral("private")), QStringLiteral("config"));
}

INSTANTIATE_TEST_SUITE_P(SharedFolder, PlantedBeforeTheStart, testing::ValuesIn(kPlantedCases),
    [](const auto &info) { return std::string(info.param.name); });

struct PlantedWhileOpenCase
{
    const char *name;
    Owner linkOwner;
    bool targetExists;
};

const PlantedWhileOpenCase kPlantedWhileOpenCases[] = {
    {"OtherAccountsLinkToAMissingFile", Owner::Other, false},
    {"OtherAccountsLinkToAFile", Owner::Other, true},
    {"OwnLinkToAMissingFile", Owner::Root, false},
    {"OwnLinkToAFile", Owner::Root, true},
};

class PlantedWhileOpen : public SharedFolder,
                         public testing::WithParamInterface<PlantedWhileOpenCase>
{ };

// The list was missing at the load: the close creates it itself, and follows no link at all.
TEST_P(PlantedWhileOpen, ListMissingAtTheLoadIsNeverWrittenThroughIt)
{
    const PlantedWhileOpenCase &c = GetParam();
    shareFolder(".", Owner::Root, true);
    if (!c.targetExists) {
        ASSERT_TRUE(QFile::remove(path("private/config")));
    }
    ValueList list;
    KnownDenominations known;
    ASSERT_EQ(reported(LoadDenominationFile(0, list, &known)), FileResult::Missing);
    plantLink("rus.dms", "private/config", c.linkOwner);
    list.append(QStringLiteral("7"), QStringLiteral("0"));
    reported(AppendDenomination(0, QStringLiteral("7"), &known));
    reported(SaveDenominationFile(0, list, &known));

    EXPECT_EQ(joined(m_messages), std::string(kCannotOpen) + "|" + kCannotOpen + "|" + kCannotOpen);
    EXPECT_TRUE(isLink("rus.dms"));
    if (c.targetExists) {
        EXPECT_EQ(readFile("private/config"), kBehind);
    } else {
        EXPECT_EQ(entryNames(QStringLiteral("private")), QString()) << "the link's file was made";
    }
}

INSTANTIATE_TEST_SUITE_P(SharedFolder, PlantedWhileOpen, testing::ValuesIn(kPlantedWhileOpenCases),
    [](const auto &info) { return std::string(info.param.name); });

// What becomes of the list, root's own links only, between the load and the save.
enum class Meanwhile {
    ListRenamedOver, // another program renames a new file over rus.dms
    ListReplacedByALink, // rus.dms becomes a link to the private file
    TargetRenamedOver, // rus.dms links to real.dms, over which a new file is renamed
    LinkLeadsElsewhere, // rus.dms linked to real.dms, now to the private file
};

struct ChangedCase
{
    const char *name;
    Meanwhile meanwhile;
    const char *written; // the file the save may write, and what it holds after
    std::string saved;
    std::string messages;
};

const ChangedCase kChangedCases[] = {
    {"ListRenamedOverIsMerged", Meanwhile::ListRenamedOver, "rus.dms", "100\r\n50\r\n7\r\n20\r\n",
        ""},
    {"ListReplacedByALinkIsNotWrittenThroughIt", Meanwhile::ListReplacedByALink, "private/config",
        kBehind, kCannotOpen},
    {"FileBehindTheLinkRenamedOverIsMerged", Meanwhile::TargetRenamedOver, "real.dms",
        "100\r\n50\r\n7\r\n20\r\n", ""},
    {"LinkLeadingElsewhereIsNotWrittenThrough", Meanwhile::LinkLeadsElsewhere, "private/config",
        kBehind, kCannotOpen},
};

class ChangedWhileOpen : public SharedFolder, public testing::WithParamInterface<ChangedCase>
{ };

TEST_P(ChangedWhileOpen, OnlyTheFileTheLoadReadOrOneRenamedOverItIsWritten)
{
    const ChangedCase &c = GetParam();
    const bool linked = c.meanwhile == Meanwhile::TargetRenamedOver
        || c.meanwhile == Meanwhile::LinkLeadsElsewhere;
    writeFile(linked ? "real.dms" : "rus.dms", "100\r\n50\r\n");
    if (linked)
        plantLink("rus.dms", "real.dms", Owner::Root);
    ValueList list;
    KnownDenominations known;
    ASSERT_EQ(reported(LoadDenominationFile(0, list, &known)), FileResult::Done);
    list.append(QStringLiteral("7"), QStringLiteral("0"));
    reported(AppendDenomination(0, QStringLiteral("7"), &known));
    writeFile("incoming", "100\r\n50\r\n7\r\n20\r\n");
    switch (c.meanwhile) {
    case Meanwhile::ListRenamedOver:
        ASSERT_EQ(::rename("incoming", "rus.dms"), 0);
        break;
    case Meanwhile::TargetRenamedOver:
        ASSERT_EQ(::rename("incoming", "real.dms"), 0);
        break;
    case Meanwhile::ListReplacedByALink:
    case Meanwhile::LinkLeadsElsewhere:
        ASSERT_EQ(::unlink("rus.dms"), 0);
        plantLink("rus.dms", "private/config", Owner::Root);
        break;
    }
    reported(SaveDenominationFile(0, list, &known));
    EXPECT_EQ(joined(m_messages), c.messages);
    EXPECT_EQ(readFile(c.written), c.saved);
    EXPECT_EQ(isLink("rus.dms"), c.meanwhile != Meanwhile::ListRenamedOver);
}

INSTANTIATE_TEST_SUITE_P(SharedFolder, ChangedWhileOpen, testing::ValuesIn(kChangedCases),
    [](const auto &info) { return std::string(info.param.name); });
} // namespace
