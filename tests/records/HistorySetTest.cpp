// Win/loss records: the cap, the percentage, totals, order of names and the saved form.
#include "records/HistorySet.h"

#include <gtest/gtest.h>

#include "support/Boundary.h"

namespace {

using records::HistorySet;

TEST(HistorySetTest, CountsAreCappedAt99999) {
    HistorySet::History h;
    const std::pair<int32_t, int32_t> writes[] = {{100000, 99999}, {99999, 99999}, {5, 5}, {0, 0}};
    for (const auto& [written, stored] : writes) {
        h.SetWin(written);
        h.SetLose(written);
        EXPECT_EQ(h.Win(), stored);
        EXPECT_EQ(h.Lose(), stored);
    }
}

#if TICTACTICS_CHECKS
// A negative count saved would make the whole saved record unreadable: the caller's bug stops here.
TEST(HistorySetDeathTest, CountsAreNeverNegative) {
    for (const auto& probe : testing_support::AroundMin(0)) {
        HistorySet::History h;
        if (probe.allowed) {
            h.SetWin(static_cast<int32_t>(probe.value));
            h.SetLose(static_cast<int32_t>(probe.value));
            EXPECT_EQ(h.Win() + h.Lose(), 2 * probe.value);
        } else {
            EXPECT_DEATH(h.SetWin(static_cast<int32_t>(probe.value)),
                         "precondition broken: a win count is never negative");
            EXPECT_DEATH(h.SetLose(static_cast<int32_t>(probe.value)),
                         "precondition broken: a loss count is never negative");
        }
    }
}
#endif

TEST(HistorySetTest, WinningPercentageAndTotals) {
    HistorySet::History h;
    // With no games the division would be 0 by 0; the result is defined as 0.
    EXPECT_EQ(h.WinningPercentage(), 0.0f);
    h.SetWin(3);
    h.SetLose(1);
    EXPECT_FLOAT_EQ(h.WinningPercentage(), 0.75f);

    HistorySet set({"Normal", "Very Hard", "Nightmare"});
    // Wins and losses for each name, giving 2 + 0 + 5 = 7 wins and 1 + 4 + 0 = 5 losses.
    const int32_t counts[][2] = {{2, 1}, {0, 4}, {5, 0}};
    int i = 0;
    // The counter i follows the keys, so the rows above are matched to names by insertion order.
    for (const std::string& name : set.Keys()) {
        set[name].SetWin(counts[i][0]);
        set[name].SetLose(counts[i][1]);
        ++i;
    }
    EXPECT_EQ(set.TotalWins(), 7);
    EXPECT_EQ(set.TotalLoses(), 5);
    EXPECT_EQ(set.TotalGames(), 12);
    EXPECT_EQ(HistorySet().TotalGames(), 0);
}

TEST(HistorySetTest, IndexerGivesTheRecordItselfAndKeysKeepInsertionOrder) {
    HistorySet set({"Normal", "Very Hard", "Nightmare", "Multi Play"});
    // The reference is used again after "Extra" is added. Storage that moves its elements when it
    // grows would leave it dangling.
    HistorySet::History& normal = set["Normal"];
    set["Extra"];  // a later insertion does not move earlier records
    normal.SetLose(normal.Lose() + 1);
    EXPECT_EQ(set["Normal"].Lose(), 1);
    EXPECT_EQ(set.Keys(),
              (std::vector<std::string>{"Normal", "Very Hard", "Nightmare", "Multi Play", "Extra"}));
    // Find answers an unknown name with null, where the indexer would add a record.
    EXPECT_EQ(set.Find("Missing"), nullptr);
}

TEST(HistorySetTest, SavedFormRoundTripsInOrder) {
    HistorySet set({"Normal", "Very Hard", "Nightmare", "Multi Play"});
    set["Nightmare"].SetWin(4);
    set["Multi Play"].SetLose(2);
    // The ordered json is needed for this text: plain nlohmann::json sorts its keys, which would
    // put "lose" before "win" and "Multi Play" first.
    const std::string text = nlohmann::ordered_json(set).dump();
    EXPECT_EQ(text, R"({"histories":{"Normal":{"win":0,"lose":0},"Very Hard":{"win":0,"lose":0},)"
                    R"("Nightmare":{"win":4,"lose":0},"Multi Play":{"win":0,"lose":2}}})");
    const auto back = records::ReadHistorySet(nlohmann::ordered_json::parse(text));
    ASSERT_TRUE(back) << back.Error();
    EXPECT_EQ(back.Value().Keys(), set.Keys());
    EXPECT_EQ(back.Value().Find("Nightmare")->Win(), 4);
    EXPECT_EQ(back.Value().Find("Multi Play")->Lose(), 2);
}

TEST(HistorySetTest, ReadingRefusesDamagedRecordsAndCapsHugeCounts) {
    // Each text has one fault: a wrong outer type, a list for the records, a count that is absent,
    // text, fractional or negative, and a number for a record.
    const char* bad[] = {
        R"([])",
        R"({"histories":[]})",
        R"({"histories":{"Normal":{"win":1}}})",
        R"({"histories":{"Normal":{"win":"1","lose":0}}})",
        R"({"histories":{"Normal":{"win":1.5,"lose":0}}})",
        R"({"histories":{"Normal":{"win":-1,"lose":0}}})",
        R"({"histories":{"Normal":7}})",
    };
    for (const char* text : bad) {
        EXPECT_FALSE(records::ReadHistorySet(nlohmann::ordered_json::parse(text))) << text;
    }
    // 123456789012 does not fit in 32 bits, so it must be capped before it is narrowed; narrowing
    // first would store an unrelated number. Plain json is accepted here as well as the ordered
    // kind.
    const auto huge = records::ReadHistorySet(
        nlohmann::json::parse(R"({"histories":{"Normal":{"win":123456789012,"lose":7}}})"));
    ASSERT_TRUE(huge) << huge.Error();
    EXPECT_EQ(huge.Value().Find("Normal")->Win(), 99999);
    EXPECT_EQ(huge.Value().Find("Normal")->Lose(), 7);
}

}  // namespace
