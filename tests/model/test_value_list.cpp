#include "test_support.h"
#include "value_list.h"
#include "value_list_model.h"

#include <gtest/gtest.h>

#include <QItemSelectionModel>
#include <QSignalSpy>
#include <QStringList>

#include <string>
#include <vector>

namespace {

// The model under Qt's own checks for as long as it lives.
class CheckedModel
{
public:
    CheckedModel() = default;
    // Not copyable, as the members below hold the address of this object's own model.
    CheckedModel(const CheckedModel &) = delete;
    CheckedModel &operator=(const CheckedModel &) = delete;

    const ValueList &list() const { return model.list(); }
    // The current row as a view keeps it: in a selection model, which Qt moves with the rows.
    // Where the grid moves it when rows come and go is the grid's (test_grid_rows.cpp). Rows are
    // counted as the grid counts them: the model's row 0 is row 1.
    int currentRow() const
    {
        const QModelIndex current = m_current.currentIndex();
        return current.isValid() ? current.row() + 1 : 1;
    }
    void setCurrentRow(int row)
    {
        m_current.setCurrentIndex(model.index(row - 1, 1), QItemSelectionModel::ClearAndSelect);
    }
    void deleteRow(int row) { model.removeEntry(row - 1); }
    bool setValue(int row, const QString &text)
    {
        return model.setData(model.index(row - 1, 1), text);
    }

    // Declared before the two members that point to it: they are then built after it and destroyed
    // before it.
    ValueListModel model;

private:
    ModelTesterChecks m_checks {&model};
    QItemSelectionModel m_current {&model};
};

// The same lines through the model, as one reset.
void fill(CheckedModel &checked, const std::vector<const char *> &lines)
{
    // The inner call goes to the overload that takes a ValueList, so this is no recursion.
    checked.model.resetRows([&](ValueList &list) { fill(list, lines); });
}

TEST(ValueList, EmptyListShowsOneBlankRow)
{
    ValueList list;
    EXPECT_EQ(list.entryCount(), 0);
    CheckedModel checked;
    // The blank row, which is no entry: one row of empty cells under the title row.
    EXPECT_EQ(checked.model.rowCount(), 1);
    EXPECT_EQ(checked.list().entryCount(), 0);
    EXPECT_EQ(checked.model.index(0, 0).data().toString(), QString());
    EXPECT_EQ(checked.model.index(0, 1).data().toString(), QString());
    EXPECT_EQ(checked.currentRow(), 1);
    // No entry holds the empty key, not even the blank row: the keyed write adds one.
    list.setValueOf(QString(), QStringLiteral("5"));
    EXPECT_EQ(list.entryCount(), 1);
    EXPECT_EQ(rows(list), "=5");
}

TEST(ValueList, KeyedWriteMergesKeysIgnoringCaseAndKeepsTheFirstPlace)
{
    ValueList list;
    for (const char *key : {"100", "Ab", "50", "aB", "AB", "ДЕНЬГИ", "деньги", "", ""})
        list.setValueOf(QString::fromUtf8(key), QStringLiteral("0"));
    EXPECT_EQ(rows(list), "100=0|Ab=0|50=0|ДЕНЬГИ=0|=0");
    list.setValueOf(QStringLiteral("ab"), QStringLiteral("7"));
    EXPECT_EQ(list.at(1).value, QStringLiteral("7"));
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
    EXPECT_EQ(list.at(0).key, QStringLiteral("100"));
    // The plain key finds the first of them.
    list.setValueOf(QStringLiteral("100"), QStringLiteral("9"));
    EXPECT_EQ(rows(list), "100=9|100=5=0");
}

TEST(ValueList, LookupFollowsDeletionsOfDuplicates)
{
    CheckedModel checked;
    const ValueList &list = checked.list();
    fill(checked, {"a=1", "b=2", "A=3"});
    checked.model.resetRows(
        [](ValueList &rows) { rows.setValueOf(QStringLiteral("a"), QStringLiteral("x")); });
    // "a" and "A" are one key to the lookup, and the write goes to the earlier row.
    EXPECT_EQ(rows(list), "a=x|b=2|A=3");
    checked.setCurrentRow(1);
    checked.deleteRow(1);
    checked.model.resetRows([](ValueList &rows) {
        rows.setValueOf(QStringLiteral("a"), QStringLiteral("y"));
        rows.setValueOf(QStringLiteral("b"), QStringLiteral("z"));
    });
    // With row 1 gone, the key "a" must lead to the former duplicate, which keeps its spelling
    // "A", and "b" must be found one row higher than before.
    EXPECT_EQ(rows(list), "b=z|A=y");
}

TEST(ValueList, WritingIntoTheBlankRowMakesAnEntryWithAnEmptyKey)
{
    CheckedModel checked;
    const ValueList &list = checked.list();
    QSignalSpy changes(&checked.model, &QAbstractItemModel::dataChanged);
    // An empty text leaves the blank row as it is.
    EXPECT_TRUE(checked.setValue(1, QString()));
    EXPECT_EQ(list.entryCount(), 0);
    EXPECT_EQ(changes.count(), 0);
    EXPECT_TRUE(checked.setValue(1, QStringLiteral("5")));
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(list.entryCount(), 1);
    EXPECT_EQ(rows(list), "=5");
    // The entry it made holds the empty key.
    checked.model.resetRows(
        [](ValueList &rows) { rows.setValueOf(QString(), QStringLiteral("6")); });
    EXPECT_EQ(rows(list), "=6");
}

TEST(ValueList, ClearAndBatchedUpdatesReportOneReset)
{
    CheckedModel checked;
    const ValueList &list = checked.list();
    QSignalSpy resets(&checked.model, &QAbstractItemModel::modelReset);
    QSignalSpy changes(&checked.model, &QAbstractItemModel::dataChanged);
    checked.model.resetRows([](ValueList &rows) {
        for (int i = 0; i < 1000; ++i)
            rows.setValueOf(QString::number(i % 300), QStringLiteral("0"));
    });
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(changes.count(), 0);
    EXPECT_EQ(list.entryCount(), 300);
    EXPECT_EQ(checked.model.rowCount(), 300);
    checked.setCurrentRow(200);
    checked.model.resetRows([](ValueList &rows) { rows.clear(); });
    EXPECT_EQ(list.entryCount(), 0);
    EXPECT_EQ(checked.model.rowCount(), 1);
    EXPECT_EQ(checked.currentRow(), 1);
    // The cleared entries are gone from the lookup too.
    checked.model.resetRows(
        [](ValueList &rows) { rows.setValueOf(QStringLiteral("5"), QStringLiteral("1")); });
    EXPECT_EQ(rows(list), "5=1");
}

} // namespace
