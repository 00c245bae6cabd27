// The game state: set-up, rule queries, the two action steps and deep copies.
#include "rules/GameState.h"

#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <map>

#include "Fixtures.h"

namespace {

using namespace fixtures;
using rules::GameState;
using rules::Point;
using ACT = Player::Action::TYPE;

// Checks the match rules on positions small enough to read. The set-up tests deal from a seeded
// Random; the query and action tests start from QueryTest's one hand-built board, made anew for
// each test. A turn is one DoAction, which in these tests returns true only when an attack defeats
// its target, followed by one EndTurn, and finished turns show in the hash stack. The last test
// breaks that order and other preconditions on purpose and expects the program to stop.
TEST(GameStateTest, SetUpDealsTwoOfEachTypeAndWeakensTheFirstMoversLastUnit) {
    for (uint64_t seed = 0; seed < 20; ++seed) {
        rules::Random random(seed);
        const GameState s(random);
        ASSERT_EQ(s.Players.size(), 12u);
        std::map<std::pair<TEAM, TYPE>, int> counts;
        int weakened = 0;
        const Player* lastOfMover = nullptr;
        int index = 0;
        for (const Player& p : s.Players) {
            EXPECT_EQ(p.Team, index < 6 ? P : E);
            EXPECT_EQ(p.Status, STATUS::HAND);
            EXPECT_EQ(p.Pos(), Player::UNDEFINED_POINT);
            EXPECT_EQ(p.MaxHp, 3);
            ++counts[{p.Team, p.Type}];
            // `lastOfMover` is overwritten at each unit of s.Turn's team and so ends on its sixth.
            // A count of 1 here, together with Hp 2 on that unit, means that no other unit was
            // weakened.
            weakened += p.Hp == 2;
            if (p.Team == s.Turn) {
                lastOfMover = &p;
            }
            ++index;
        }
        // Two teams by three types make 6 keys, and two units of each make the 12.
        EXPECT_EQ(counts.size(), 6u);
        for (const auto& [key, n] : counts) {
            EXPECT_EQ(n, 2);
        }
        EXPECT_EQ(weakened, 1);
        EXPECT_EQ(lastOfMover->Hp, 2);
        EXPECT_FALSE(s.Result.has_value());
        EXPECT_TRUE(s.StateHashStack().empty());
    }
}

TEST(GameStateTest, SameSeedSameSetUpAndSeedsVary) {
    std::map<std::string, int> setups;
    int firstMoverPlayer = 0;
    for (uint64_t seed = 0; seed < 40; ++seed) {
        rules::Random a(seed), b(seed);
        const GameState s(a), t(b);
        std::string order;
        auto it = t.Players.begin();
        for (const Player& p : s.Players) {
            EXPECT_EQ(p.Type, it->Type);
            EXPECT_EQ(p.Hp, it->Hp);
            order += std::to_string(static_cast<int>(p.Type));
            ++it;
        }
        EXPECT_EQ(s.Turn, t.Turn);
        firstMoverPlayer += s.Turn == P;
        ++setups[order];
    }
    // Two each of three types can be ordered in 6!/(2!*2!*2!) = 90 ways a side, 8100 for both, so
    // 40 fair deals should hardly ever repeat. The seeds are fixed, so the count does not vary
    // from run to run.
    EXPECT_GT(setups.size(), 30u);
    // A fair choice gives about 20 of 40; the wide band of 6 to 34 catches a first mover that
    // hardly varies.
    EXPECT_GT(firstMoverPlayer, 5);
    EXPECT_LT(firstMoverPlayer, 35);
}

// A board used by the query tests:
//   y=0: P slime (0,0)   E mage (1,0)    .
//   y=1: P dizzy (0,1)   P skelton(1,1)  .
//   y=2: .               .               E slime (2,2)
// with P hand [mage, slime] and E hand [skelton].
class QueryTest : public ::testing::Test {
  public:
    // The order of the list matters: HandUnit counts on P's three board units standing first, and
    // a hand is placed in list order, here the mage before the slime.
    GameState s{{Unit(P, TYPE::SLIME, {0, 0}), Unit(P, TYPE::MAGE, {0, 1}, STATUS::DIZZY),
                 Unit(P, TYPE::SKELTON, {1, 1}), Hand(P, TYPE::MAGE), Hand(P, TYPE::SLIME),
                 Unit(E, TYPE::MAGE, {1, 0}), Unit(E, TYPE::SLIME, {2, 2}), Hand(E, TYPE::SKELTON)},
                P};
    Player& At(Point p) { return *s.GetPlayer(p); }
    // Counts by place in the list, not by status, so HandUnit(0) still names the same unit after
    // it has been placed on the board.
    Player& HandUnit(int n) {
        auto it = s.Players.begin();
        std::advance(it, 3 + n);
        return *it;
    }
};

TEST_F(QueryTest, GetPlayerAndCounts) {
    EXPECT_EQ(s.GetPlayer({2, 0}), nullptr);
    EXPECT_EQ(At({1, 0}).Type, TYPE::MAGE);
    // Units in hand all sit at UNDEFINED_POINT, so this finds the first of them in the list, P's
    // mage.
    EXPECT_EQ(s.GetPlayer(Player::UNDEFINED_POINT), &HandUnit(0));
    EXPECT_EQ(s.GetNumOfPlayers(P), 5);
    EXPECT_EQ(s.GetNumOfPlayers(E), 3);
    EXPECT_TRUE(s.IsFirstInHand(HandUnit(0)));
    EXPECT_FALSE(s.IsFirstInHand(HandUnit(1)));
    // Adjacent means one step along a row or a column: (1,1) and (2,2) differ in both coordinates,
    // and a cell is not its own neighbour.
    EXPECT_TRUE(GameState::Adjacent({1, 1}, {1, 0}));
    EXPECT_FALSE(GameState::Adjacent({1, 1}, {2, 2}));
    EXPECT_FALSE(GameState::Adjacent({1, 1}, {1, 1}));
}

TEST_F(QueryTest, MovesAndAttacks) {
    struct Case {
        const char* name;
        std::function<Player&(QueryTest&)> unit;
        Point to;
        bool canMove;
        bool canAttack;
    };
    // Both questions are put to each row, and no row answers yes to both: a move needs an empty
    // cell, an attack an enemy next to the unit. The first row goes two cells, past the enemy on
    // (1,0), so a move is neither bound to adjacent cells nor blocked by units in the way.
    const Case cases[] = {
        {"active to far empty corner",
         [](QueryTest& t) -> Player& {
             return t.At({0, 0});
         },
         {2, 0},
         true,
         false},
        {"active onto own unit",
         [](QueryTest& t) -> Player& {
             return t.At({0, 0});
         },
         {1, 1},
         false,
         false},
        {"active attacks adjacent enemy",
         [](QueryTest& t) -> Player& {
             return t.At({0, 0});
         },
         {1, 0},
         false,
         true},
        {"active: diagonal enemy",
         [](QueryTest& t) -> Player& {
             return t.At({1, 1});
         },
         {2, 2},
         false,
         false},
        {"active: adjacent enemy",
         [](QueryTest& t) -> Player& {
             return t.At({1, 1});
         },
         {1, 0},
         false,
         true},
        {"active: adjacent own unit",
         [](QueryTest& t) -> Player& {
             return t.At({1, 1});
         },
         {0, 1},
         false,
         false},
        {"active: adjacent empty",
         [](QueryTest& t) -> Player& {
             return t.At({1, 1});
         },
         {2, 1},
         true,
         false},
        {"dizzy moves nowhere",
         [](QueryTest& t) -> Player& {
             return t.At({0, 1});
         },
         {0, 2},
         false,
         false},
        {"dizzy attacks nobody",
         [](QueryTest& t) -> Player& {
             return t.At({0, 1});
         },
         {0, 0},
         false,
         false},
        {"first in hand placed anywhere",
         [](QueryTest& t) -> Player& { return t.HandUnit(0); },
         {2, 1},
         true,
         false},
        {"second in hand not placed",
         [](QueryTest& t) -> Player& { return t.HandUnit(1); },
         {2, 1},
         false,
         false},
        {"hand never attacks", [](QueryTest& t) -> Player& { return t.HandUnit(0); }, {1, 0}, false, false},
    };
    for (const Case& c : cases) {
        Player& unit = c.unit(*this);
        EXPECT_EQ(s.CanMove(unit, c.to), c.canMove) << c.name;
        EXPECT_EQ(s.CanAttack(unit, c.to), c.canAttack) << c.name;
    }
}

TEST_F(QueryTest, PlacingTheFirstInHandMakesTheNextFirst) {
    Player& first = HandUnit(0);
    EXPECT_FALSE(s.DoAction(Player::Action(ACT::MOVE, first, {2, 1})));
    EXPECT_EQ(first.Status, STATUS::ACTIVE);
    EXPECT_EQ(first.Pos(), (Point{2, 1}));
    EXPECT_TRUE(s.IsFirstInHand(HandUnit(1)));
    EXPECT_TRUE(s.CanMove(HandUnit(1), {2, 0}));
}

TEST_F(QueryTest, ADefeatingAttackRemovesTheTargetAndFreesItsCell) {
    // Taken before the attack and read after it: removing the defeated mage must leave references
    // to other units valid.
    Player& skelton = At({1, 1});
    At({1, 0}).Hp = 1;  // a skelton hits a mage for 1
    EXPECT_TRUE(s.DoAction(Player::Action(ACT::ATTACK, skelton, {1, 0})));
    EXPECT_EQ(s.GetNumOfPlayers(E), 2);
    EXPECT_EQ(s.GetPlayer({1, 0}), nullptr);
    EXPECT_EQ(skelton.Status, STATUS::DIZZY);  // the acting unit object survives the removal
    EXPECT_TRUE(s.CanMove(At({0, 0}), {1, 0}));
}

TEST_F(QueryTest, AnActionOnACopyOfTheUnitActsOnTheUnitWithItsId) {
    const Player copy = At({0, 0}).DeepCopy();
    EXPECT_FALSE(s.DoAction(Player::Action(ACT::MOVE, copy, {2, 0})));
    // The copy keeps the Id of its original, and by that Id the action finds and moves the slime
    // that `s` itself holds.
    EXPECT_EQ(s.GetPlayer({2, 0})->Id, copy.Id);
    // Unit builds a new Player whose Id `s` does not hold, so the action returns false and changes
    // nothing.
    const Player stranger = Unit(P, TYPE::SLIME, {2, 1});
    EXPECT_FALSE(s.DoAction(Player::Action(ACT::MOVE, stranger, {0, 2})));
    EXPECT_EQ(s.GetPlayer({0, 2}), nullptr);
}

TEST_F(QueryTest, DeepCopyIsIndependent) {
    // One finished turn first, so that the copies are compared with some hash history behind them.
    s.DoAction(Player::Action(ACT::MOVE, At({0, 0}), {2, 0}));
    s.EndTurn();
    // `auto` takes the stack by value, so a later change inside `s` would show against it.
    const auto hashes = s.StateHashStack();
    const GameState before = s.DeepCopy();
    GameState copy = s.DeepCopy();
    Player& attacker = *copy.GetPlayer({1, 1});
    copy.GetPlayer({1, 0})->Hp = 1;
    copy.DoAction(Player::Action(ACT::ATTACK, attacker, {1, 0}));
    copy.EndTurn();
    EXPECT_EQ(s.Players.size(), before.Players.size());
    auto it = before.Players.begin();
    for (const Player& p : s.Players) {
        EXPECT_TRUE(p == *it++);
    }
    EXPECT_EQ(s.Turn, before.Turn);
    EXPECT_EQ(s.StateHashStack(), hashes);
    EXPECT_NE(copy.StateHashStack(), hashes);
}

// In builds that check them, broken preconditions stop the program with their reason.
using QueryDeathTest = QueryTest;

// googletest runs suites whose names end in DeathTest before the others, so the alias puts this
// test ahead of the rest.
TEST_F(QueryDeathTest, BrokenPreconditionsStopWithTheirReason) {
#if !(defined(TICTACTICS_CHECKS) && TICTACTICS_CHECKS)
    // Without the checks these cases would not stop, and EXPECT_DEATH would fail.
    GTEST_SKIP() << "built without TICTACTICS_CHECKS";
#else
    const auto legal = [](QueryTest& t) { t.s.DoAction(Player::Action(ACT::MOVE, t.At({0, 0}), {2, 0})); };
    const auto end = [](QueryTest& t) {
        t.s.Result = rules::GameResult(P, rules::GameResult::TYPE::UNDEFINED, std::nullopt);
    };
    struct Case {
        const char* name;
        std::function<void(QueryTest&)> act;
        const char* reason;
    };
    const Case cases[] = {
        {"a move onto a unit",
         [](QueryTest& t) {
             t.s.DoAction(Player::Action(ACT::MOVE, t.At({0, 0}), {1, 1}));
         },
         "a move is checked with CanMove first"},
        {"the second in hand placed",
         [](QueryTest& t) {
             t.s.DoAction(Player::Action(ACT::MOVE, t.HandUnit(1), {2, 1}));
         },
         "a move is checked with CanMove first"},
        {"an attack on a diagonal",
         [](QueryTest& t) {
             t.s.DoAction(Player::Action(ACT::ATTACK, t.At({1, 1}), {2, 2}));
         },
         "an attack is checked with CanAttack first"},
        {"a move off the grid",
         [](QueryTest& t) {
             // (3,0) lies outside the 3 by 3 board. The reason expected is the grid's, so that
             // check has to come before the one for CanMove.
             t.s.DoAction(Player::Action(ACT::MOVE, t.At({0, 0}), {3, 0}));
         },
         "an action goes to a cell of the grid"},
        {"an end of turn without an action", [](QueryTest& t) { t.s.EndTurn(); },
         "EndTurn comes once after each action"},
        {"two ends of turn for one action",
         [&](QueryTest& t) {
             legal(t);
             t.s.EndTurn();
             t.s.EndTurn();
         },
         "EndTurn comes once after each action"},
        {"an action after the end",
         [&](QueryTest& t) {
             end(t);
             legal(t);
         },
         "no action after the end of the match"},
        {"an end of turn after the end",
         [&](QueryTest& t) {
             // The move has to come before end(): with Result set, DoAction would stop first, with
             // the reason of the case on actions after the end, and EndTurn would not be reached.
             legal(t);
             end(t);
             t.s.EndTurn();
         },
         "EndTurn is never called after the end of the match"},
    };
    for (const Case& c : cases) {
        // EXPECT_DEATH runs the case in a child process, so its changes never reach this process's
        // `s` and the rows can share one fixture. The pattern accepts any line number but pins the
        // file and the reason.
        EXPECT_DEATH(c.act(*this), std::string("GameState.cpp:[0-9]+: precondition broken: ") + c.reason)
            << c.name;
    }
#endif
}

}  // namespace
