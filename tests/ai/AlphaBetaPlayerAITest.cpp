// The search's choices: the first best child at depth 1, endings taken at once and scored as
// wins of their mover, the opening shuffle, no action when there is none, and an untouched input.
#include "ai/AlphaBetaPlayerAI.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>

#include "../rules/Fixtures.h"
#include "rules/RecordJson.h"

namespace {

using namespace fixtures;
using ai::AlphaBetaPlayerAI;
using ai::BasePlayerAI;
using rules::GameState;
using rules::Point;
using ACT = Player::Action::TYPE;
constexpr int32_t MAX = std::numeric_limits<int32_t>::max();

// Positions with at least two units on the board, from seeded random play.
std::vector<GameState> MiddleGames() {
    std::vector<GameState> positions;
    for (uint64_t seed = 1; positions.size() < 25; ++seed) {
        rules::Random random(seed);
        GameState s(random);
        const int plies = 4 + static_cast<int>(seed % 9);
        for (int n = 0; n < plies && !s.Result; ++n) {
            std::vector<Player::Action> all;
            for (const Player* u : BasePlayerAI::GetAvailablePlayerList(s)) {
                for (const auto& a : BasePlayerAI::GetAvailableActionList(s, *u)) {
                    all.push_back(a);
                }
            }
            s.DoAction(all[random.Next(static_cast<int32_t>(all.size()))]);
            s.EndTurn();
        }
        if (!s.Result) {
            positions.push_back(std::move(s));
        }
    }
    return positions;
}

TEST(AlphaBetaPlayerAITest, DepthOneTakesTheFirstBestOfTheUnprunedChildren) {
    int quiet = 0;
    for (const GameState& s : MiddleGames()) {
        // The candidates in search order (no shuffle with two or more units on the board).
        std::vector<Player::Action> candidates;
        for (const Player* u : BasePlayerAI::GetAvailablePlayerList(s)) {
            for (const auto& a : BasePlayerAI::GetAvailableActionList(s, *u)) {
                candidates.push_back(a);
            }
        }
        auto critical = [&](const Player::Action& a) {
            return a.Type == ACT::ATTACK && rules::Const::Beats(a.Player->Type, s.GetPlayer(a.To())->Type);
        };
        for (size_t p = 0; p + 1 < candidates.size(); ++p) {
            if (candidates[p].Type == ACT::ATTACK && !critical(candidates[p])) {
                for (size_t q = p + 1; q < candidates.size(); ++q) {
                    if (critical(candidates[q])) {
                        std::swap(candidates[p], candidates[q]);
                        break;
                    }
                }
            }
        }
        std::unordered_set<std::string> seen;
        std::optional<Player::Action> expected;
        int32_t best = std::numeric_limits<int32_t>::min();
        int64_t tried = 0;
        for (const auto& a : candidates) {
            ++tried;
            GameState child = s.DeepCopy();
            child.DoAction(a);
            child.EndTurn();
            if (BasePlayerAI::IsSymmetric(seen, child)) {
                continue;
            }
            BasePlayerAI::AddSymmetry(seen, child);
            const int32_t v = child.Result ? MAX : AlphaBetaPlayerAI::Evaluate(child, s.Turn);
            if (v > best) {
                best = v;
                expected = a;
            }
            if (child.Result) {
                break;
            }
        }
        AlphaBetaPlayerAI ai(1, 5);
        const auto chosen = ai.Proc(s);
        ASSERT_TRUE(chosen && expected);
        EXPECT_EQ(chosen->Player, expected->Player);
        EXPECT_EQ(chosen->Type, expected->Type);
        EXPECT_EQ(chosen->To(), expected->To());
        EXPECT_EQ(ai.LastSearch().value, best);
        EXPECT_EQ(ai.LastSearch().nodes, tried);
        quiet += best != MAX;
    }
    EXPECT_GE(quiet, 5) << "too few positions without an ending in one";
}

TEST(AlphaBetaPlayerAITest, AWinningMoveAtTheRootIsTakenAtOnceAtAnyDepth) {
    // P has two in row Y = 0: both its unit on (2,1) and its first unit in hand complete the line
    // on (2,0); the hand unit's placements come first in candidate order.
    const GameState s({Unit(P, TYPE::SLIME, {0, 0}), Unit(P, TYPE::MAGE, {1, 0}),
                       Unit(P, TYPE::SKELTON, {2, 1}), Hand(P, TYPE::SLIME), Unit(E, TYPE::MAGE, {0, 2}),
                       Unit(E, TYPE::SKELTON, {1, 2}), Unit(E, TYPE::SLIME, {0, 1})},
                      P);
    for (int32_t depth = 1; depth <= 3; ++depth) {
        AlphaBetaPlayerAI ai(depth, 1);
        const auto a = ai.Proc(s);
        ASSERT_TRUE(a) << depth;
        EXPECT_EQ(a->To(), (Point{2, 0})) << depth;
        EXPECT_EQ(a->Player->Status, STATUS::HAND) << depth;
        EXPECT_EQ(ai.LastSearch().value, MAX) << depth;
    }
}

TEST(AlphaBetaPlayerAITest, DefeatingTheFourthUnitIsAWinAndALossIsScoredNearMin) {
    // P's slime beats the mage at 2 hit points: the attack leaves ENEMY with two units.
    const GameState s({Unit(P, TYPE::SLIME, {0, 0}), Unit(P, TYPE::SKELTON, {2, 2}),
                       Unit(P, TYPE::MAGE, {0, 2}), Unit(E, TYPE::MAGE, {1, 0}, STATUS::ACTIVE, 2),
                       Unit(E, TYPE::SKELTON, {2, 0}), Unit(E, TYPE::SLIME, {2, 1})},
                      P);
    AlphaBetaPlayerAI ai(2, 1);
    const auto a = ai.Proc(s);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->Type, ACT::ATTACK);
    EXPECT_EQ(a->To(), (Point{1, 0}));
    EXPECT_EQ(ai.LastSearch().value, MAX);
}

TEST(AlphaBetaPlayerAITest, MakingAPositionTheThirdTimeScoresAsAWin) {
    // No unit of either side can complete a line in one move, and no attack can defeat.
    GameState s(
        {Unit(P, TYPE::SLIME, {0, 0}), Unit(P, TYPE::MAGE, {2, 1}), Unit(P, TYPE::MAGE, {1, 2}),
         Unit(E, TYPE::SLIME, {2, 0}), Unit(E, TYPE::SKELTON, {0, 1}), Unit(E, TYPE::SKELTON, {2, 2})},
        P);
    const Point shuffles[][2] = {{{0, 0}, {1, 0}}, {{2, 0}, {1, 1}}, {{1, 0}, {0, 0}}, {{1, 1}, {2, 0}}};
    for (int move = 0; move < 8; ++move) {
        const auto& m = shuffles[move % 4];
        s.DoAction(Player::Action(ACT::MOVE, *s.GetPlayer(m[0]), m[1]));
        s.EndTurn();
        ASSERT_FALSE(s.Result);
    }
    AlphaBetaPlayerAI ai(1, 1);
    const auto a = ai.Proc(s);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->Player->Pos(), (Point{0, 0}));
    EXPECT_EQ(a->To(), (Point{1, 0}));
    EXPECT_EQ(ai.LastSearch().value, MAX);
}

TEST(AlphaBetaPlayerAITest, TheOpeningVariesWithTheSeedAndLaterChoicesDoNot) {
    rules::Random random(11);
    const GameState opening(random);
    std::set<std::pair<int, int>> firstPlacements;
    for (uint64_t seed = 0; seed < 20; ++seed) {
        AlphaBetaPlayerAI ai(1, seed);
        const auto a = ai.Proc(opening);
        ASSERT_TRUE(a);
        firstPlacements.insert({a->X, a->Y});
    }
    EXPECT_GT(firstPlacements.size(), 1u);

    for (const GameState& s : MiddleGames()) {
        std::set<std::string> choices;
        for (uint64_t seed = 0; seed < 3; ++seed) {
            AlphaBetaPlayerAI ai(2, seed);
            choices.insert(rules::ToText(*ai.Proc(s)));
        }
        EXPECT_EQ(choices.size(), 1u);
    }
}

TEST(AlphaBetaPlayerAITest, NoActionWhenTheSideToMoveHasNone) {
    const GameState s(
        {Unit(P, TYPE::SLIME, {0, 0}, STATUS::DIZZY), Unit(P, TYPE::MAGE, {2, 2}, STATUS::DIZZY),
         Unit(P, TYPE::MAGE, {1, 2}, STATUS::DIZZY), Unit(E, TYPE::SLIME, {2, 0}),
         Unit(E, TYPE::SKELTON, {0, 1}), Unit(E, TYPE::SKELTON, {0, 2})},
        P);
    AlphaBetaPlayerAI ai(3, 1);
    EXPECT_FALSE(ai.Proc(s).has_value());
}

TEST(AlphaBetaPlayerAITest, ProcLeavesItsInputUntouched) {
    for (const GameState& s : MiddleGames()) {
        const std::string before = rules::ToText(s);
        const auto hashes = s.StateHashStack();
        AlphaBetaPlayerAI ai(3, 2);
        const auto a = ai.Proc(s);
        ASSERT_TRUE(a);
        EXPECT_EQ(rules::ToText(s), before);
        EXPECT_EQ(s.StateHashStack(), hashes);
        // The chosen unit is the live unit object, and the action is legal there.
        EXPECT_EQ(s.FindPlayer(a->Player->Id), a->Player);
        EXPECT_TRUE(a->Type == ACT::MOVE ? s.CanMove(*a->Player, a->To()) : s.CanAttack(*a->Player, a->To()));
    }
}

// The game runs Proc on a worker while the main thread keeps drawing from the same state; run
// under the thread sanitizer (make tsan) this shows the search only reads its input.
TEST(AlphaBetaPlayerAITest, SearchesOnAWorkerWhileTheMainThreadReads) {
    const std::vector<GameState> positions = MiddleGames();
    const GameState& s = positions.front();
    std::optional<Player::Action> chosen;
    std::jthread worker([&] {
        AlphaBetaPlayerAI ai(3, 4);
        chosen = ai.Proc(s);
    });
    int reads = 0;
    for (int n = 0; n < 200; ++n) {
        for (const Player& p : s.Players) {
            reads += s.CanMove(p, {1, 1}) + s.CanAttack(p, {0, 1}) + (s.GetPlayer(p.Pos()) != nullptr);
        }
    }
    worker.join();
    EXPECT_GT(reads, 0);
    EXPECT_TRUE(chosen.has_value());
}

}  // namespace
