#include "test_support.h"
#include "value_list.h"
#include "value_list_editor.h"

#include <gtest/gtest.h>

#include <QString>

#include <string>
#include <vector>

// Where the grid puts its current row when rows come and go: an insert, a delete, and the empty
// entry that goes when it is left.

namespace {

// The grid, its model under Qt's own checks for as long as it lives.
class CheckedModel
{
public:
    CheckedModel() = default;
    CheckedModel(const CheckedModel &) = delete;
    CheckedModel &operator=(const CheckedModel &) = delete;

    const ValueList &list() const { return grid.strings(); }
    int currentRow() const { return grid.currentRow(); }
    // A request to make the row current, as a click makes it.
    void setCurrentRow(int row) { grid.setCurrentIndex(grid.model()->index(row - 1, 1)); }
    void deleteRow(int row) { grid.deleteRow(row); }
    bool setValue(int row, const QString &text)
    {
        return grid.model()->setData(grid.model()->index(row - 1, 1), text);
    }

    ValueListEditor grid;

private:
    ModelTesterChecks m_checks {grid.model()};
};

void fill(CheckedModel &checked, const std::vector<const char *> &lines)
{
    checked.grid.resetRows([&](ValueList &list) { fill(list, lines); });
}

struct InsertCase
{
    const char *name;
    std::vector<const char *> before;
    int current;
    const char *key;
    const char *after;
    int insertedRow;
};

const InsertCase kInsertCases[] = {
    {"IntoEmptyListFillsRowOne", {}, 1, "5", "5=0", 1},
    {"AfterTheLastRow", {"a=1", "b=2"}, 1, "c", "a=1|b=2|c=0", 3},
    {"FillsACurrentEntryWithEmptyKeyAndValue", {"a=1", "="}, 2, "c", "a=1|c=0", 2},
    {"EmptyKeyWithCountIsNotFilled", {"=3"}, 1, "c", "=3|c=0", 2},
    {"DuplicateIsAddedAgain", {"100=0"}, 1, "100", "100=0|100=0", 2},
    {"EqualsSplitsTheText", {"a=1"}, 1, "100=5", "a=1|100=5=0", 2},
    {"SpacesAreKept", {}, 1, " 50 ", " 50 =0", 1},
};

class Insert : public testing::TestWithParam<InsertCase>
{ };

TEST_P(Insert, AppendsOrFillsAndKeepsTheCurrentRow)
{
    const InsertCase &c = GetParam();
    CheckedModel checked;
    fill(checked, c.before);
    checked.setCurrentRow(c.current);
    EXPECT_EQ(checked.grid.insertRow(QString::fromUtf8(c.key), QStringLiteral("0")), c.insertedRow);
    EXPECT_EQ(rows(checked.list()), c.after);
    EXPECT_EQ(checked.currentRow(), c.current);
}

INSTANTIATE_TEST_SUITE_P(ValueList, Insert, testing::ValuesIn(kInsertCases),
    [](const auto &info) { return std::string(info.param.name); });

struct DeleteCase
{
    const char *name;
    std::vector<const char *> before;
    int current;
    const char *after;
    int currentAfter;
};

const DeleteCase kDeleteCases[] = {
    {"MiddleRowKeepsThePosition", {"a=1", "b=2", "c=3"}, 2, "a=1|c=3", 2},
    {"FirstRow", {"a=1", "b=2", "c=3"}, 1, "b=2|c=3", 1},
    {"LastOfSeveralMovesUp", {"a=1", "b=2", "c=3"}, 3, "a=1|b=2", 2},
    {"OnlyEntryLeavesTheBlankRow", {"a=1"}, 1, "=", 1},
    {"BlankRowIsNeverDeleted", {}, 1, "=", 1},
};

class Delete : public testing::TestWithParam<DeleteCase>
{ };

TEST_P(Delete, RemovesTheCurrentRow)
{
    const DeleteCase &c = GetParam();
    CheckedModel checked;
    const ValueList &list = checked.list();
    fill(checked, c.before);
    checked.setCurrentRow(c.current);
    checked.deleteRow(checked.currentRow());
    EXPECT_EQ(rows(list), c.after);
    EXPECT_EQ(checked.currentRow(), c.currentAfter);
    EXPECT_GE(checked.grid.rowCount(), 2);
}

INSTANTIATE_TEST_SUITE_P(ValueList, Delete, testing::ValuesIn(kDeleteCases),
    [](const auto &info) { return std::string(info.param.name); });

TEST(ValueList, LeavingAnEntryWithEmptyKeyAndValueRemovesIt)
{
    CheckedModel checked;
    const ValueList &list = checked.list();
    fill(checked, {"a=1", "=", "b=2"});
    checked.setCurrentRow(2);
    checked.setCurrentRow(3);
    EXPECT_EQ(rows(list), "a=1|b=2");
    EXPECT_EQ(checked.currentRow(), 2); // still on "b", which moved up

    // A row with an empty key but a count is an entry and stays.
    CheckedModel kept;
    fill(kept, {"=4", "b=2"});
    kept.setCurrentRow(2);
    EXPECT_EQ(rows(kept.list()), "=4|b=2");

    // The blank row is not an entry; emptying a typed count and leaving brings it back.
    CheckedModel blank;
    blank.setValue(1, QStringLiteral("7"));
    blank.setValue(1, QString());
    blank.setCurrentRow(1);
    EXPECT_EQ(blank.list().entryCount(), 1);
}

} // namespace
