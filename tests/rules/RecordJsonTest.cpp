// The JSON records: member order when written, round trips, and strict refusal of bad input.
#include "rules/RecordJson.h"

#include <gtest/gtest.h>

#include "Fixtures.h"

namespace {

using namespace fixtures;
using nlohmann::json;
using rules::GameState;

// Both are well-formed GUIDs, and they differ because two units with the same Id are refused.
const char* const kId1 = "0f8fad5b-d9cb-469f-a165-70867728950e";
const char* const kId2 = "7c9e6679-7425-40de-944b-e07fc1f90ae7";

TEST(RecordJsonTest, WritesMembersInDeclarationOrder) {
    Player p = Unit(E, TYPE::MAGE, {2, 1}, STATUS::DIZZY, 1);
    p.Id = kId1;
    const rules::Player::Action a(Player::Action::TYPE::ATTACK, p, {1, 1});
    const std::string unit = std::string(R"({"Id":")") + kId1 +
                             R"(","Team":1,"Type":2,"MaxHp":3,"Hp":1,"X":2,"Y":1,"Status":1,"DizzyCount":2})";
    // ordered_json keeps members in the order they were added, while plain json sorts them by
    // name, so comparing whole strings pins the order down.
    EXPECT_EQ(nlohmann::ordered_json(p).dump(), unit);
    EXPECT_EQ(rules::ToText(a), R"({"Type":1,"Player":)" + unit + R"(,"X":1,"Y":1})");
    const GameState s({p}, E);
    EXPECT_EQ(rules::ToText(s), R"({"Players":[)" + unit + R"(],"Turn":1})");
}

TEST(RecordJsonTest, RoundTripKeepsUnitsOrderAndTurnButNoHistory) {
    rules::Random random(3);
    GameState s(random);
    // A unit in hand is found at UNDEFINED_POINT, and moving it to (1,1) places it. The record
    // then holds a unit on the board as well as units in hand.
    s.DoAction(Player::Action(Player::Action::TYPE::MOVE, *s.GetPlayer(Player::UNDEFINED_POINT), {1, 1}));
    s.EndTurn();
    const auto back = rules::ReadGameStateText(rules::ToText(s));
    ASSERT_TRUE(back) << back.Error();
    const GameState& t = back.Value();
    EXPECT_EQ(t.Turn, s.Turn);
    // The record holds only Players and Turn, so a state read back has no result and an empty hash
    // stack, even though a turn was played before writing.
    EXPECT_FALSE(t.Result.has_value());
    EXPECT_TRUE(t.StateHashStack().empty());
    // The loop below walks both lists in step, so their lengths must match first.
    ASSERT_EQ(t.Players.size(), s.Players.size());
    auto it = s.Players.begin();
    for (const Player& p : t.Players) {
        EXPECT_TRUE(p == *it);
        EXPECT_EQ(p.Team, it->Team);
        EXPECT_EQ(p.Type, it->Type);
        ++it;
    }

    // The unit placed above now moves from (1,1) to (0,2). The record carries the whole unit, and
    // both its Id and the target must survive.
    const auto action = rules::ReadActionText(
        rules::ToText(Player::Action(Player::Action::TYPE::MOVE, *s.GetPlayer({1, 1}), {0, 2})));
    ASSERT_TRUE(action) << action.Error();
    EXPECT_EQ(action.Value().Unit.Id, s.GetPlayer({1, 1})->Id);
    EXPECT_EQ(action.Value().ToAction().To(), (rules::Point{0, 2}));
}

TEST(RecordJsonTest, ReadsMembersInAnyOrder) {
    // The members come in the reverse of the written order. X and Y differ, as do Hp and MaxHp, so
    // a reader that mixed them up would fail.
    const json record =
        json::parse(std::string(R"({"Turn":0,"Players":[{"DizzyCount":0,"Status":0,"Y":0,"X":1,)") +
                    R"("Hp":2,"MaxHp":3,"Type":1,"Team":1,"Id":")" + kId1 + R"("}]})");
    const auto s = rules::ReadGameState(record);
    ASSERT_TRUE(s) << s.Error();
    const Player& p = s.Value().Players.front();
    EXPECT_EQ(p.Id, kId1);
    EXPECT_EQ(p.Team, E);
    EXPECT_EQ(p.Type, TYPE::SKELTON);
    EXPECT_EQ(p.Hp, 2);
    EXPECT_EQ(p.Pos(), (rules::Point{1, 0}));
}

// A valid unit of team 0 with full Hp on (0,0). Two of these share a cell, so a caller that wants
// a valid pair must move one.
json UnitRecord(const char* id = kId1) {
    return {{"Id", id}, {"Team", 0}, {"Type", 0},   {"MaxHp", 3},     {"Hp", 3},
            {"X", 0},   {"Y", 0},    {"Status", 0}, {"DizzyCount", 0}};
}

TEST(RecordJsonTest, RefusesBadRecordsWithAReason) {
    struct Case {
        const char* name;
        std::function<void(json&)> spoil;  // applied to {"Players": [unit1, unit2], "Turn": 0}
        const char* reason;                // a part of the message
    };
    // Several cases go one step past a range: teams are 0 and 1, types 0 to 2, cells 0 to 2, and
    // Hp 0 to MaxHp, here 3. 2.0 and true are refused although they would convert to whole
    // numbers, and 18446744073709551615 is the largest uint64_t, which no int64_t holds. X = -1
    // alone leaves Y at 0, which is neither in hand nor on the grid.
    const Case cases[] = {
        {"missing Turn", [](json& j) { j.erase("Turn"); }, "missing member \"Turn\""},
        {"unknown Turn", [](json& j) { j["Turn"] = 2; }, "\"Turn\""},
        {"Players not an array", [](json& j) { j["Players"] = json::object(); }, "not an array"},
        {"unit not an object", [](json& j) { j["Players"][0] = 5; }, "not an object"},
        {"missing member", [](json& j) { j["Players"][1].erase("Hp"); }, "missing member \"Hp\""},
        {"string for an int", [](json& j) { j["Players"][0]["X"] = "0"; }, "not an integer"},
        {"float for an int", [](json& j) { j["Players"][0]["Hp"] = 2.0; }, "not an integer"},
        {"bool for an int", [](json& j) { j["Players"][0]["Team"] = true; }, "not an integer"},
        {"unknown team", [](json& j) { j["Players"][0]["Team"] = 2; }, "\"Team\""},
        {"unknown type", [](json& j) { j["Players"][0]["Type"] = 3; }, "\"Type\""},
        {"unknown status", [](json& j) { j["Players"][0]["Status"] = -1; }, "\"Status\""},
        {"huge number", [](json& j) { j["Players"][0]["Hp"] = 18446744073709551615ull; }, "\"Hp\""},
        {"Id not a GUID", [](json& j) { j["Players"][0]["Id"] = "not-a-guid"; }, "GUID"},
        {"Id a number", [](json& j) { j["Players"][0]["Id"] = 7; }, "GUID"},
        {"Id with a stray character",
         [](json& j) { j["Players"][0]["Id"] = "0f8fad5b-d9cb-469f-a165-70867728950g"; }, "GUID"},
        {"hp above max", [](json& j) { j["Players"][0]["Hp"] = 4; }, "\"Hp\""},
        {"negative hp", [](json& j) { j["Players"][0]["Hp"] = -1; }, "\"Hp\""},
        {"cell off the grid", [](json& j) { j["Players"][0]["X"] = 3; }, "\"X\""},
        {"half in hand", [](json& j) { j["Players"][0]["X"] = -1; }, "off the grid"},
        {"hand status on a cell", [](json& j) { j["Players"][0]["Status"] = 2; }, "must be at (-1, -1)"},
        {"dizzy without a count", [](json& j) { j["Players"][0]["Status"] = 1; }, "DizzyCount"},
        {"two units on one cell", [](json& j) { j["Players"][1]["X"] = 0; }, "two units on cell (0, 0)"},
        {"duplicate Id", [](json& j) { j["Players"][1]["Id"] = kId1; }, "duplicate Id"},
        {"seven units of a team",
         [](json& j) {
             // All seven units are in hand with Ids of their own, so neither a shared cell nor a
             // duplicate Id can cause the refusal; seven is one over the limit.
             j["Players"] = json::array();
             const char* ids[] = {
                 "00000000-0000-4000-8000-000000000001", "00000000-0000-4000-8000-000000000002",
                 "00000000-0000-4000-8000-000000000003", "00000000-0000-4000-8000-000000000004",
                 "00000000-0000-4000-8000-000000000005", "00000000-0000-4000-8000-000000000006",
                 "00000000-0000-4000-8000-000000000007"};
             for (const char* id : ids) {
                 json u = UnitRecord(id);
                 u["X"] = -1;
                 u["Y"] = -1;
                 u["Status"] = 2;
                 j["Players"].push_back(u);
             }
         },
         "more than 6 units"},
    };
    for (const Case& c : cases) {
        // The record is built anew for each case, so one change does not reach the next. The inner
        // braces become an array because their elements are objects, not name and value pairs.
        json record = {{"Players", {UnitRecord(kId1), UnitRecord(kId2)}}, {"Turn", 0}};
        // Both units start on (0,0); moving the second to (1,0) makes the record valid before it
        // is spoiled.
        record["Players"][1]["X"] = 1;
        c.spoil(record);
        const auto s = rules::ReadGameState(record);
        ASSERT_FALSE(s) << c.name;
        EXPECT_NE(s.Error().find(c.reason), std::string::npos) << c.name << ": " << s.Error();
    }
    EXPECT_FALSE(rules::ReadGameStateText("{\"Players\": [")) << "truncated text";
}

TEST(RecordJsonTest, RefusesBadActions) {
    const json good = {{"Type", 0}, {"Player", UnitRecord()}, {"X", 1}, {"Y", 2}};
    // The unspoiled action must be accepted, so that each refusal below comes from its one change.
    ASSERT_TRUE(rules::ReadAction(good));
    // Type 2 is one past ATTACK, which is written as 1; -1 and 3 are off the grid; and Hp 9 shows
    // that the unit inside the action is checked as well.
    const std::function<void(json&)> spoils[] = {
        [](json& j) { j["Type"] = 2; },
        [](json& j) { j["X"] = -1; },
        [](json& j) { j["Y"] = 3; },
        [](json& j) { j.erase("Player"); },
        [](json& j) { j["Player"]["Hp"] = 9; },
        [](json& j) { j = json::array(); },
    };
    for (const auto& spoil : spoils) {
        json bad = good;
        spoil(bad);
        EXPECT_FALSE(rules::ReadAction(bad)) << bad.dump();
    }
    EXPECT_FALSE(rules::ReadActionText("nonsense"));
}

}  // namespace
