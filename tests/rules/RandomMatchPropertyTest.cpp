// Hundreds of seeded random matches played to the end, with the rules' invariants checked
// after every turn.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <vector>

#include "rules/Const.h"
#include "rules/GameState.h"

namespace {

using rules::Const;
using rules::GameResult;
using rules::GameState;
using rules::Player;
using rules::Point;

// Plays seeded matches with legal actions picked at random and checks the board after each turn.
// LegalActions asks CanMove and CanAttack about the units of the side in Turn on all cells of the
// grid, so its result runs in list order, then by x, then by y. A turn is one DoAction followed by
// one EndTurn, and the board checks come after both. What the previous turn left behind is carried
// in lastDizzy, and endings counts the results over all seeds.
std::vector<Player::Action> LegalActions(const GameState& s) {
    std::vector<Player::Action> actions;
    for (const Player& p : s.Players) {
        if (p.Team != s.Turn) {
            continue;
        }
        for (int32_t x = 0; x < Const::NUM_OF_GRID_COLUMNS; ++x) {
            for (int32_t y = 0; y < Const::NUM_OF_GRID_ROWS; ++y) {
                if (s.CanMove(p, {x, y})) {
                    actions.emplace_back(Player::Action::TYPE::MOVE, p, Point{x, y});
                } else if (s.CanAttack(p, {x, y})) {
                    actions.emplace_back(Player::Action::TYPE::ATTACK, p, Point{x, y});
                }
            }
        }
    }
    return actions;
}

TEST(RandomMatchPropertyTest, InvariantsHoldAfterEveryTurn) {
    std::map<GameResult::TYPE, int> endings;
    for (uint64_t seed = 1; seed <= 300; ++seed) {
        // One generator feeds both the set-up and the choice of actions, so the seed settles the
        // whole match.
        rules::Random random(seed);
        GameState s(random);
        std::map<std::string, int> lastDizzy;  // Id -> DizzyCount seen after the previous turn
        int turns = 0;
        // The cap of 2000 turns stops a match that doesn't finish; the check after the loop then
        // reports its seed.
        while (!s.Result && turns < 2000) {
            const auto actions = LegalActions(s);
            // Must come before the draw below, which needs at least one action to pick from.
            ASSERT_FALSE(actions.empty()) << "seed " << seed;  // with 6 units a side never runs dry
            const Player::Action& a = actions[random.Next(static_cast<int32_t>(actions.size()))];
            const Player::TEAM mover = s.Turn;
            if (a.Player->Status == Player::STATUS::HAND) {
                ASSERT_TRUE(s.IsFirstInHand(*a.Player));
                for (const Player& p : s.Players) {  // it is the first of its team's hand in list order
                    if (p.Team == mover && p.Status == Player::STATUS::HAND) {
                        ASSERT_EQ(p.Id, a.Player->Id);
                        break;
                    }
                }
            }
            // Kept by value for the checks after the turn, which look the unit up again by Id.
            const std::string actorId = a.Player->Id;
            const bool attack = a.Type == Player::Action::TYPE::ATTACK;
            s.DoAction(a);
            s.EndTurn();
            ++turns;

            std::set<std::pair<int, int>> cells;
            for (const Player& p : s.Players) {
                ASSERT_GE(p.Hp, 1) << "a defeated unit stays in the game";
                ASSERT_LE(p.Hp, p.MaxHp);
                if (p.Status == Player::STATUS::HAND) {
                    ASSERT_EQ(p.Pos(), Player::UNDEFINED_POINT);
                } else {
                    ASSERT_TRUE(Const::OnGrid(p.Pos()));
                    // The second member is false when the cell was already in the set.
                    ASSERT_TRUE(cells.insert({p.X, p.Y}).second) << "two units on a cell, seed " << seed;
                }
                // Dizziness: 1 left right after attacking, and it runs out at the next own turn end.
                if (p.Status == Player::STATUS::DIZZY) {
                    ASSERT_EQ(p.DizzyCount, 1);
                }
                const auto seen = lastDizzy.find(p.Id);
                // Picks the mover's units that entered this turn with one count left. A unit that
                // attacks in turn 1 is stored with 1, still has 1 after the enemy's turn 2, and
                // must be ACTIVE after turn 3. On a match's first turn lastDizzy is empty and
                // nothing is picked.
                if (p.Team == mover && seen != lastDizzy.end() && seen->second == 1 && p.Id != actorId) {
                    ASSERT_EQ(p.Status, Player::STATUS::ACTIVE) << "dizziness did not run out";
                }
            }
            if (attack) {
                ASSERT_EQ(s.FindPlayer(actorId)->Status, Player::STATUS::DIZZY);
            }
            // Refilled only after the checks above, which need the counts from before this turn.
            // Clearing drops the Ids of defeated units.
            lastDizzy.clear();
            for (const Player& p : s.Players) {
                lastDizzy[p.Id] = p.DizzyCount;
            }

            if (s.Result) {
                const GameResult& r = *s.Result;
                ASSERT_EQ(s.Turn, mover) << "Turn names the last mover";
                switch (r.Type) {
                    case GameResult::TYPE::THREE_MARKS:
                        ASSERT_EQ(r.Team, mover);
                        ASSERT_TRUE(r.ThreeMarks.has_value());
                        for (Point c : *r.ThreeMarks) {
                            ASSERT_EQ(s.GetPlayer(c)->Team, mover);
                        }
                        break;
                    case GameResult::TYPE::NUM_OF_UNITS:
                        ASSERT_EQ(r.Team, mover);
                        ASSERT_LT(s.GetNumOfPlayers(Player::OppositeTeam(mover)), Const::MIN_NUM_OF_UNITS);
                        ASSERT_FALSE(r.ThreeMarks.has_value());
                        break;
                    case GameResult::TYPE::DRAW:
                        ASSERT_FALSE(r.Team.has_value());
                        ASSERT_FALSE(r.ThreeMarks.has_value());
                        break;
                    default:
                        FAIL() << "the rules never end a match as UNDEFINED";
                }
                ++endings[r.Type];
            } else {
                ASSERT_EQ(s.Turn, Player::OppositeTeam(mover));
            }
        }
        ASSERT_TRUE(s.Result.has_value()) << "seed " << seed << " did not end";
    }
    // Only a line is required to turn up in the 300 matches; an ending that never came up would
    // read as 0 here.
    EXPECT_GT(endings[GameResult::TYPE::THREE_MARKS], 0);
}

}  // namespace
