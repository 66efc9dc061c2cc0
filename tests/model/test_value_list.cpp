#include "value_list.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <string>
#include <vector>

namespace {

// Keeps its own count of the rows a view would show and checks it against the list after every
// notification, so a wrong begin/end pair or a missed change shows up.
class MirrorObserver : public ValueList::Observer
{
public:
    explicit MirrorObserver(ValueList &list)
        : m_list(list)
        , m_rows(list.rowCount() - 1)
    {
        list.setObserver(this);
    }
    ~MirrorObserver() override { m_list.setObserver(nullptr); }

    void rowsAboutToBeInserted(int first, int last) override
    {
        EXPECT_FALSE(m_pending);
        EXPECT_GE(first, 1);
        EXPECT_LE(first, m_rows + 1);
        m_pending = true;
        m_delta = last - first + 1;
    }
    void rowsInserted() override { finish(); }
    void rowsAboutToBeRemoved(int first, int last) override
    {
        EXPECT_FALSE(m_pending);
        EXPECT_GE(first, 1);
        EXPECT_LE(last, m_rows);
        m_pending = true;
        m_delta = -(last - first + 1);
    }
    void rowsRemoved() override { finish(); }
    void rowsChanged(int first, int last) override
    {
        EXPECT_FALSE(m_pending);
        EXPECT_GE(first, 1);
        EXPECT_LE(last, m_rows);
        ++changes;
    }
    void aboutToReset() override { m_resetting = true; }
    void reset() override
    {
        EXPECT_TRUE(m_resetting);
        m_resetting = false;
        m_rows = m_list.rowCount() - 1;
        ++resets;
    }
    void currentRowChanged(int row) override
    {
        EXPECT_GE(row, 1);
        EXPECT_LT(row, m_list.rowCount());
    }

    void check() const
    {
        EXPECT_FALSE(m_pending);
        EXPECT_EQ(m_rows, m_list.rowCount() - 1);
    }

    int changes = 0;
    int resets = 0;

private:
    void finish()
    {
        EXPECT_TRUE(m_pending);
        m_pending = false;
        m_rows += m_delta;
        EXPECT_EQ(m_rows, m_list.rowCount() - 1);
    }

    ValueList &m_list;
    int m_rows;
    int m_delta = 0;
    bool m_pending = false;
    bool m_resetting = false;
};

// "k=v" per entry; a text that holds several "=" goes through the keyed write as a file line does.
void fill(ValueList &list, const std::vector<const char *> &lines)
{
    for (const char *line : lines) {
        const QString text = QString::fromUtf8(line);
        const qsizetype equals = text.indexOf(QLatin1Char('='));
        if (equals < 0)
            list.insertRow(text, QString());
        else
            list.insertRow(text.left(equals), text.mid(equals + 1));
    }
}

std::string rows(const ValueList &list)
{
    QStringList out;
    for (int row = 1; row < list.rowCount(); ++row)
        out << list.key(row) + QLatin1Char('=') + list.value(row);
    return out.join(QLatin1Char('|')).toStdString();
}

TEST(ValueList, EmptyListShowsOneBlankRow)
{
    ValueList list;
    EXPECT_EQ(list.rowCount(), 2);
    EXPECT_EQ(list.entryCount(), 0);
    EXPECT_FALSE(list.isEntry(1));
    EXPECT_EQ(list.cell(0, 1), QString());
    EXPECT_EQ(list.cell(1, 1), QString());
    EXPECT_EQ(list.currentRow(), 1);
    // No entry holds the empty key, not even the blank row: the keyed write adds one.
    list.setValueOf(QString(), QStringLiteral("5"));
    EXPECT_EQ(list.entryCount(), 1);
    EXPECT_EQ(rows(list), "=5");
}

TEST(ValueList, KeyedWriteMergesKeysIgnoringCaseAndKeepsTheFirstPlace)
{
    ValueList list;
    MirrorObserver mirror(list);
    for (const char *key : {"100", "Ab", "50", "aB", "AB", "ДЕНЬГИ", "деньги", "", ""})
        list.setValueOf(QString::fromUtf8(key), QStringLiteral("0"));
    mirror.check();
    EXPECT_EQ(rows(list), "100=0|Ab=0|50=0|ДЕНЬГИ=0|=0");
    list.setValueOf(QStringLiteral("ab"), QStringLiteral("7"));
    EXPECT_EQ(list.value(2), QStringLiteral("7"));
    // Each write finds its entry whatever the case; a value is no key, and a missing key is added.
    list.setValueOf(QStringLiteral("AB"), QStringLiteral("8"));
    list.setValueOf(QStringLiteral("деНьги"), QStringLiteral("9"));
    list.setValueOf(QStringLiteral("7"), QStringLiteral("1"));
    list.setValueOf(QStringLiteral("missing"), QStringLiteral("2"));
    EXPECT_EQ(rows(list), "100=0|Ab=8|50=0|ДЕНЬГИ=9|=0|7=1|missing=2");
}

TEST(ValueList, TextWithEqualsIsSplitAtTheFirstOneAndNeverMerged)
{
    ValueList list;
    list.setValueOf(QStringLiteral("100=5"), QStringLiteral("0"));
    list.setValueOf(QStringLiteral("100=5"), QStringLiteral("0"));
    EXPECT_EQ(rows(list), "100=5=0|100=5=0");
    EXPECT_EQ(list.key(1), QStringLiteral("100"));
    // The plain key finds the first of them.
    list.setValueOf(QStringLiteral("100"), QStringLiteral("9"));
    EXPECT_EQ(rows(list), "100=9|100=5=0");
}

TEST(ValueList, LookupFollowsDeletionsOfDuplicates)
{
    ValueList list;
    fill(list, {"a=1", "b=2", "A=3"});
    list.setValueOf(QStringLiteral("a"), QStringLiteral("x"));
    EXPECT_EQ(rows(list), "a=x|b=2|A=3");
    list.setCurrentRow(1);
    list.deleteRow(1);
    list.setValueOf(QStringLiteral("a"), QStringLiteral("y"));
    list.setValueOf(QStringLiteral("b"), QStringLiteral("z"));
    EXPECT_EQ(rows(list), "b=z|A=y");
}

TEST(ValueList, WritingIntoTheBlankRowMakesAnEntryWithAnEmptyKey)
{
    ValueList list;
    MirrorObserver mirror(list);
    list.setValue(1, QStringLiteral("5"));
    mirror.check();
    EXPECT_EQ(list.entryCount(), 1);
    EXPECT_EQ(rows(list), "=5");
    // The entry it made holds the empty key.
    list.setValueOf(QString(), QStringLiteral("6"));
    EXPECT_EQ(rows(list), "=6");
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
    ValueList list;
    fill(list, c.before);
    list.setCurrentRow(c.current);
    MirrorObserver mirror(list);
    EXPECT_EQ(list.insertRow(QString::fromUtf8(c.key), QStringLiteral("0")), c.insertedRow);
    mirror.check();
    EXPECT_EQ(rows(list), c.after);
    EXPECT_EQ(list.currentRow(), c.current);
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
    ValueList list;
    fill(list, c.before);
    list.setCurrentRow(c.current);
    MirrorObserver mirror(list);
    list.deleteRow(list.currentRow());
    mirror.check();
    EXPECT_EQ(rows(list), c.after);
    EXPECT_EQ(list.currentRow(), c.currentAfter);
    EXPECT_GE(list.rowCount(), 2);
}

INSTANTIATE_TEST_SUITE_P(ValueList, Delete, testing::ValuesIn(kDeleteCases),
    [](const auto &info) { return std::string(info.param.name); });

TEST(ValueList, DeleteRequestedDuringADeleteDoesNothing)
{
    struct Reentrant : MirrorObserver
    {
        using MirrorObserver::MirrorObserver;
        void rowsAboutToBeRemoved(int first, int last) override
        {
            MirrorObserver::rowsAboutToBeRemoved(first, last);
            list->deleteRow(1);
        }
        ValueList *list = nullptr;
    };
    ValueList list;
    fill(list, {"a=1", "b=2", "c=3"});
    list.setCurrentRow(2);
    Reentrant observer(list);
    observer.list = &list;
    list.deleteRow(2);
    EXPECT_EQ(rows(list), "a=1|c=3");
}

TEST(ValueList, LeavingAnEntryWithEmptyKeyAndValueRemovesIt)
{
    ValueList list;
    fill(list, {"a=1", "=", "b=2"});
    list.setCurrentRow(2);
    MirrorObserver mirror(list);
    list.setCurrentRow(3);
    mirror.check();
    EXPECT_EQ(rows(list), "a=1|b=2");
    EXPECT_EQ(list.currentRow(), 2); // still on "b", which moved up

    // A row with an empty key but a count is an entry and stays.
    ValueList kept;
    fill(kept, {"=4", "b=2"});
    kept.setCurrentRow(2);
    EXPECT_EQ(rows(kept), "=4|b=2");

    // The blank row is not an entry; emptying a typed count and leaving brings it back.
    ValueList blank;
    blank.setValue(1, QStringLiteral("7"));
    blank.setValue(1, QString());
    blank.setCurrentRow(1);
    EXPECT_EQ(blank.entryCount(), 1);
}

TEST(ValueList, ClearAndBatchedUpdatesReportOneReset)
{
    ValueList list;
    MirrorObserver mirror(list);
    list.beginUpdate();
    for (int i = 0; i < 1000; ++i)
        list.setValueOf(QString::number(i % 300), QStringLiteral("0"));
    list.endUpdate();
    EXPECT_EQ(mirror.resets, 1);
    EXPECT_EQ(mirror.changes, 0);
    EXPECT_EQ(list.entryCount(), 300);
    mirror.check();
    list.setCurrentRow(200);
    list.clear();
    mirror.check();
    EXPECT_EQ(list.rowCount(), 2);
    EXPECT_EQ(list.currentRow(), 1);
    // The cleared entries are gone from the lookup too.
    list.setValueOf(QStringLiteral("5"), QStringLiteral("1"));
    EXPECT_EQ(rows(list), "5=1");
}

} // namespace
