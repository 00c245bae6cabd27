// The arena's pieces: whole seeded matches to a result, records that replay, tampering caught
// at its turn, and analysis answers on plain positions.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>

#include "../rules/Fixtures.h"
#include "Analysis.h"
#include "MatchRecord.h"
#include "Tournament.h"
#include "rules/RecordJson.h"

namespace {

using namespace fixtures;
using rules::GameState;

// Every action line of a record as (side, type, from, to): the play without the unit Ids,
// which are fresh GUIDs on every run.
std::vector<std::string> Moves(const std::string& record) {
    std::vector<std::string> moves;
    std::istringstream in(record);
    for (std::string text; std::getline(in, text);) {
        const auto line = nlohmann::json::parse(text);
        // Lines with neither key, such as the one that names the depths, add nothing, so only the
        // play and its ending are compared.
        if (line.contains("action")) {
            const auto& a = line["action"];
            moves.push_back(line["side"].dump() + a["Type"].dump() + a["Player"]["X"].dump() +
                            a["Player"]["Y"].dump() + a["X"].dump() + a["Y"].dump());
        } else if (line.contains("result")) {
            // The result counts as one more entry, so two runs with the same moves and different
            // endings still compare unequal.
            moves.push_back(line["result"].dump());
        }
    }
    return moves;
}

// Depth 2 plays depth 1 over six matches from seed 42, twice with the same setup. The raw records
// can't be compared because of the Ids, so both go through Moves.
TEST(ArenaTest, ASeededSeriesPlaysWholeMatchesReproducibly) {
    const arena::TournamentSetup setup{2, 1, 6, 42, 1000};
    std::ostringstream record1, record2;
    const auto t = arena::RunTournament(setup, &record1, nullptr);
    arena::RunTournament(setup, &record2, nullptr);
    EXPECT_EQ(Moves(record1.str()), Moves(record2.str()));
    EXPECT_EQ(t.games, 6);
    EXPECT_EQ(t.unfinished, 0);
    // With none unfinished, the four kinds of ending have to add up to the six games.
    EXPECT_EQ(t.threeMarks + t.numOfUnits + t.repetition + t.noAction, 6);
    EXPECT_EQ(t.a.wins + t.a.losses + t.a.draws, 6);
    EXPECT_EQ(t.a.wins, t.b.losses);
    EXPECT_EQ(t.a.draws, t.b.draws);
    EXPECT_GT(t.a.decisions, 0);
    EXPECT_GE(t.a.worstSeconds, t.a.AverageSeconds());
    // A plays PLAYER in the first match and ENEMY in the second.
    std::istringstream in(record1.str());
    std::vector<int> playerDepths;
    for (std::string text; std::getline(in, text);) {
        const auto line = nlohmann::json::parse(text);
        if (line.contains("depths")) {
            playerDepths.push_back(line["depths"]["PLAYER"].get<int>());
        }
    }
    EXPECT_EQ(playerDepths, (std::vector<int>{2, 1, 2, 1, 2, 1}));
}

TEST(ArenaTest, ARecordReplaysToItsResult) {
    std::ostringstream record;
    arena::RunTournament({2, 1, 3, 7, 1000}, &record, nullptr);
    std::istringstream in(record.str());
    std::ostringstream out, err;
    EXPECT_TRUE(arena::Replay(in, out, err)) << err.str();
    // The setup asks for three matches, so reaching this text shows that Replay went through the
    // whole record and not just its first match.
    EXPECT_NE(out.str().find("match 3:"), std::string::npos);
    EXPECT_NE(out.str().find("result: "), std::string::npos);
    EXPECT_TRUE(err.str().empty());
}

// The record of one match, split into lines.
std::vector<nlohmann::json> RecordLines(uint64_t seed) {
    std::ostringstream record;
    arena::RunTournament({1, 1, 1, seed, 1000}, &record, nullptr);
    std::vector<nlohmann::json> lines;
    std::istringstream in(record.str());
    for (std::string line; std::getline(in, line);) {
        lines.push_back(nlohmann::json::parse(line));
    }
    return lines;
}

// Gives an empty string when the replay accepts the record. A tampered record that slips through
// then fails the search for its place, as no place is found in an empty text.
std::string ReplayError(const std::vector<nlohmann::json>& lines) {
    std::ostringstream text;
    for (const auto& line : lines) {
        text << line.dump() << "\n";
    }
    std::istringstream in(text.str());
    std::ostringstream out, err;
    return arena::Replay(in, out, err) ? "" : err.str();
}

TEST(ArenaTest, TamperedRecordsAreCaughtAtTheirTurn) {
    const auto lines = RecordLines(5);
    ASSERT_GE(lines.size(), 6u);  // state, at least four actions, result
    struct Case {
        const char* name;
        std::function<void(std::vector<nlohmann::json>&)> tamper;
        const char* where;
        const char* reason;
    };
    const Case cases[] = {
        {"a move onto an occupied cell",
         [](auto& l) {
             l[3]["action"]["X"] = l[1]["action"]["X"];
             l[3]["action"]["Y"] = l[1]["action"]["Y"];
         },
         "match 1 turn 3", "illegal action"},
        {"the wrong side", [](auto& l) { l[2]["side"] = l[1]["side"]; }, "match 1 turn 2", "side to move"},
        {"an unknown unit",
         [](auto& l) { l[2]["action"]["Player"]["Id"] = "00000000-0000-4000-8000-000000000000"; },
         "match 1 turn 2", "no unit with Id"},
        {"a bad action record", [](auto& l) { l[1]["action"]["Type"] = 7; }, "match 1 turn 1", "bad action"},
        {"a lost action", [](auto& l) { l.erase(l.begin() + 2); }, "match 1 turn 2", ""},
        {"another result", [](auto& l) { l.back()["result"]["kind"] = 3; }, "match 1", "differs"},
        {"no result", [](auto& l) { l.pop_back(); }, "match 1", "without a result"},
    };
    for (const Case& c : cases) {
        auto tampered = lines;
        c.tamper(tampered);
        const std::string error = ReplayError(tampered);
        EXPECT_NE(error.find(c.where), std::string::npos) << c.name << ": " << error;
        // Finding an empty reason succeeds at position 0, so the lost action passes here whatever
        // the message says.
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.name << ": " << error;
    }
}

// Runs the analysis with seed 1 and returns one parsed entry per output line; ok receives
// Analyze's own verdict on the input.
std::vector<nlohmann::json> AnalyzeLines(const std::string& input, int32_t depth, int32_t threads, bool& ok) {
    std::istringstream in(input);
    std::ostringstream out;
    ok = arena::Analyze(in, out, depth, 1, threads);
    std::vector<nlohmann::json> lines;
    std::istringstream back(out.str());
    for (std::string line; std::getline(back, line);) {
        lines.push_back(nlohmann::json::parse(line));
    }
    return lines;
}

TEST(ArenaTest, AnalysisAnswersPlainPositionsAndReportsBadLines) {
    // ENEMY completes column X = 2 with its unit on (0,1).
    const GameState line(
        {Unit(P, TYPE::SLIME, {0, 0}), Unit(P, TYPE::MAGE, {1, 1}), Unit(P, TYPE::MAGE, {1, 2}),
         Unit(E, TYPE::SLIME, {2, 0}), Unit(E, TYPE::SKELTON, {2, 1}), Unit(E, TYPE::MAGE, {0, 1})},
        E);
    // PLAYER's mage beats the skelton at 2 hit points, ENEMY's fourth loss.
    const GameState units({Unit(P, TYPE::MAGE, {0, 0}), Unit(P, TYPE::SLIME, {2, 2}),
                           Unit(P, TYPE::MAGE, {1, 2}), Unit(E, TYPE::SKELTON, {0, 1}, STATUS::ACTIVE, 2),
                           Unit(E, TYPE::MAGE, {2, 0}), Unit(E, TYPE::SLIME, {2, 1})},
                          P);
    const std::string input =
        rules::ToText(line) + "\n{\"Players\": 3, \"Turn\": 0}\n\n" + rules::ToText(units) + "\nnot json\n";
    for (int32_t depth : {1, 3}) {
        bool ok = true;
        const auto answers = AnalyzeLines(input, depth, 2, ok);
        EXPECT_FALSE(ok);
        ASSERT_EQ(answers.size(), 4u);

        // Type 0 is a move and 1 an attack. The unit leaves (0,1) for (2,2), the one free cell of
        // the column that already holds two ENEMY units.
        EXPECT_EQ(answers[0]["action"]["Type"], 0);
        EXPECT_EQ(answers[0]["action"]["Player"]["X"], 0);
        EXPECT_EQ(answers[0]["action"]["X"], 2);
        EXPECT_EQ(answers[0]["action"]["Y"], 2);
        EXPECT_EQ(answers[0]["value"], std::numeric_limits<int32_t>::max());
        EXPECT_GE(answers[0]["nodes"], 1);

        EXPECT_EQ(answers[1]["line"], 2);
        EXPECT_NE(answers[1]["error"].get<std::string>().find("\"Players\""), std::string::npos);

        EXPECT_EQ(answers[2]["action"]["Type"], 1);
        EXPECT_EQ(answers[2]["action"]["X"], 0);
        EXPECT_EQ(answers[2]["action"]["Y"], 1);
        EXPECT_EQ(answers[2]["value"], std::numeric_limits<int32_t>::max());

        EXPECT_EQ(answers[3]["line"], 5);
    }
}

TEST(ArenaTest, AnalysisDoesNotDependOnThreadsAndSaysNullWithoutAnAction) {
    std::string input;
    for (uint64_t seed = 1; seed <= 40; ++seed) {
        rules::Random random(seed);
        input += rules::ToText(GameState(random)) + "\n";  // openings: the shuffle matters here
    }
    // All of PLAYER's units are dizzy and none is in hand, so the side to move has no action.
    const GameState stuck(
        {Unit(P, TYPE::SLIME, {0, 0}, STATUS::DIZZY), Unit(P, TYPE::MAGE, {2, 2}, STATUS::DIZZY),
         Unit(P, TYPE::MAGE, {1, 2}, STATUS::DIZZY), Unit(E, TYPE::SLIME, {2, 0})},
        P);
    input += rules::ToText(stuck) + "\n";
    bool ok1 = false, ok4 = false;
    const auto one = AnalyzeLines(input, 2, 1, ok1);
    const auto four = AnalyzeLines(input, 2, 4, ok4);
    EXPECT_TRUE(ok1 && ok4);
    // Whole answers are compared, in order. Both runs read the same text, so even the unit Ids
    // agree.
    EXPECT_EQ(one, four);
    ASSERT_EQ(one.size(), 41u);
    // Having no action is an answer and no error: ok stays true and the action is null.
    EXPECT_TRUE(one.back()["action"].is_null());
}

}  // namespace
