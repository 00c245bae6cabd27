// The Master level: legal answers, endings taken, the budget and the token honoured, and a table
// that carries nothing stale from one decision into the next.
#include "ai/MasterPlayerAI.h"

#include <gtest/gtest.h>

#include <chrono>

#include "Positions.h"
#include "ai/Levels.h"

namespace {

using ai::MasterPlayerAI;
using arena::PositionKind;
using rules::GameState;
using rules::Player;
using namespace std::chrono_literals;

// The unit is looked up by Id in s itself, and a missing one or one of the other side fails.
// Whatever is not a move is checked as an attack.
bool Legal(const GameState& s, const Player::Action& a) {
    const Player* unit = s.FindPlayer(a.Player->Id);
    return unit != nullptr && unit->Team == s.Turn &&
           (a.Type == Player::Action::TYPE::MOVE ? s.CanMove(*unit, a.To()) : s.CanAttack(*unit, a.To()));
}

TEST(MasterPlayerAITest, AnswersLegallyAndTakesAWinningActionWhenThereIsOne) {
    MasterPlayerAI master(1, 10s, 4);
    for (PositionKind kind : arena::ALL_POSITION_KINDS) {
        for (uint64_t seed = 1; seed <= 8; ++seed) {
            const GameState s = arena::GeneratePosition(seed, kind);
            const auto action = master.Proc(s);
            ASSERT_TRUE(action) << arena::PositionKindName(kind) << " " << seed;
            EXPECT_TRUE(Legal(s, *action)) << arena::PositionKindName(kind) << " " << seed;
            // The answer is checked without the search: each action of the side to move is played
            // on a copy. s itself stays as it was, so s.Turn still names the mover after the
            // copy's EndTurn.
            bool canWin = false;
            for (const Player* u : ai::BasePlayerAI::GetAvailablePlayerList(s)) {
                for (const auto& a : ai::BasePlayerAI::GetAvailableActionList(s, *u)) {
                    GameState child = s.DeepCopy();
                    child.DoAction(a);
                    child.EndTurn();
                    canWin = canWin || (child.Result && child.Result->Team == s.Turn);
                }
            }
            // Several actions may win, so the chosen one need not match a certain move; it must
            // only end the match for its mover.
            if (canWin) {
                GameState after = s.DeepCopy();
                after.DoAction(*action);
                after.EndTurn();
                ASSERT_TRUE(after.Result) << arena::PositionKindName(kind) << " " << seed;
                EXPECT_EQ(after.Result->Team, s.Turn) << arena::PositionKindName(kind) << " " << seed;
            }
        }
    }
}

// The stop is requested before Proc starts. The first iteration still runs to its end, which is
// why there is an action to return, and with a budget of 60 seconds it can't be the clock that
// ends the search.
TEST(MasterPlayerAITest, AStoppedTokenEndsTheSearchAfterTheFirstIteration) {
    const GameState s = arena::GeneratePosition(3, PositionKind::MIDDLE);
    std::stop_source source;
    source.request_stop();
    MasterPlayerAI master(1, 60s);
    const auto start = std::chrono::steady_clock::now();
    const auto action = master.Proc(s, source.get_token());
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
    ASSERT_TRUE(action);
    EXPECT_TRUE(Legal(s, *action));
    EXPECT_EQ(master.LastSearch().depth, 1);
}

TEST(MasterPlayerAITest, TheBudgetEndsTheDeepening) {
    const GameState s = arena::GeneratePosition(5, PositionKind::CROWDED);
    MasterPlayerAI master(1, 50ms);
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(master.Proc(s));
    // Generous: the point is that forty plies are not searched, not how close the stop is.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
    EXPECT_LT(master.LastSearch().depth, MasterPlayerAI::MAX_DEPTH);
}

TEST(MasterPlayerAITest, ADecisionDoesNotDependOnTheOnesBefore) {
    // With the depth fixed, what the table kept from earlier decisions must not change an answer.
    MasterPlayerAI used(1, 60s, 5);
    // The same seeds come back in the second loop, so the table may already hold entries for these
    // very positions.
    for (uint64_t seed = 1; seed <= 6; ++seed) {
        used.Proc(arena::GeneratePosition(seed, PositionKind::REPETITION));
    }
    for (uint64_t seed = 1; seed <= 6; ++seed) {
        const GameState s = arena::GeneratePosition(seed, PositionKind::REPETITION);
        // Both players get the same s, so Ids can be compared. The 60 seconds have to outlast
        // depth 5: if time ran out, the two could stop at different depths and differ for that
        // reason.
        MasterPlayerAI fresh(1, 60s, 5);
        const auto expected = fresh.Proc(s);
        const auto actual = used.Proc(s);
        ASSERT_TRUE(expected && actual);
        EXPECT_EQ(actual->Player->Id, expected->Player->Id) << seed;
        EXPECT_EQ(actual->To(), expected->To()) << seed;
        EXPECT_EQ(used.LastSearch().value, fresh.LastSearch().value) << seed;
    }
}

TEST(MasterPlayerAITest, TheFourthLevelIsTheMaster) {
    // The cast gives null for any other class, so level 2 serves as the counter-check.
    EXPECT_NE(dynamic_cast<MasterPlayerAI*>(ai::MakeLevelPlayerAI(ai::MASTER_LEVEL, 1).get()), nullptr);
    EXPECT_EQ(dynamic_cast<MasterPlayerAI*>(ai::MakeLevelPlayerAI(2, 1).get()), nullptr);
}

}  // namespace
