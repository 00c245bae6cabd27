// The review's verdicts: search values read as winning / even / losing and "in N" for the person,
// the turning moves, and agreement with the arena's analysis at the review's depth.
#include "ai/ReviewVerdict.h"

#include <gtest/gtest.h>

#include <limits>
#include <nlohmann/json.hpp>
#include <sstream>
#include <vector>

#include "Analysis.h"
#include "Match.h"
#include "rules/RecordJson.h"
#include "support/Boundary.h"

namespace {

using ai::Verdict;
using rules::GameState;
using rules::Player;
using STANDING = Verdict::STANDING;
constexpr Player::TEAM YOU = Player::TEAM::PLAYER;
constexpr Player::TEAM THEY = Player::TEAM::ENEMY;
constexpr int32_t MAX = std::numeric_limits<int32_t>::max();
constexpr int32_t MIN = std::numeric_limits<int32_t>::min();

// No units are needed, as the cases differ only in value and in whose turn it is.
GameState ToMove(Player::TEAM turn) {
    return GameState({}, turn);
}

TEST(ReviewVerdictTest, ValuesReadAsStandingsAndProvenEndingsForThePerson) {
    struct Case {
        const char* name;
        int32_t value;
        Player::TEAM mover;
        STANDING standing;
        int32_t moves;
    };
    // Values are seen from the side to move, with one point off for each ply until the ending. MAX
    // - 2 is therefore the mover's second move, two plies on, and MIN + 1 the reply. When THEY are
    // to move the sign turns: 10300 for them is LOSING for YOU. moves counts the winner's own
    // moves and is 0 when nothing is proven.
    const Case cases[] = {
        {"wins with this move", MAX, YOU, STANDING::WINS, 1},
        {"wins with the second own move", MAX - 2, YOU, STANDING::WINS, 2},
        {"the other side wins with its reply", MIN + 1, YOU, STANDING::LOSES, 1},
        {"the other side wins with its second move", MIN + 3, YOU, STANDING::LOSES, 2},
        {"the other side to move wins at once", MAX, THEY, STANDING::LOSES, 1},
        {"the other side to move loses to the reply", MIN + 1, THEY, STANDING::WINS, 1},
        {"a unit ahead", 10300, YOU, STANDING::WINNING, 0},
        {"a unit behind, the other side to move", 10300, THEY, STANDING::LOSING, 0},
        {"level", 0, YOU, STANDING::EVEN, 0},
    };
    for (const Case& c : cases) {
        const Verdict v = ai::VerdictOf(ToMove(c.mover), ai::SearchStats{c.value, 1, ai::REVIEW_DEPTH}, YOU);
        EXPECT_EQ(v.standing, c.standing) << c.name;
        EXPECT_EQ(v.moves, c.moves) << c.name;
        EXPECT_FALSE(v.over) << c.name;
    }
    // An allowed probe lies within the margin and has to read as EVEN, any other as WINNING; the
    // negated values hold the lower end of the range to the same limit.
    for (const auto& probe : testing_support::AroundThreshold(ai::WINNING_MARGIN)) {
        const auto value = static_cast<int32_t>(probe.value);
        EXPECT_EQ(ai::VerdictOf(ToMove(YOU), ai::SearchStats{value, 1, 6}, YOU).standing,
                  probe.allowed ? STANDING::EVEN : STANDING::WINNING)
            << probe.Name("margin");
        EXPECT_EQ(ai::VerdictOf(ToMove(YOU), ai::SearchStats{-value, 1, 6}, YOU).standing,
                  probe.allowed ? STANDING::EVEN : STANDING::LOSING)
            << probe.Name("-margin");
    }
}

TEST(ReviewVerdictTest, TurningMovesAreWinsLetSlipAndLossesWalkedInto) {
    const auto V = [](STANDING s) { return Verdict{s, 0, false}; };
    struct Case {
        const char* name;
        STANDING before, after;
        Player::TEAM mover;
        bool turning;
    };
    // Standings are for YOU whoever moves, so a slip by THEY is a rise: LOSES to EVEN is turning
    // for them, while WINNING to EVEN is a gain of theirs and is not. A fall from a proven win to
    // WINNING counts too, even though YOU are still ahead.
    const Case cases[] = {
        {"a proven win let slip", STANDING::WINS, STANDING::WINNING, YOU, true},
        {"winning to even", STANDING::WINNING, STANDING::EVEN, YOU, true},
        {"even into losing", STANDING::EVEN, STANDING::LOSING, YOU, true},
        {"losing into a proven loss", STANDING::LOSING, STANDING::LOSES, YOU, true},
        {"even stays even", STANDING::EVEN, STANDING::EVEN, YOU, false},
        {"a proven loss stays one", STANDING::LOSES, STANDING::LOSES, YOU, false},
        {"better for the mover", STANDING::EVEN, STANDING::WINNING, YOU, false},
        {"the other side lets its win slip", STANDING::LOSES, STANDING::EVEN, THEY, true},
        {"the other side's slip is no slip of yours", STANDING::WINNING, STANDING::EVEN, THEY, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ai::IsTurningMove(V(c.before), V(c.after), c.mover, YOU), c.turning) << c.name;
    }
    // By standing alone WINS to EVEN would be turning; the over flag of the later verdict rules it
    // out.
    EXPECT_FALSE(ai::IsTurningMove(V(STANDING::WINS), Verdict{STANDING::EVEN, 0, true}, YOU, YOU))
        << "the move that ends the match (a draw the search counted as a win)";
}

// The positions of a seeded match, each as its record.
struct Positions : arena::MatchListener {
    std::vector<std::string> records;
    // Records are taken before each action, so the final position is left out and every recorded
    // one has an action to choose.
    void OnAction(const GameState& before, const Player::Action&, double) override {
        records.push_back(rules::ToText(before));
    }
};

TEST(ReviewVerdictTest, TheReviewsVerdictsAreTheArenaAnalysisAtTheSameDepth) {
    Positions match;
    for (uint64_t seed = 1; seed <= 6; ++seed) {
        arena::PlayMatch(arena::MatchSetup{2, 2, seed * 2027, 1000}, match);
    }
    ASSERT_GT(match.records.size(), 40u);
    std::ostringstream lines;
    for (const std::string& r : match.records) {
        lines << r << "\n";
    }
    constexpr uint64_t seed = 11;
    std::istringstream in(lines.str());
    std::ostringstream out;
    ASSERT_TRUE(arena::Analyze(in, out, ai::REVIEW_DEPTH, seed));
    std::istringstream answers(out.str());
    std::string answer;
    // Answers come in the order of the input, so the i-th one belongs to the i-th record.
    for (size_t i = 0; i < match.records.size(); ++i) {
        ASSERT_TRUE(std::getline(answers, answer));
        const auto analyzed = nlohmann::json::parse(answer);
        // Reading the same record text gives the units the Ids that the analysis saw, which the
        // comparison of actions needs.
        const GameState position = rules::ReadGameStateText(match.records[i]).Value();
        // The arena seeds line n from the seed and n; the review is given that seed.
        const ai::PositionAnalysis review =
            ai::AnalyzePosition(position, ai::REVIEW_DEPTH, arena::MixSeed(seed, i + 1));
        EXPECT_EQ(review.stats.value, analyzed["value"].get<int32_t>()) << "position " << i;
        // The review's action is written out and parsed again to get plain json like the arena's,
        // in which the order of the keys plays no part.
        EXPECT_EQ(nlohmann::json::parse(nlohmann::ordered_json(*review.action).dump()), analyzed["action"])
            << "position " << i;
        // Nodes and depth are zero here while the review's stats carry its own, so the two
        // verdicts have to agree without them.
        const Verdict fromArena =
            ai::VerdictOf(position, ai::SearchStats{analyzed["value"].get<int32_t>(), 0, 0}, YOU);
        const Verdict fromReview = ai::VerdictOf(position, review.stats, YOU);
        EXPECT_EQ(fromReview.standing, fromArena.standing) << "position " << i;
        EXPECT_EQ(fromReview.moves, fromArena.moves) << "position " << i;
    }
}

}  // namespace
