// The end of a turn: dizziness, the three endings in their order, and passing the turn.
#include <gtest/gtest.h>

#include "Fixtures.h"
#include "rules/Const.h"
#include "rules/GameState.h"

namespace {

using namespace fixtures;
using rules::GameResult;
using rules::GameState;
using rules::Point;
using ACT = Player::Action::TYPE;

// Plays short games from hand-built positions and reads the outcome from Status, DizzyCount,
// Result and Turn. A turn is DoAction followed by EndTurn, which looks for a line of the side that
// moved before it looks for too few opposing units. Act finds the unit by its cell at the moment
// of the call, so a script must name the cell where the unit stands now, and that cell must be
// occupied.
void Act(GameState& s, ACT type, Point from, Point to) {
    s.DoAction(Player::Action(type, *s.GetPlayer(from), to));
    s.EndTurn();
}

// Units in hand share UNDEFINED_POINT, so the lookup returns the first of them in list order;
// there must be one.
void Place(GameState& s, Point to) {
    s.DoAction(Player::Action(ACT::MOVE, *s.GetPlayer(Player::UNDEFINED_POINT), to));
    s.EndTurn();
}

// The attack sets DizzyCount to 2 and the end of that same turn takes one off, leaving 1. The
// enemy's turn takes nothing off, so the count reaches 0 when the next own turn ends, and the unit
// returns to ACTIVE.
TEST(EndTurnTest, AnAttackerSitsOutItsSidesNextTurn) {
    GameState s({Unit(P, TYPE::SLIME, {0, 0}), Unit(P, TYPE::SLIME, {2, 2}), Unit(P, TYPE::MAGE, {0, 2}),
                 Unit(E, TYPE::SKELTON, {1, 0}), Unit(E, TYPE::SKELTON, {2, 1}), Unit(E, TYPE::MAGE, {1, 2})},
                P);
    Player& attacker = *s.GetPlayer({0, 0});
    Act(s, ACT::ATTACK, {0, 0}, {1, 0});  // own turn k
    EXPECT_EQ(attacker.Status, STATUS::DIZZY);
    EXPECT_EQ(attacker.DizzyCount, 1);
    Act(s, ACT::MOVE, {2, 1}, {2, 0});  // the enemy's turn leaves it alone
    EXPECT_EQ(attacker.DizzyCount, 1);
    // The cell (1, 1) is empty here, so dizziness alone makes the move illegal.
    EXPECT_FALSE(s.CanMove(attacker, {1, 1}));  // own turn k + 1: sits out
    Act(s, ACT::MOVE, {2, 2}, {1, 1});
    EXPECT_EQ(attacker.Status, STATUS::ACTIVE);
    EXPECT_EQ(attacker.DizzyCount, 0);
    Act(s, ACT::MOVE, {2, 0}, {2, 1});
    EXPECT_TRUE(s.CanMove(attacker, {2, 0}));  // own turn k + 2: acts again
}

TEST(EndTurnTest, ThreeInALine) {
    struct Case {
        const char* name;
        GameState state;
        Point from;  // UNDEFINED_POINT: place the first in hand
        Point to;
        std::optional<int> line;  // index in THREE_MARKS_MATRIX, none: no result
    };
    // The dizzy unit starts with DizzyCount 2, so it is still dizzy, with 1 left, when its line
    // wins. In the third case the move to (1, 0) fills both the row y = 0 and the column x = 1,
    // and the row is reported because it has the lower index. In the last case E already holds the
    // row y = 0, but it is P who ends the turn.
    Case cases[] = {
        {"diagonal with a dizzy unit",
         GameState({Unit(P, TYPE::SLIME, {0, 2}, STATUS::DIZZY), Unit(P, TYPE::MAGE, {2, 0}),
                    Unit(P, TYPE::SLIME, {0, 1}), Unit(E, TYPE::MAGE, {2, 2}), Unit(E, TYPE::MAGE, {1, 0}),
                    Unit(E, TYPE::SKELTON, {2, 1})},
                   P),
         {0, 1},
         {1, 1},
         6},
        {"placement from hand",
         GameState({Unit(P, TYPE::SLIME, {0, 0}), Unit(P, TYPE::MAGE, {1, 0}), Hand(P, TYPE::SKELTON),
                    Unit(E, TYPE::MAGE, {2, 2}), Unit(E, TYPE::MAGE, {1, 2}), Unit(E, TYPE::SKELTON, {2, 1})},
                   P),
         Player::UNDEFINED_POINT,
         {2, 0},
         0},
        {"first line in table order when two complete",
         GameState({Unit(P, TYPE::SLIME, {0, 0}), Unit(P, TYPE::MAGE, {2, 0}), Unit(P, TYPE::SLIME, {1, 1}),
                    Unit(P, TYPE::SLIME, {1, 2}), Unit(P, TYPE::SKELTON, {2, 1}), Unit(E, TYPE::MAGE, {0, 2}),
                    Unit(E, TYPE::MAGE, {0, 1}), Unit(E, TYPE::SKELTON, {2, 2})},
                   P),
         {2, 1},
         {1, 0},
         0},
        {"the waiting team's line is not examined",
         GameState({Unit(P, TYPE::SLIME, {0, 2}), Unit(P, TYPE::MAGE, {1, 2}), Unit(P, TYPE::SLIME, {1, 1}),
                    Unit(E, TYPE::MAGE, {0, 0}), Unit(E, TYPE::MAGE, {1, 0}), Unit(E, TYPE::SKELTON, {2, 0})},
                   P),
         {1, 1},
         {2, 1},
         std::nullopt},
    };
    for (Case& c : cases) {
        GameState& s = c.state;
        if (c.from == Player::UNDEFINED_POINT) {
            Place(s, c.to);
        } else {
            Act(s, ACT::MOVE, c.from, c.to);
        }
        if (!c.line) {
            EXPECT_FALSE(s.Result.has_value()) << c.name;
            EXPECT_EQ(s.Turn, E) << c.name;
            continue;
        }
        ASSERT_TRUE(s.Result.has_value()) << c.name;
        EXPECT_EQ(s.Result->Type, GameResult::TYPE::THREE_MARKS) << c.name;
        EXPECT_EQ(s.Result->Team, P) << c.name;
        EXPECT_EQ(s.Result->ThreeMarks, rules::Const::THREE_MARKS_MATRIX[*c.line]) << c.name;
        EXPECT_EQ(s.Turn, P) << c.name;
    }
}

// E counts three units, two of them in hand. SLIME beats MAGE, so the hit takes 2 and removes the
// mage with Hp 2. That leaves two units, which is below the minimum although both could still be
// placed.
TEST(EndTurnTest, DefeatingTheFourthUnitWinsByUnitsEvenWithUnitsInHand) {
    GameState s(
        {Unit(P, TYPE::SLIME, {0, 0}), Unit(P, TYPE::SKELTON, {2, 2}), Unit(P, TYPE::MAGE, {0, 2}),
         Unit(E, TYPE::MAGE, {1, 0}, STATUS::ACTIVE, 2), Hand(E, TYPE::SKELTON), Hand(E, TYPE::SLIME)},
        P);
    Act(s, ACT::ATTACK, {0, 0}, {1, 0});
    ASSERT_TRUE(s.Result.has_value());
    EXPECT_EQ(s.Result->Type, GameResult::TYPE::NUM_OF_UNITS);
    EXPECT_EQ(s.Result->Team, P);
    EXPECT_FALSE(s.Result->ThreeMarks.has_value());
    EXPECT_EQ(s.Turn, P);
}

// E has just two units, so both endings apply once P fills the row y = 0; the line has to be
// tested first.
TEST(EndTurnTest, ALineWinsOverTooFewUnits) {
    GameState s({Unit(P, TYPE::SLIME, {0, 0}), Unit(P, TYPE::MAGE, {1, 0}), Unit(P, TYPE::SKELTON, {2, 1}),
                 Unit(E, TYPE::SKELTON, {2, 2}), Unit(E, TYPE::MAGE, {1, 2})},
                P);
    Act(s, ACT::MOVE, {2, 1}, {2, 0});
    ASSERT_TRUE(s.Result.has_value());
    EXPECT_EQ(s.Result->Type, GameResult::TYPE::THREE_MARKS);
}

TEST(EndTurnTest, TheThirdOccurrenceOfAPositionIsADraw) {
    GameState s({Unit(P, TYPE::SLIME, {0, 0}), Unit(P, TYPE::SKELTON, {2, 2}), Unit(P, TYPE::MAGE, {0, 2}),
                 Unit(E, TYPE::MAGE, {2, 0}), Unit(E, TYPE::SKELTON, {1, 2}), Unit(E, TYPE::SLIME, {2, 1})},
                P);
    // Both sides shuffle one unit back and forth: the position after P's first move recurs
    // after moves 5 and 9.
    const Point shuffles[][2] = {{{0, 0}, {1, 0}}, {{2, 0}, {1, 1}}, {{1, 0}, {0, 0}}, {{1, 1}, {2, 0}}};
    // Moves 4 and 8 restore the starting position, yet no draw may come by then: the start itself
    // isn't on the hash stack, so after move 8 that position has been recorded only twice. The
    // ninth move records the position after move 1 for the third time.
    for (int move = 0; move < 8; ++move) {
        const auto& m = shuffles[move % 4];
        Act(s, ACT::MOVE, m[0], m[1]);
        ASSERT_FALSE(s.Result.has_value()) << "move " << move;
    }
    Act(s, ACT::MOVE, {0, 0}, {1, 0});
    ASSERT_TRUE(s.Result.has_value());
    EXPECT_EQ(s.Result->Type, GameResult::TYPE::DRAW);
    EXPECT_FALSE(s.Result->Team.has_value());
    EXPECT_EQ(s.Turn, P);  // the team that made the last move
    EXPECT_EQ(s.StateHashStack().size(), 9u);
}

}  // namespace
