// The opponents' shared helpers: which units may act and in what order, the actions of a unit,
// and position keys under the grid symmetries.
#include "ai/BasePlayerAI.h"

#include <gtest/gtest.h>

#include "../rules/Fixtures.h"

namespace {

using namespace fixtures;
using ai::BasePlayerAI;
using rules::Const;
using rules::GameState;
using rules::Point;
using ACT = Player::Action::TYPE;

// Of the side to move, only the first hand unit in list order is offered, and it leads. The active
// board units follow in reverse list order. The enemy, the dizzy mage and the two later hand units
// drop out, which leaves three entries.
TEST(BasePlayerAITest, AvailableUnitsPutTheFirstInHandFirstAndSkipDizzyUnits) {
    const GameState s({Unit(E, TYPE::SLIME, {2, 2}), Unit(P, TYPE::SLIME, {0, 0}),
                       Unit(P, TYPE::MAGE, {1, 0}, STATUS::DIZZY), Unit(P, TYPE::SKELTON, {2, 0}),
                       Hand(P, TYPE::MAGE), Hand(P, TYPE::SLIME), Hand(P, TYPE::SKELTON)},
                      P);
    const auto list = BasePlayerAI::GetAvailablePlayerList(s);
    ASSERT_EQ(list.size(), 3u);
    // The extra step passes over the dizzy mage, so a1 is the slime, a2 the board skelton and h1
    // the hand mage. The checks compare addresses: the returned pointers must lead into s.Players,
    // and s has to outlive them.
    auto it = s.Players.begin();
    const Player& a1 = *++it;
    ++it;
    const Player& a2 = *++it;
    const Player& h1 = *++it;
    EXPECT_EQ(list[0], &h1);
    EXPECT_EQ(list[1], &a2);
    EXPECT_EQ(list[2], &a1);
}

TEST(BasePlayerAITest, ActionsAreInColumnMajorCellOrder) {
    const GameState empty({Hand(P, TYPE::SLIME), Hand(P, TYPE::MAGE), Hand(E, TYPE::MAGE)}, P);
    const auto placements = BasePlayerAI::GetAvailableActionList(empty, empty.Players.front());
    // x is the outer index and y the inner one, so (0, 1) comes before (1, 0). The empty-board
    // test below depends on this order.
    const Point order[] = {{0, 0}, {0, 1}, {0, 2}, {1, 0}, {1, 1}, {1, 2}, {2, 0}, {2, 1}, {2, 2}};
    ASSERT_EQ(placements.size(), 9u);
    for (size_t i = 0; i < 9; ++i) {
        EXPECT_EQ(placements[i].Type, ACT::MOVE);
        EXPECT_EQ(placements[i].To(), order[i]);
        EXPECT_EQ(placements[i].Player, &empty.Players.front());
    }

    // An enemy on the left and one diagonally: one attack, moves to the six empty cells.
    const GameState s(
        {Unit(P, TYPE::SLIME, {1, 1}), Unit(E, TYPE::MAGE, {0, 1}), Unit(E, TYPE::MAGE, {2, 2})}, P);
    // Nine cells less three occupied ones give six moves, corners such as (0, 0) included. The
    // mage at (2, 2) touches only diagonally and yields no attack, so the total is 6 + 1 = 7.
    const auto actions = BasePlayerAI::GetAvailableActionList(s, s.Players.front());
    int attacks = 0;
    for (const auto& a : actions) {
        if (a.Type == ACT::ATTACK) {
            ++attacks;
            EXPECT_EQ(a.To(), (Point{0, 1}));
        }
    }
    EXPECT_EQ(attacks, 1);
    EXPECT_EQ(actions.size(), 7u);
}

TEST(BasePlayerAITest, KeysDescribeTheBoardThroughASymmetry) {
    const GameState s({Unit(P, TYPE::MAGE, {0, 0}), Hand(E, TYPE::SLIME)}, E);
    // After the prefix, a board unit writes team, type, hit points, x and y, here 0, 2, 3, 0, 0.
    // The hand unit leaves no trace, and matrix 4 carries the same cell to (2, 2).
    EXPECT_EQ(BasePlayerAI::GetHashValue(s, Const::SYMMETRY_MATRIX[0]), "B__0_2_3_0_0__");
    EXPECT_EQ(BasePlayerAI::GetHashValue(s, Const::SYMMETRY_MATRIX[4]), "B__0_2_3_2_2__");
    const GameState two({Unit(E, TYPE::SKELTON, {1, 2}, STATUS::ACTIVE, 2), Unit(P, TYPE::SLIME, {0, 1})}, P);
    // The slime at (0, 1) is written before the skelton at (1, 2) although it stands second in the
    // list, so the key does not follow list order.
    EXPECT_EQ(BasePlayerAI::GetHashValue(two, Const::SYMMETRY_MATRIX[0]), "B__0_0_3_0_1__1_1_2_1_2__");
}

TEST(BasePlayerAITest, AQuarterTurnedPositionIsSymmetricAndADifferentOneIsNot) {
    // (x, y) -> (2 - y, x) is SYMMETRY_MATRIX[5].
    const GameState a(
        {Unit(P, TYPE::MAGE, {0, 0}), Unit(E, TYPE::SLIME, {1, 0}), Unit(P, TYPE::SLIME, {2, 1})}, P);
    // The turn takes (0, 0) to (2, 0), (1, 0) to (2, 1) and (2, 1) to (1, 2). The side to move
    // differs too and must not matter.
    const GameState turned(
        {Unit(P, TYPE::MAGE, {2, 0}), Unit(E, TYPE::SLIME, {2, 1}), Unit(P, TYPE::SLIME, {1, 2})}, E);
    // The last unit stands on a corner instead of an edge cell, and no symmetry of the grid maps
    // one onto the other.
    const GameState other(
        {Unit(P, TYPE::MAGE, {0, 0}), Unit(E, TYPE::SLIME, {1, 0}), Unit(P, TYPE::SLIME, {2, 2})}, P);
    std::unordered_set<std::string> seen;
    EXPECT_FALSE(BasePlayerAI::IsSymmetric(seen, a));
    BasePlayerAI::AddSymmetry(seen, a);
    EXPECT_TRUE(BasePlayerAI::IsSymmetric(seen, a));
    EXPECT_TRUE(BasePlayerAI::IsSymmetric(seen, turned));
    EXPECT_FALSE(BasePlayerAI::IsSymmetric(seen, other));
}

TEST(BasePlayerAITest, DizzinessHandsAndIdentitiesDoNotChangeTheKey) {
    const GameState a({Unit(P, TYPE::MAGE, {0, 0}), Unit(E, TYPE::SLIME, {1, 1}, STATUS::DIZZY),
                       Hand(P, TYPE::SLIME), Hand(E, TYPE::MAGE)},
                      P);
    const GameState b(
        {Unit(P, TYPE::MAGE, {0, 0}, STATUS::DIZZY), Unit(E, TYPE::SLIME, {1, 1}), Hand(E, TYPE::SKELTON)},
        E);
    for (const auto& m : Const::SYMMETRY_MATRIX) {
        EXPECT_EQ(BasePlayerAI::GetHashValue(a, m), BasePlayerAI::GetHashValue(b, m));
    }
}

TEST(BasePlayerAITest, OnAnEmptyBoardCornersAndEdgesFallIntoOneClassEach) {
    const GameState empty({Hand(P, TYPE::SLIME), Hand(E, TYPE::SLIME)}, P);
    const auto placements = BasePlayerAI::GetAvailableActionList(empty, empty.Players.front());
    std::unordered_set<std::string> seen;
    std::vector<Point> searched;
    for (const auto& a : placements) {
        GameState child = empty.DeepCopy();
        child.DoAction(a);
        if (!BasePlayerAI::IsSymmetric(seen, child)) {
            BasePlayerAI::AddSymmetry(seen, child);
            searched.push_back(a.To());
        }
    }
    // The other corners fold into (0, 0) and the other edge cells into (0, 1). The first cell met
    // represents its class, so three of nine children remain to be searched.
    EXPECT_EQ(searched, (std::vector<Point>{{0, 0}, {0, 1}, {1, 1}}));
}

}  // namespace
