// Whether a list holds a denomination, as the menu launcher asks before it copies a user's own
// list: each case is also loaded, and the answer must be what the load makes of the same bytes.

#include "denomination_files.h"
#include "files_test_support.h"
#include "list_content.h"
#include "value_list.h"

#include <QFile>

#include <string>

#ifdef TALLIVO_POSIX_TESTS
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace std::string_literals;

namespace {

const char *nameOf(ListContent content)
{
    switch (content) {
    case ListContent::Denomination:
        return "Denomination";
    case ListContent::NoDenomination:
        return "NoDenomination";
    case ListContent::Unreadable:
        return "Unreadable";
    }
    return "?";
}

// Whether a load of the currency's file gives an entry with a non-empty denomination.
bool loadGivesADenomination(int currencyIndex)
{
    ValueList list;
    EXPECT_EQ(reported(LoadDenominationFile(currencyIndex, list)), FileResult::Done);
    for (int entry = 0; entry < list.entryCount(); ++entry) {
        if (!list.at(entry).key.isEmpty())
            return true;
    }
    return false;
}

struct ContentCase
{
    const char *name;
    std::string bytes;
    bool holds;
};

void PrintTo(const ContentCase &c, std::ostream *out)
{
    *out << c.name;
}

const ContentCase kContentCases[] = {
    {"Empty", "", false},
    {"OnlyLineEnds", "\r\n\n\r\r\n", false},
    {"CtrlZFirst",
        "\x1A"
        "100\r\n",
        false},
    {"CtrlZAfterLineEnds",
        "\r\n\n\x1A"
        "5\r\n",
        false},
    {"TextAfterLineEnds", "\r\n\r\n100", true},
    // The load cuts a line at its first zero byte, so the text after it is no denomination.
    {"ZeroFirst",
        "\0"
        "100\r\n"s,
        false},
    {"ZeroAfterTheText", "5\0\r\n"s, true},
    {"ZeroLineThenAText", "\0\r\n50\r\n"s, true},
    // A line is its denomination up to the first "=": here an empty one.
    {"EqualsFirst", "=5\r\n", false},
    {"EqualsAfterTheText", "5=3\r\n", true},
    {"OnlyASpace", " \r\n", true},
    {"PlainWindows1251", "\xF0\xF3\xE1\r\n", true},
    // A piece of 79 bytes, then its line end as an empty line.
    {"LongestPieceThenItsLineEnd", std::string(79, '1') + "\r\n", true},
    // The first bytes of a mark that is not there are Windows-1251 text.
    {"TwoBytesOfTheUtf8Mark", "\xEF\xBB", true},
    {"Utf8MarkOnly", "\xEF\xBB\xBF", false},
    {"Utf8MarkAndLineEnds", "\xEF\xBB\xBF\r\n\n", false},
    {"Utf8MarkAndText", "\xEF\xBB\xBF\xD0\xA1\xD1\x82\xD0\xBE\n", true},
    // A second mark is a character of the text.
    {"Utf8MarkTwice", "\xEF\xBB\xBF\xEF\xBB\xBF", true},
    {"Utf8MarkThenCtrlZ",
        "\xEF\xBB\xBF\x1A"
        "5",
        false},
    {"Utf16LeMarkOnly", "\xFF\xFE", false},
    {"Utf16LeMarkAndLineEnds", "\xFF\xFE\r\0\n\0\n\0"s, false},
    {"Utf16LeMarkAndText",
        "\xFF\xFE"
        "5\0"
        "0\0\r\0\n\0"s,
        true},
    {"Utf16LeZeroCharacterFirst",
        "\xFF\xFE\0\0"
        "5\0"s,
        false},
    {"Utf16LeHalfACharacter",
        "\xFF\xFE"
        "5",
        false},
    {"Utf16BeMarkOnly", "\xFE\xFF", false},
    {"Utf16BeMarkAndLineEnds", "\xFE\xFF\0\r\0\n"s, false},
    {"Utf16BeMarkAndText",
        "\xFE\xFF\0"
        "5\0\n"s,
        true},
    {"Utf16BeCtrlZFirst",
        "\xFE\xFF\0\x1A\0"
        "5"s,
        false},
};

class ListContentOf : public FilesTest, public testing::WithParamInterface<ContentCase>
{ };

TEST_P(ListContentOf, IsWhatALoadMakesOfTheBytes)
{
    const ContentCase &c = GetParam();
    writeFile("rus.dms", c.bytes);
    const ListContent expected = c.holds ? ListContent::Denomination : ListContent::NoDenomination;
    EXPECT_STREQ(nameOf(listContent(path("rus.dms"))), nameOf(expected));
    // It writes nothing, and what it says the load does.
    EXPECT_EQ(readFile("rus.dms"), c.bytes);
    EXPECT_EQ(loadGivesADenomination(0), c.holds);
    EXPECT_EQ(joined(m_messages), "");
}

INSTANTIATE_TEST_SUITE_P(Bytes, ListContentOf, testing::ValuesIn(kContentCases),
    [](const auto &info) { return std::string(info.param.name); });

// What cannot be read as a list: no answer either way.
struct UnreadableCase
{
    const char *name;
    Thing thing;
};

void PrintTo(const UnreadableCase &c, std::ostream *out)
{
    *out << c.name;
}

const UnreadableCase kUnreadableCases[] = {
    {"Missing", Thing::Nothing},
    {"Directory", Thing::Directory},
#ifdef TALLIVO_POSIX_TESTS
    {"DanglingLink", Thing::DanglingLink},
    {"Fifo", Thing::Fifo},
    {"LinkToDevZero", Thing::LinkToDevZero},
#endif
};

class UnreadableList : public FilesTest, public testing::WithParamInterface<UnreadableCase>
{ };

TEST_P(UnreadableList, HasNoAnswer)
{
    ASSERT_TRUE(makeThing(GetParam().thing, path("rus.dms")));
    const auto content = [&] { return std::string(nameOf(listContent(path("rus.dms")))); };
#ifdef TALLIVO_POSIX_TESTS
    // In a child, so that a FIFO or a device read forever fails the case instead of hanging it.
    const ChildResult child = runInChild(content, 10);
    ASSERT_TRUE(child.ok) << child.text;
    EXPECT_EQ(child.text, "Unreadable");
#else
    EXPECT_EQ(content(), "Unreadable");
#endif
}

INSTANTIATE_TEST_SUITE_P(Things, UnreadableList, testing::ValuesIn(kUnreadableCases),
    [](const auto &info) { return std::string(info.param.name); });

#ifdef TALLIVO_POSIX_TESTS
class ListContentAccess : public FilesTest
{ };

// A list that holds denominations but that this user may not read. As root, the child becomes
// nobody, and the case fails when it cannot.
TEST_F(ListContentAccess, ListThatMayNotBeReadHasNoAnswer)
{
    openDirectoryToOthers();
    writeFile("rus.dms", "100\r\n");
    const QString file = path("rus.dms");
    ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0), 0);
    const ChildResult child = runInChild([&] {
        dropPrivileges();
        requireRefused(file, O_RDONLY);
        return std::string(nameOf(listContent(file)));
    });
    ::chmod(QFile::encodeName(file).constData(), 0644);
    ASSERT_TRUE(child.ok) << child.text;
    EXPECT_EQ(child.text, "Unreadable");
}
#endif

} // namespace
