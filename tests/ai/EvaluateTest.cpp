// The leaf evaluation on hand-made positions with known sums.
#include <gtest/gtest.h>

#include "../rules/Fixtures.h"
#include "ai/AlphaBetaPlayerAI.h"

namespace {

using namespace fixtures;
using ai::AlphaBetaPlayerAI;
using rules::GameState;

// Six units a side: the listed board units, the rest in hand, all with 3 hit points.
GameState WithHands(std::list<Player> board, TEAM turn) {
    // PLAYER is filled up before ENEMY, so with an empty board the front unit belongs to PLAYER
    // and the back one to ENEMY. The known-position test relies on this when it lowers hit points
    // at either end.
    for (TEAM team : {P, E}) {
        int count = 0;
        for (const Player& p : board) {
            count += p.Team == team;
        }
        // Continues from the number of units already listed, so a side with six or more gets no
        // hand units.
        for (; count < 6; ++count) {
            board.push_back(Hand(team, TYPE::SKELTON));
        }
    }
    return GameState(std::move(board), turn);
}

TEST(EvaluateTest, KnownPositions) {
    struct Case {
        const char* name;
        GameState state;
        int32_t expected;  // for PLAYER
    };
    GameState firstMover = WithHands({}, P);
    firstMover.Players.back().Hp = 2;  // the enemy moved first and is one hit point down
    GameState weakOwn = WithHands({}, P);
    weakOwn.Players.front().Hp = 2;
    // The sums are left split into their terms. Both sides have six units, so the unit count
    // cancels and hit points weigh 100 each. In the facing case PLAYER has 18 and ENEMY 5 * 3 + 1
    // = 16, which gives the +200 beside the -10.
    const Case cases[] = {
        {"empty board, not the first mover", firstMover, 100 - 100},
        {"empty board, first mover", weakOwn, -100 - 100},
        {"two in a row with the third cell empty",
         WithHands({Unit(P, TYPE::SLIME, {0, 0}), Unit(P, TYPE::MAGE, {1, 0})}, P), 900},
        {"a dizzy unit counts like an active one",
         WithHands({Unit(P, TYPE::SLIME, {0, 0}, STATUS::DIZZY), Unit(P, TYPE::MAGE, {1, 0})}, E), 900},
        {"three in a row",
         WithHands({Unit(P, TYPE::SLIME, {0, 0}), Unit(P, TYPE::MAGE, {1, 0}), Unit(P, TYPE::MAGE, {2, 0})},
                   P),
         1001000},
        {"two open lines of the opponent",
         WithHands({Unit(E, TYPE::SLIME, {0, 0}), Unit(E, TYPE::MAGE, {1, 0}), Unit(E, TYPE::MAGE, {0, 1})},
                   P),
         -3000 - 3000 - 1000000 - 100},
        {"opening pattern: edge against centre",
         WithHands({Unit(P, TYPE::SLIME, {1, 0}), Unit(E, TYPE::MAGE, {1, 1})}, P), -1000000 + 10 - 100},
        {"corner against centre costs nothing",
         WithHands({Unit(P, TYPE::SLIME, {0, 0}), Unit(E, TYPE::MAGE, {1, 1})}, P), -100},
        {"facing: beaten by a neighbour, one unit more",
         WithHands({Unit(P, TYPE::SLIME, {0, 0}), Unit(P, TYPE::MAGE, {2, 1}), Unit(P, TYPE::MAGE, {1, 2}),
                    Unit(E, TYPE::SKELTON, {1, 0}, STATUS::ACTIVE, 1)},
                   P),
         -10 + 200},
    };
    for (const Case& c : cases) {
        // The score is taken from PLAYER's view whoever is to move: the dizzy case has ENEMY to
        // move and still expects the same 900.
        EXPECT_EQ(AlphaBetaPlayerAI::Evaluate(c.state, P), c.expected) << c.name;
    }
}

TEST(EvaluateTest, UnitCountAndHitPointsCountForAndAgainst) {
    GameState s =
        WithHands({Unit(P, TYPE::SLIME, {0, 0}), Unit(E, TYPE::MAGE, {2, 2}, STATUS::ACTIVE, 1)}, P);
    // Takes away just the hand units that WithHands added, so ENEMY keeps its mage on the board
    // with 1 hit point.
    s.Players.remove_if(
        [](const Player& p) { return p.Team == E && p.Status == STATUS::HAND && p.Type == TYPE::SKELTON; });
    // ENEMY: 1 unit left at 1 hp; PLAYER: 6 units at 3 hp.
    EXPECT_EQ(AlphaBetaPlayerAI::Evaluate(s, P), 10000 * 5 + 100 * (18 - 1) - 100);
    // The two views are not exact negatives, because the last -100 is charged in both: 50000 +
    // 1700 - 100 = 51600 for PLAYER, but -50000 - 1700 - 100 = -51800 for ENEMY.
    EXPECT_EQ(AlphaBetaPlayerAI::Evaluate(s, E), -10000 * 5 - 100 * (18 - 1) - 100);
}

}  // namespace
