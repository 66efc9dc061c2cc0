/*
 * Tests KeyIndex, which finds entries of a ValueList by their case-folded key. The same table of
 * writes runs twice: once through setValueOf, beside a plain list that must end up equal, and once
 * in the separate steps of hashing, prefetching and writing. A last test makes the index grow.
 */
#include "key_index.h"
#include "list_format.h"
#include "test_support.h"
#include "value_list.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

// Keyed writes through the load's index, over a list that may hold entries before it is made.
struct KeyIndexCase
{
    const char *name;
    std::vector<const char *> before; // lines "key=value" in the list when the index is made
    std::vector<std::pair<const char *, const char *>> writes; // key, value
    const char *after;
};

// In the case with "100=5", the text written with "0" makes the line "100=5=0", whose key is
// "100". The second such write therefore adds another line, and the write to "100" turns the first
// of them into "100=9".
const KeyIndexCase kKeyIndexCases[] = {
    {"MergesKeysIgnoringCaseAndKeepsTheFirstPlace", {},
        {{"100", "0"}, {"Ab", "0"}, {"50", "0"}, {"aB", "1"}, {"ДЕНЬГИ", "0"}, {"деНьги", "9"},
            {"", "0"}, {"", "2"}},
        "100=0|Ab=1|50=0|ДЕНЬГИ=9|=2"},
    {"FindsTheFirstOfTheEntriesItWasMadeOver", {"a=1", "b=2", "A=3"}, {{"a", "x"}, {"B", "y"}},
        "a=x|b=y|A=3"},
    {"SplitsAtTheFirstEqualsAndNeverMergesSuchAText", {},
        {{"100=5", "0"}, {"100=5", "0"}, {"100", "9"}}, "100=9|100=5=0"},
    {"FindsTheKeyOfASplitEntryItWasMadeOver", {"k=v=1"}, {{"K", "7"}}, "k=7"},
    {"AddsWhatItDoesNotHold", {"a=1"}, {{"b", "2"}, {"c", "3"}, {"B", "4"}}, "a=1|b=4|c=3"},
};

class KeyIndexWrites : public testing::TestWithParam<KeyIndexCase>
{ };

TEST_P(KeyIndexWrites, AsTheListsOwnKeyedWriteDoes)
{
    ValueList indexed;
    fill(indexed, GetParam().before);
    ValueList plain;
    fill(plain, GetParam().before);
    KeyIndex index(indexed);
    for (const auto &[key, value] : GetParam().writes) {
        index.setValueOf(QString::fromUtf8(key), QString::fromUtf8(value));
        plain.setValueOf(QString::fromUtf8(key), QString::fromUtf8(value));
    }
    // Both lists are held against the expected text, so a fault common to the two does not pass as
    // agreement.
    EXPECT_EQ(rows(indexed), GetParam().after);
    EXPECT_EQ(rows(plain), GetParam().after);
}

// The loader's way: a batch of keys hashed and fetched first, then the writes of the folded keys.
TEST_P(KeyIndexWrites, TakenApartAsTheLoaderDoes)
{
    ValueList list;
    fill(list, GetParam().before);
    KeyIndex index(list);
    std::vector<std::pair<QString, quint32>> batch;
    for (const auto &write : GetParam().writes) {
        const QString folded = caseFoldKey(QString::fromUtf8(write.first));
        // The hash depends on the folded key alone, so it stays good while earlier writes of the
        // batch add entries.
        const quint32 hash = KeyIndex::hash(folded);
        index.prefetchSlot(hash);
        batch.emplace_back(folded, hash);
    }
    for (const auto &[folded, hash] : batch)
        index.prefetchKeyText(hash);
    for (size_t i = 0; i < batch.size(); ++i) {
        // The original spelling is needed for a new entry, which keeps it: "ДЕНЬГИ" stays in
        // capitals although its folded key is in small letters.
        const QString key = QString::fromUtf8(GetParam().writes[i].first);
        const QString value = QString::fromUtf8(GetParam().writes[i].second);
        // A text with "=" is not itself the key of the line it makes, so its folded form and hash
        // must not be used to look it up.
        if (key.contains(QLatin1Char('=')))
            index.setValueOf(key, value);
        else if (!index.setValueOfFolded(batch[i].first, batch[i].second, value))
            index.appendNew(key, value, batch[i].second);
    }
    EXPECT_EQ(rows(list), GetParam().after);
}

INSTANTIATE_TEST_SUITE_P(KeyIndex, KeyIndexWrites, testing::ValuesIn(kKeyIndexCases),
    [](const auto &info) { return std::string(info.param.name); });

TEST(KeyIndex, GrowsPastItsFirstTableAndStillFindsEveryKey)
{
    ValueList list;
    KeyIndex index(list);
    constexpr int kKeys = 1000;
    for (int i = 0; i < kKeys; ++i)
        index.setValueOf(QStringLiteral("k%1").arg(i), QStringLiteral("0"));
    // The capital K folds to the same keys, so this pass must overwrite and add nothing.
    for (int i = 0; i < kKeys; ++i)
        index.setValueOf(QStringLiteral("K%1").arg(i), QString::number(i));
    ASSERT_EQ(list.entryCount(), kKeys);
    // Each value equals its entry's place, which shows that every write reached its own entry and
    // that growth kept the order.
    for (int entry = 0; entry < kKeys; ++entry)
        EXPECT_EQ(list.at(entry).value, QString::number(entry)) << entry;
}

} // namespace
