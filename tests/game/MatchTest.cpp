// The match's table of endings and its ledger, without a scene: the orders of events that made the two
// devices disagree, each booked exactly once (a second settlement would stop the test).
#include <gtest/gtest.h>

#include "game/Ledger.h"
#include "game/Match.h"
#include "records/EloRating.h"

namespace game {
namespace {

using TEAM = rules::Player::TEAM;
using TYPE = rules::Player::TYPE;
using STATUS = rules::Player::STATUS;
using PHASE = Match::PHASE;
using EVENT = Match::EVENT;
using S = Ledger::SETTLEMENT;
using ActionType = rules::Player::Action::TYPE;

// Drives the ledger and the match directly and compares what they book with tables of expected
// endings. The ledger enters a loss when it is created, and its settlement replaces that loss with
// the real ending. The match takes over a ledger in Begin, receives moves and events one by one,
// and settles at most once. Its rating and history are reached through references, so each test
// reads its own local variables to see what was booked.
TEST(LedgerTest, BooksALossAtTheStartAndSettlesIt) {
    struct Case {
        S settlement;
        std::optional<int32_t> opponent;
        int32_t wins, losses, rating;
    };
    // The stronger side, 1600 against 1500, gains 11 points for a win but gives up 20 for a loss
    // and 4 for a draw. Each row starts from 3 wins and 2 losses: the WIN row ends at 4 and 2, so
    // the loss booked at the start has been taken back. Without an opponent rating the counts
    // still change and the rating stays at 1600.
    const Case cases[] = {
        {S::WIN, 1500, 4, 2, 1611},  {S::LOSE, 1500, 3, 3, 1580},        {S::DRAW, 1500, 3, 2, 1596},
        {S::VOID, 1500, 3, 2, 1600}, {S::WIN, std::nullopt, 4, 2, 1600},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(static_cast<int>(k.settlement));
        records::HistorySet histories({"Multi Play"});
        histories["Multi Play"].SetWin(3);
        histories["Multi Play"].SetLose(2);
        int32_t rating = 1600;
        Ledger ledger(histories, rating, "Multi Play", k.opponent);
        EXPECT_EQ(histories["Multi Play"].Lose(), 3);  // booked at the start
        // The provisional loss already costs its points here: 1600 becomes 1580. A later win must
        // give 1611, counted from the original 1600 and not from 1580, so the ledger has to undo
        // the loss before it applies the real ending.
        EXPECT_EQ(rating, k.opponent ? 1580 : 1600);
        ledger.Settle(k.settlement);
        EXPECT_EQ(histories["Multi Play"].Win(), k.wins);
        EXPECT_EQ(histories["Multi Play"].Lose(), k.losses);
        EXPECT_EQ(rating, k.rating);
    }
}

TEST(LedgerDeathTest, ASecondSettlementIsABrokenContract) {
#if defined(TICTACTICS_CHECKS) && TICTACTICS_CHECKS
    records::HistorySet histories({"Normal"});
    int32_t rating = 1500;
    Ledger ledger(histories, rating, "Normal", std::nullopt);
    ledger.Settle(S::WIN);
    // EXPECT_DEATH runs the statement in a child process and matches the text against its error
    // output, so the wording of the contract message is part of this test.
    EXPECT_DEATH(ledger.Settle(S::LOSE), "precondition broken: a match is settled once");
#else
    GTEST_SKIP() << "contracts are checked in debug and CI builds";
#endif
}

// The board: ENEMY holds (0,2) and (1,2); its unit at (2,1) completes the row at (2,2) or does not at
// (1,1). PLAYER's unit at (0,1) can attack (0,2). Each side keeps a unit in hand.
std::shared_ptr<rules::GameState> Board(TEAM turn) {
    // A new state is built on each call because a match changes the one it is given; sharing one
    // between cases would carry moves and results over.
    return std::make_shared<rules::GameState>(
        std::list<rules::Player>{
            rules::Player(TEAM::PLAYER, TYPE::SLIME, {0, 0}, STATUS::ACTIVE),
            rules::Player(TEAM::PLAYER, TYPE::SKELTON, {1, 0}, STATUS::ACTIVE),
            rules::Player(TEAM::PLAYER, TYPE::SLIME, {0, 1}, STATUS::ACTIVE),
            rules::Player(TEAM::PLAYER, TYPE::MAGE),
            rules::Player(TEAM::ENEMY, TYPE::MAGE, {0, 2}, STATUS::ACTIVE),
            rules::Player(TEAM::ENEMY, TYPE::SKELTON, {1, 2}, STATUS::ACTIVE),
            rules::Player(TEAM::ENEMY, TYPE::SLIME, {2, 1}, STATUS::ACTIVE),
            rules::Player(TEAM::ENEMY, TYPE::MAGE),
        },
        turn);
}

// One entry of a case's script. The field event is read only for the kind EVENT_; for the others
// its default merely fills the place. The trailing underscore is needed: an enumerator called
// EVENT would hide the type of that name inside this struct.
struct Step {
    enum Kind { EVENT_, THEIR_WINNING_MOVE, THEIR_QUIET_MOVE, MY_ATTACK, SHOWN } kind;
    EVENT event = EVENT::EXIT;
};
Step E(EVENT event) {
    return {Step::EVENT_, event};
}
constexpr Step THEIRS_WINS{Step::THEIR_WINNING_MOVE};
constexpr Step THEIRS_QUIET{Step::THEIR_QUIET_MOVE};
constexpr Step MINE_ATTACKS{Step::MY_ATTACK};
constexpr Step SHOWN{Step::SHOWN};

// Runs each script on a fresh board and compares the phase, the settlement, the result and the
// history. A case is added as one more row, with its steps in the order in which the match is to
// meet them.
TEST(MatchTest, EveryOrderOfEventsEndsOnceAndAsTheTableSays) {
    struct Case {
        const char* name;
        TEAM first;  // who is to move when the match begins
        std::vector<Step> steps;
        PHASE phase;                      // at the end
        // An empty value means that the match is not settled yet; the loss entered at the start
        // still stands in the history then.
        std::optional<S> settlement;      // none: nothing booked
        // Left empty for a LOSE row, as in the title case, it switches off the check of the result
        // on the state.
        std::optional<TEAM> winner = {};  // of the result, when settled WIN/LOSE
        rules::GameResult::TYPE type = rules::GameResult::TYPE::UNDEFINED;
    };
    // A move counts from the moment it is played, not from when it has been shown. In the first
    // row the move to (2,2) completes the row, so the departure that follows can't turn the loss
    // into a win; in the second the move to (1,1) completes nothing, and the same departure wins.
    // Rows decided by an event keep the type UNDEFINED, while those decided on the board expect
    // THREE_MARKS.
    const Case cases[] = {
        {"their winning move, then their departure: my loss on the board",
         TEAM::ENEMY,
         {THEIRS_WINS, E(EVENT::OPPONENT_LEFT), SHOWN},
         PHASE::DECIDING,
         S::LOSE,
         TEAM::ENEMY,
         rules::GameResult::TYPE::THREE_MARKS},
        {"their quiet move, then their departure: my win",
         TEAM::ENEMY,
         {THEIRS_QUIET, E(EVENT::OPPONENT_LEFT), SHOWN},
         PHASE::DECIDING,
         S::WIN,
         TEAM::PLAYER},
        {"their departure, then nothing",
         TEAM::ENEMY,
         {E(EVENT::OPPONENT_LOST)},
         PHASE::DECIDING,
         S::WIN,
         TEAM::PLAYER},
        {"their departure in my turn",
         TEAM::PLAYER,
         {E(EVENT::OPPONENT_LEFT)},
         PHASE::DECIDING,
         S::WIN,
         TEAM::PLAYER},
        {"their departure while my attack is shown",
         TEAM::PLAYER,
         {MINE_ATTACKS, E(EVENT::OPPONENT_LEFT), SHOWN},
         PHASE::DECIDING,
         S::WIN,
         TEAM::PLAYER},
        {"my connection lost while their winning move is shown",
         TEAM::ENEMY,
         {THEIRS_WINS, E(EVENT::CONNECTION_LOST), SHOWN},
         PHASE::DECIDING,
         S::LOSE,
         TEAM::ENEMY,
         rules::GameResult::TYPE::THREE_MARKS},
        {"my connection lost while I wait",
         TEAM::ENEMY,
         {E(EVENT::CONNECTION_LOST)},
         PHASE::DECIDING,
         S::LOSE,
         TEAM::ENEMY},
        {"a GAME_END mid-match is ignored and the departure after it still wins",
         TEAM::ENEMY,
         {E(EVENT::GAME_END), E(EVENT::OPPONENT_LEFT)},
         PHASE::DECIDING,
         S::WIN,
         TEAM::PLAYER},
        {"a GAME_END while their winning move is shown agrees",
         TEAM::ENEMY,
         {THEIRS_WINS, E(EVENT::GAME_END), E(EVENT::OPPONENT_LEFT), SHOWN},
         PHASE::DECIDING,
         S::LOSE,
         TEAM::ENEMY,
         rules::GameResult::TYPE::THREE_MARKS},
        {"their time-out in my turn is ignored, mine loses",
         TEAM::PLAYER,
         {E(EVENT::TIME_OUT), E(EVENT::MY_TIME_OUT), E(EVENT::OPPONENT_LEFT)},
         PHASE::DECIDING,
         S::LOSE,
         TEAM::ENEMY},
        {"their time-out while I wait",
         TEAM::ENEMY,
         {E(EVENT::TIME_OUT), E(EVENT::GAME_END)},
         PHASE::DECIDING,
         S::WIN,
         TEAM::PLAYER},
        {"my exit while their winning move is shown",
         TEAM::ENEMY,
         {THEIRS_WINS, E(EVENT::EXIT)},
         PHASE::DECIDING,
         S::LOSE,
         TEAM::ENEMY,
         rules::GameResult::TYPE::THREE_MARKS},
        {"my exit while I wait",
         TEAM::ENEMY,
         {E(EVENT::EXIT), E(EVENT::OPPONENT_LEFT)},
         PHASE::DECIDING,
         S::LOSE,
         TEAM::ENEMY},
        {"refused input counts for nothing",
         TEAM::ENEMY,
         {E(EVENT::OPPONENT_REFUSED), E(EVENT::OPPONENT_LEFT)},
         PHASE::ENDED,
         S::VOID},
        {"an action of theirs in my turn is refused", TEAM::PLAYER, {THEIRS_QUIET}, PHASE::ENDED, S::VOID},
        {"the title leaves a running match lost",
         TEAM::PLAYER,
         {E(EVENT::LEFT_BY_TITLE)},
         PHASE::ENDED,
         S::LOSE},
        {"the whole turn: their quiet move, then mine",
         TEAM::ENEMY,
         {THEIRS_QUIET, SHOWN, MINE_ATTACKS, SHOWN},
         PHASE::OTHERS_TURN,
         std::nullopt},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        std::shared_ptr<rules::GameState> slot = Board(k.first);
        records::HistorySet histories({"Multi Play"});
        int32_t rating = 1500;
        Match match(slot);
        int decided = 0;
        match.listener.onDecided = [&] { ++decided; };
        // The listener is set before Begin, so no decision can go uncounted. Both sides are rated
        // 1500 here, and the ledger keeps working on the local histories and rating, which are
        // declared before the match and so outlive it.
        match.Begin(Ledger(histories, rating, "Multi Play", 1500));
        for (const Step& step : k.steps) {
            // Looks the unit up at the moment of the step and returns a copy, so the action
            // carries the unit's present state. The cell must be occupied, since the pointer is
            // not checked: a script can't move the unit from (2,1) twice.
            const auto unit = [&](rules::Point at) { return *slot->GetPlayer(at); };
            switch (step.kind) {
                case Step::EVENT_:
                    match.On(step.event);
                    break;
                case Step::THEIR_WINNING_MOVE:
                    // Play is the entrance for the opponent's actions and PlayMine for this
                    // side's. Using Play while PLAYER is to move ends the match as VOID, which one
                    // of the rows relies on.
                    match.Play(rules::Player::Action(ActionType::MOVE, unit({2, 1}), {2, 2}));
                    break;
                case Step::THEIR_QUIET_MOVE:
                    match.Play(rules::Player::Action(ActionType::MOVE, unit({2, 1}), {1, 1}));
                    break;
                case Step::MY_ATTACK:
                    match.PlayMine(rules::Player::Action(ActionType::ATTACK, unit({0, 1}), {0, 2}));
                    break;
                case Step::SHOWN:
                    // Reports that the last action has been displayed, which passes the turn on
                    // when nothing is decided: a quiet move, shown, lets PLAYER attack, and that
                    // attack, shown, leads to OTHERS_TURN.
                    match.ActionShown();
                    break;
            }
        }
        EXPECT_EQ(match.Phase(), k.phase);
        // The checks below read through this value, so a failure must stop the test here; the
        // remaining rows are then not run.
        ASSERT_TRUE(match.Booking());
        EXPECT_EQ(match.Booking()->Settlement(), k.settlement);
        // This is an upper bound because the row with the whole turn is still running at its end.
        // Two would mean that a later event had decided the match again.
        EXPECT_LE(decided, 1);
        if (k.settlement == S::WIN || k.settlement == S::LOSE) {
            if (k.winner) {
                ASSERT_TRUE(slot->Result);
                EXPECT_EQ(slot->Result->Team, k.winner);
                EXPECT_EQ(slot->Result->Type, k.type);
            }
        }
        const auto record = histories["Multi Play"];
        EXPECT_EQ(record.Win(), k.settlement == S::WIN ? 1 : 0);
        // An unsettled match counts as one loss, the one entered at the start, so a match that is
        // cut off stays lost. VOID must take it back and leave 0.
        EXPECT_EQ(record.Lose(), !k.settlement || k.settlement == S::LOSE ? 1 : 0);
    }
}

// The slot is null and Begin is not called, so there is no ledger to settle. Each of the three
// events must still end the match, give NOT_STARTED both as return value and to the listener, and
// request a stop on the token so that work waiting on it can finish.
TEST(MatchTest, AMatchThatNeverStartedBooksNothing) {
    for (EVENT event : {EVENT::OPPONENT_LEFT, EVENT::CONNECTION_LOST, EVENT::LEFT_BY_TITLE}) {
        std::shared_ptr<rules::GameState> slot;
        Match match(slot);
        std::optional<Match::OUTCOME> ended;
        match.listener.onEnded = [&](Match::OUTCOME outcome) { ended = outcome; };
        EXPECT_EQ(match.On(event), Match::OUTCOME::NOT_STARTED);
        EXPECT_EQ(ended, Match::OUTCOME::NOT_STARTED);
        EXPECT_EQ(match.Phase(), PHASE::ENDED);
        EXPECT_FALSE(match.Booking());
        EXPECT_TRUE(match.Token().stop_requested());
    }
}

}  // namespace
}  // namespace game
