// The match code: every match of a seeded arena tournament's record comes back byte for byte and well under 200 bytes,
// and codes that do not decode or break the rules are refused with their reason.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "Tournament.h"
#include "rules/MatchCode.h"
#include "rules/RecordJson.h"

namespace {

using rules::GameState;
using rules::MatchRecord;
using rules::MatchStep;
using rules::Player;
using rules::Point;

// The matches of an arena record (MatchRecord.h's lines) as match records.
std::vector<MatchRecord> ReadRecords(const std::string& text) {
    // Replays the record while reading it: a state line opens a match, an action line adds a step
    // to the match opened last and advances the live position, and a result line may change the
    // ending from BY_RULES.
    std::vector<MatchRecord> matches;
    std::optional<GameState> current;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        const auto json = nlohmann::json::parse(line);
        if (json.contains("state")) {
            current = rules::ReadGameState(json["state"]).Value();
            matches.push_back(MatchRecord{*current, {}, MatchRecord::ENDING::BY_RULES});
        } else if (json.contains("action")) {
            const rules::ActionRecord record = rules::ReadAction(json["action"]).Value();
            const Player::Action action = record.ToAction();
            // StepOf is given the position the action is played on, so the step is taken before
            // DoAction and EndTurn change that position.
            matches.back().steps.push_back(rules::StepOf(*current, action));
            current->DoAction(action);
            current->EndTurn();
        } else if (json["result"]["kind"] == 0) {  // decided outside the rules, or stopped unfinished
            const auto& winner = json["result"]["winner"];
            matches.back().ending = winner.is_null() ? MatchRecord::ENDING::UNFINISHED
                                    : winner == 0    ? MatchRecord::ENDING::PLAYER_WON
                                                     : MatchRecord::ENDING::ENEMY_WON;
        }
    }
    return matches;
}

// Each unit as the board shows it, in list order (Ids are fresh on every decode).
std::string Board(const GameState& state) {
    std::string text = std::to_string(static_cast<int>(state.Turn));
    for (const Player& p : state.Players) {
        text += " " + std::to_string(static_cast<int>(p.Team)) + std::to_string(static_cast<int>(p.Type)) +
                std::to_string(p.Hp) + std::to_string(p.X) + std::to_string(p.Y) +
                std::to_string(static_cast<int>(p.Status)) + std::to_string(p.DizzyCount);
    }
    if (state.Result) {
        text += " result " + std::to_string(static_cast<int>(state.Result->Type));
    }
    return text;
}

TEST(MatchCodeTest, EveryMatchOfASeededSeriesRoundTripsByteForByteUnder200Bytes) {
    size_t longest = 0;
    size_t matches = 0;
    // Three runs with 14 as the third value give the 42 matches expected at the end. That count
    // keeps the test from passing on an empty or shortened record, where the inner loop would
    // check little or nothing.
    for (const auto& [a, b] : std::vector<std::pair<int, int>>{{3, 1}, {2, 2}, {3, 3}}) {
        std::ostringstream record;
        arena::RunTournament(arena::TournamentSetup{a, b, 14, 7919, 1000}, &record, nullptr);
        for (const MatchRecord& match : ReadRecords(record.str())) {
            const auto code = rules::EncodeMatch(match);
            ASSERT_TRUE(code) << code.Error();
            const auto decoded = rules::DecodeMatch(code.Value());
            ASSERT_TRUE(decoded) << decoded.Error() << " in " << code.Value();
            EXPECT_EQ(decoded.Value().steps, match.steps);
            EXPECT_EQ(decoded.Value().ending, match.ending);
            // Encoding the decoded match again must give the same text, so nothing the code
            // carries is changed by decoding.
            const auto again = rules::EncodeMatch(decoded.Value());
            ASSERT_TRUE(again);
            EXPECT_EQ(again.Value(), code.Value());
            // The starts are not compared directly, as their Ids differ. Both matches are replayed
            // instead and their boards compared position by position; the sizes must agree first,
            // since the loop indexes both lists.
            const auto original = rules::MatchPositions(match);
            const auto replayed = rules::MatchPositions(decoded.Value());
            ASSERT_EQ(original.size(), replayed.size());
            for (size_t i = 0; i < original.size(); ++i) {
                EXPECT_EQ(Board(original[i]), Board(replayed[i])) << "position " << i;
            }
            longest = std::max(longest, code.Value().size());
            ++matches;
        }
    }
    EXPECT_EQ(matches, 42u);
    EXPECT_LT(longest, 200u);
}

// A code built bit by bit: the set-up's fields, then raw 7-bit actions.
std::string Code(std::vector<std::pair<uint32_t, int>> fields) {
    // A character's index is its 6-bit value: A is 0, - is 62 and _ is 63.
    static const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    std::vector<bool> bits;
    for (const auto& [value, width] : fields) {
        // Bits go in from the highest to the lowest, so value 5 in width 3 becomes 1, 0, 1.
        for (int i = width; i-- > 0;) {
            bits.push_back(((value >> i) & 1u) != 0);
        }
    }
    std::string text;
    for (size_t i = 0; i < bits.size(); i += 6) {
        uint32_t sextet = 0;
        for (size_t b = 0; b < 6; ++b) {
            // Places past the last bit are filled with zeros. A header with one action has 24 + 7
            // = 31 bits, hence six characters with five padding bits.
            sextet = (sextet << 1) | (i + b < bits.size() && bits[i + b] ? 1u : 0u);
        }
        text.push_back(alphabet[sextet]);
    }
    return text;
}

// Version 1, PLAYER's units first, both hands in the first order (SLIME SLIME SKELTON SKELTON MAGE
// MAGE), PLAYER to move with its last unit weakened, `ending`, then the actions.
std::string Header(std::vector<uint32_t> actions, uint32_t ending = 3, uint32_t version = 1,
                   uint32_t rank = 0, uint32_t weakened = 5) {
    // The set-up takes 3 + 1 + 7 + 7 + 1 + 3 + 2 = 24 bits, exactly four characters; with the
    // default arguments they are IAAX. Each action then adds 7 bits.
    std::vector<std::pair<uint32_t, int>> fields{{version, 3}, {0, 1},        {rank, 7},  {0, 7},
                                                 {0, 1},       {weakened, 3}, {ending, 2}};
    for (uint32_t a : actions) {
        fields.emplace_back(a, 7);
    }
    return Code(fields);
}

// The code with its lowest padding bit set (the last character's lowest bit is padding).
std::string WithLastPadBit(std::string code) {
    static const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    // The next character of the alphabet is one higher, which sets only the lowest bit as long as
    // that bit was 0, so the code must end in padding. After the single action Act(HAND, 0, 0) the
    // last character g (32) becomes h (33).
    code.back() = alphabet[alphabet.find(code.back()) + 1];
    return code;
}

// Sources 0 to 8 are cells, counted row by row; 9 places a unit from the hand.
constexpr uint32_t HAND = 9;
uint32_t Act(uint32_t source, int x, int y) {
    // Source and target share one number: Act(HAND, 1, 0) is 9 * 9 + 1 = 82. The largest valid one
    // is 9 * 9 + 8 = 89, which fits 7 bits.
    return source * 9 + static_cast<uint32_t>(y * 3 + x);
}
uint32_t From(int x, int y) {
    return static_cast<uint32_t>(y * 3 + x);
}

TEST(MatchCodeTest, AHandBuiltCodeDecodesToItsSetUpAndMoves) {
    // PLAYER places on (0,0), ENEMY on (1,0), PLAYER moves (0,0) to (2,2); broken off there.
    const auto match = rules::DecodeMatch(Header({Act(HAND, 0, 0), Act(HAND, 1, 0), Act(From(0, 0), 2, 2)}));
    ASSERT_TRUE(match) << match.Error();
    const GameState& start = match.Value().start;
    EXPECT_EQ(start.Turn, Player::TEAM::PLAYER);
    EXPECT_EQ(start.Players.front().Team, Player::TEAM::PLAYER);
    // Index 5 is the default weakened unit, the last of PLAYER's six as its units come first; it
    // starts with 2 Hp.
    EXPECT_EQ(std::next(start.Players.begin(), 5)->Hp, 2);
    EXPECT_EQ(start.Players.front().Type, Player::TYPE::SLIME);
    const auto positions = rules::MatchPositions(match.Value());
    ASSERT_EQ(positions.size(), 4u);
    EXPECT_NE(positions.back().GetPlayer(Point{2, 2}), nullptr);
    EXPECT_EQ(positions.back().GetPlayer(Point{0, 0}), nullptr);
}

TEST(MatchCodeTest, CodesThatDoNotDecodeOrBreakTheRulesAreRefused) {
    // The action number in a reason counts from 1. The sides take turns with PLAYER first, so in
    // the line cases PLAYER fills (0,0), (1,0) and (2,0) with the first, third and fifth actions,
    // and the match is over there.
    struct Case {
        const char* name;
        std::string code;
        const char* reason;
    };
    // The set-up alone is four characters, so one more leaves 6 bits, too few for a 7-bit action.
    // The range cases take the first value past the end: two units each of three types have 720 /
    // 8 = 90 orders, numbered 0 to 89, six units are numbered 0 to 5, and source 10 follows the
    // hand's 9.
    const std::vector<Case> cases{
        {"empty", "", "too short"},
        {"three characters", "AAA", "too short"},
        {"not base64url", Header({}).substr(0, 3) + "+", "not base64url"},
        {"padding sign", Header({Act(HAND, 0, 0)}) + "=", "not base64url"},
        {"a length no count fits", Header({}) + "A", "fits no number"},
        {"too long", std::string(rules::MAX_MATCH_CODE_LENGTH + 1, 'A'), "longer than"},
        {"version 0", Header({}, 3, 0), "unknown version"},
        {"hand order 90", Header({}, 3, 1, 90), "hand order out of range"},
        {"weakened unit 6", Header({}, 3, 1, 0, 6), "weakened unit out of range"},
        {"source 10", Header({10 * 9}), "out of range"},
        {"stray bits", WithLastPadBit(Header({Act(HAND, 0, 0)})), "stray bits"},
        {"from an empty cell", Header({Act(From(1, 1), 0, 0)}), "action 1: not legal"},
        {"onto an occupied cell", Header({Act(HAND, 0, 0), Act(HAND, 0, 0)}), "action 2: not legal"},
        {"the other side's unit", Header({Act(HAND, 0, 0), Act(From(0, 0), 1, 1)}), "action 2: not legal"},
        {"a diagonal attack",
         Header({Act(HAND, 0, 0), Act(HAND, 1, 1), Act(HAND, 2, 2), Act(From(1, 1), 0, 0)}),
         "action 4: not legal"},
        {"a dizzy attacker",
         Header({Act(HAND, 0, 0), Act(HAND, 1, 0), Act(From(0, 0), 1, 0), Act(HAND, 2, 2),
                 Act(From(0, 0), 1, 0)}),
         "action 5: not legal"},
        {"the rules' ending without one", Header({Act(HAND, 0, 0)}, 0), "lead to no result"},
        {"actions after a line",
         Header({Act(HAND, 0, 0), Act(HAND, 0, 1), Act(HAND, 1, 0), Act(HAND, 1, 1), Act(HAND, 2, 0),
                 Act(HAND, 2, 2)},
                0),
         "already over"},
        {"a line called a time-out",
         Header({Act(HAND, 0, 0), Act(HAND, 0, 1), Act(HAND, 1, 0), Act(HAND, 1, 1), Act(HAND, 2, 0)}, 1),
         "by the rules"},
    };
    for (const Case& c : cases) {
        const auto decoded = rules::DecodeMatch(c.code);
        ASSERT_FALSE(decoded) << c.name;
        EXPECT_NE(decoded.Error().find(c.reason), std::string::npos) << c.name << ": " << decoded.Error();
    }
    // The line itself decodes, ended by the rules.
    EXPECT_TRUE(rules::DecodeMatch(
        Header({Act(HAND, 0, 0), Act(HAND, 0, 1), Act(HAND, 1, 0), Act(HAND, 1, 1), Act(HAND, 2, 0)}, 0)));
}

TEST(MatchCodeTest, OnlyAFreshSetUpCanBeEncoded) {
    rules::Random random(5);
    MatchRecord match{GameState(random), {}, MatchRecord::ENDING::UNFINISHED};
    // The untouched set-up must encode, or the refusals below would prove nothing.
    EXPECT_TRUE(rules::EncodeMatch(match));
    match.start.Players.front().Hp = 1;
    EXPECT_FALSE(rules::EncodeMatch(match));
    // A new set-up undoes the previous change, so each refusal has one cause.
    match.start = GameState(random);
    match.start.Players.pop_back();
    EXPECT_FALSE(rules::EncodeMatch(match));
    match.start = GameState(random);
    // This is one step over the limit. The message is checked too, so a refusal of the default
    // steps for some other reason does not count.
    match.steps.assign(rules::MAX_MATCH_STEPS + 1, MatchStep{});
    EXPECT_NE(rules::EncodeMatch(match).Error().find("more than"), std::string::npos);
}

}  // namespace
