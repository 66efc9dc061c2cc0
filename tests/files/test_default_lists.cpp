// The default lists that the launchers write, against the files that a Linux install ships, and
// the one rule for their decimal separator.

#include "default_lists.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

namespace {

// Binary mode keeps the line ends, so the comparison is byte for byte. A file that cannot be
// opened gives an empty string, which the search for a comma in the test then catches.
std::string shippedList(std::string_view name)
{
    std::ifstream file(std::string(TALLIVO_DEFAULTS "/") + std::string(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

struct ListCase
{
    const char *name;
    char separator;
};

// gtest finds this by argument type and uses it to describe a failing parameter.
void PrintTo(const ListCase &c, std::ostream *out)
{
    *out << c.name << " with '" << c.separator << "'";
}

class DefaultList : public testing::TestWithParam<ListCase>
{ };

TEST_P(DefaultList, IsTheShippedFileWithItsSeparator)
{
    const std::string shipped = shippedList(GetParam().name);
    // Without a comma in the file, both separators would give the same expected text and the case
    // would not test the replacement.
    ASSERT_NE(shipped.find(','), std::string::npos) << "the shipped list holds a decimal comma";
    std::string expected = shipped;
    // Each comma is replaced, wherever it stands: "0,5" becomes "0.5" for a point and stays as it
    // is for a comma.
    for (char &c : expected) {
        if (c == ',')
            c = GetParam().separator;
    }
    EXPECT_EQ(defaultList(GetParam().name, GetParam().separator), expected);
}

INSTANTIATE_TEST_SUITE_P(BothListsBothSeparators, DefaultList,
    testing::Values(ListCase {"rus.dms", ','}, ListCase {"rus.dms", '.'}, ListCase {"ue.dms", ','},
        ListCase {"ue.dms", '.'}));

TEST(DefaultListNames, AreTheTwoListsAndNothingElseHasOne)
{
    // This one is fatal because the next lines index the array.
    ASSERT_EQ(std::size(kDefaultListNames), 2U);
    EXPECT_EQ(kDefaultListNames[0], "rus.dms");
    EXPECT_EQ(kDefaultListNames[1], "ue.dms");
    // The lookup is exact: a different case, a missing or added ending, or a leading folder finds
    // nothing.
    for (const char *name : {"", "RUS.DMS", "rus", "rus.dms.new", "defaults/ue.dms"})
        EXPECT_TRUE(defaultList(name, ',').empty()) << name;
}

struct SeparatorCase
{
    const char *name;
    char32_t programSeparator;
    char listSeparator;
};

void PrintTo(const SeparatorCase &c, std::ostream *out)
{
    *out << c.name;
}

class ListSeparator : public testing::TestWithParam<SeparatorCase>
{ };

// Of the symbols tried, only the point is kept; the others, the comma included, give a comma.
TEST_P(ListSeparator, FollowsTheProgramsSeparatorWhereAListCanHoldIt)
{
    EXPECT_EQ(defaultListSeparator(GetParam().programSeparator), GetParam().listSeparator);
}

// The symbols have word names because gtest accepts only letters, digits and underscores in a test
// name.
INSTANTIATE_TEST_SUITE_P(Symbols, ListSeparator,
    testing::Values(SeparatorCase {"Point", U'.', '.'}, SeparatorCase {"Comma", U',', ','},
        SeparatorCase {"ArabicDecimal", U'\u066b', ','}, SeparatorCase {"Apostrophe", U'\'', ','},
        SeparatorCase {"FullwidthPoint", U'\uff0e', ','}, SeparatorCase {"Space", U' ', ','}),
    [](const testing::TestParamInfo<SeparatorCase> &info) { return std::string(info.param.name); });

} // namespace
