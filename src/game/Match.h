// Match: one match, free of views. It holds the game state, the phase of the turn and the match's
// ledger, and it takes every event that can change or end the match through one table of
// event × phase → outcome (below), so that each ending is decided in one place, the same way on both
// devices. The presenter hears of every change through the listener and shows it; what it shows
// finishes with ActionShown(), which the match ignores once it has moved on, so nothing that waits
// for a view has to ask whether its match is still the one running.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "game/Ledger.h"
#include "rules/GameResult.h"
#include "rules/GameState.h"
#include "rules/MatchCode.h"
#include "rules/Player.h"

namespace game {

class Match {
  public:
    enum class PHASE : int32_t {
        CONNECTING,     // online, before the initial state was taken: nothing is booked
        MY_TURN,        // the person may act (online: on its clock)
        MY_ACTION,      // the person's action is shown, and (an attack) not yet sent
        OTHERS_TURN,    // the opponent is to act
        OTHERS_ACTION,  // the opponent's action, applied to the rules, is shown
        DECIDING,       // the result is decided and settled; the board shows how
        ENDED,          // over: the result panel, the title, or a dialog
    };
    static constexpr int32_t PHASE_COUNT = 7;

    enum class EVENT : int32_t {
        OPPONENT_ACTION,   // the opponent's action for its turn, checked legal
        OPPONENT_REFUSED,  // something the other device sent that no honest copy sends
        START_TURN,        // the opponent announces its turn (its clock runs)
        TIME_OUT,          // the opponent announces that its own clock ran out
        GAME_END,          // the opponent says the match is over
        OPPONENT_LEFT,     // the relay reports the opponent gone (it quit, closed, crashed)
        OPPONENT_LOST,     // the opponent fell silent past its turn's grace, or could not act
        CONNECTION_LOST,   // this device's own connection ended or cannot send
        EXIT,              // the person's ✕
        MY_TIME_OUT,       // this device's clock ran out on the person's turn
        LEFT_BY_TITLE,     // the match is left for the title or another match without an ending
    };
    static constexpr int32_t EVENT_COUNT = 11;

    enum class OUTCOME : int32_t {
        NOTHING,                // expected and changes nothing
        IGNORE,                 // out of place: logged, changes nothing
        PLAY,                   // the opponent's action is applied and shown (→ OTHERS_ACTION)
        SHOW_TIME,              // the opponent's clock is shown
        WIN,                    // decided now: the person wins (no winning marks)
        LOSE,                   // decided now: the person loses (no winning marks)
        BY_POSITION_ELSE_WIN,   // the action being shown decides if it does (it was sent first), else WIN
        BY_POSITION_ELSE_LOSE,  // the same, else LOSE
        BREAK,                  // refused: ends without counting (VOID), "connection broken"
        NOT_STARTED,            // ends a match that never started: nothing was booked
        ABANDON,                // ends without a result shown; the loss booked at the start stands
    };

    // The transition table. Rows: events; columns: CONNECTING, MY_TURN, MY_ACTION, OTHERS_TURN,
    // OTHERS_ACTION, DECIDING, ENDED. Two rules sit outside it, with the one who feeds the events
    // (OnlineSession): what the other device sent before it left is fed before its departure, and a
    // clock of this device that has run out is fed before anything that arrives after it.
    // clang-format off
    static constexpr std::array<std::array<OUTCOME, PHASE_COUNT>, EVENT_COUNT> TABLE{{
    //                           CONNECTING            MY_TURN           MY_ACTION           OTHERS_TURN           OTHERS_ACTION                   DECIDING           ENDED
        /* OPPONENT_ACTION  */ {{OUTCOME::BREAK,       OUTCOME::BREAK,   OUTCOME::BREAK,     OUTCOME::PLAY,        OUTCOME::BREAK,                 OUTCOME::NOTHING,  OUTCOME::NOTHING}},
        /* OPPONENT_REFUSED */ {{OUTCOME::BREAK,       OUTCOME::BREAK,   OUTCOME::BREAK,     OUTCOME::BREAK,       OUTCOME::BREAK,                 OUTCOME::NOTHING,  OUTCOME::NOTHING}},
        /* START_TURN       */ {{OUTCOME::IGNORE,      OUTCOME::IGNORE,  OUTCOME::IGNORE,    OUTCOME::SHOW_TIME,   OUTCOME::IGNORE,                OUTCOME::NOTHING,  OUTCOME::NOTHING}},
        /* TIME_OUT         */ {{OUTCOME::IGNORE,      OUTCOME::IGNORE,  OUTCOME::IGNORE,    OUTCOME::WIN,         OUTCOME::IGNORE,                OUTCOME::NOTHING,  OUTCOME::NOTHING}},
        /* GAME_END         */ {{OUTCOME::IGNORE,      OUTCOME::IGNORE,  OUTCOME::IGNORE,    OUTCOME::IGNORE,      OUTCOME::NOTHING,               OUTCOME::NOTHING,  OUTCOME::NOTHING}},
        /* OPPONENT_LEFT    */ {{OUTCOME::NOT_STARTED, OUTCOME::WIN,     OUTCOME::WIN,       OUTCOME::WIN,         OUTCOME::BY_POSITION_ELSE_WIN,  OUTCOME::NOTHING,  OUTCOME::NOTHING}},
        /* OPPONENT_LOST    */ {{OUTCOME::NOT_STARTED, OUTCOME::WIN,     OUTCOME::WIN,       OUTCOME::WIN,         OUTCOME::BY_POSITION_ELSE_WIN,  OUTCOME::NOTHING,  OUTCOME::NOTHING}},
        /* CONNECTION_LOST  */ {{OUTCOME::NOT_STARTED, OUTCOME::LOSE,    OUTCOME::LOSE,      OUTCOME::LOSE,        OUTCOME::BY_POSITION_ELSE_LOSE, OUTCOME::NOTHING,  OUTCOME::NOTHING}},
        /* EXIT             */ {{OUTCOME::NOT_STARTED, OUTCOME::LOSE,    OUTCOME::LOSE,      OUTCOME::LOSE,        OUTCOME::BY_POSITION_ELSE_LOSE, OUTCOME::NOTHING,  OUTCOME::NOTHING}},
        /* MY_TIME_OUT      */ {{OUTCOME::IGNORE,      OUTCOME::LOSE,    OUTCOME::IGNORE,    OUTCOME::IGNORE,      OUTCOME::IGNORE,                OUTCOME::NOTHING,  OUTCOME::NOTHING}},
        /* LEFT_BY_TITLE    */ {{OUTCOME::NOT_STARTED, OUTCOME::ABANDON, OUTCOME::ABANDON,   OUTCOME::ABANDON,     OUTCOME::ABANDON,               OUTCOME::NOTHING,  OUTCOME::NOTHING}},
    }};
    // clang-format on
    // Notes on the cells: a GAME_END is the sender's word on the position both devices hold; while
    // the opponent's (deciding) action is shown it agrees with what this device will show, anywhere
    // else in a running match no position backs it, so it is ignored and a departure after it still
    // counts. MY_ACTION's attack has not been sent yet, so a departure, a lost connection or the ✕
    // there does not wait for it; OTHERS_ACTION's action was sent before the event, so it counts first.
    static OUTCOME Decide(EVENT event, PHASE phase) {
        return TABLE[static_cast<size_t>(event)][static_cast<size_t>(phase)];
    }
    static const char* NameOf(EVENT event);
    static const char* NameOf(PHASE phase);

    // An action applied by the match, for the views: its unit's Id, the target, and whether the
    // defender of an attack fell (it is then gone from the state).
    struct Played {
        rules::Player::Action::TYPE type = rules::Player::Action::TYPE::MOVE;
        std::string unitId;
        rules::Point to;
        std::optional<std::string> defenderId;
        bool defeated = false;
    };

    // What the presenter is told; every call comes from inside one of the match's operations.
    struct Listener {
        std::function<void()> onTurn;                  // MY_TURN or OTHERS_TURN began
        std::function<void(const Played&)> onPlay;     // the opponent's action: show it, then ActionShown
        std::function<void()> onShowTime;              // the opponent's clock runs
        std::function<void()> onDecided;               // DECIDING: the result is set and settled
        std::function<void(OUTCOME outcome)> onEnded;  // ENDED without a result to show
    };

    // A match in CONNECTING; Begin starts it. Its state lives in `slot`, which the presenter shares
    // with the views and the tutorial that observe it (a board set up by hand replaces it there);
    // the slot must outlive the match.
    explicit Match(std::shared_ptr<rules::GameState>& slot);
    // Replacing or destroying a match stops whatever waits on its token.
    ~Match();
    Match(const Match&) = delete;
    Match& operator=(const Match&) = delete;

    Listener listener;

    // Starts the match on the slot's state with its booking: MY_TURN or OTHERS_TURN by the state's
    // turn. Only from CONNECTING.
    void Begin(Ledger ledger);

    // Feeds one event (OPPONENT_ACTION through Play instead) and acts on the table's outcome.
    OUTCOME On(EVENT event);
    // The opponent's action: played when the table says PLAY (legality is the caller's check).
    OUTCOME Play(const rules::Player::Action& action);
    // The person's action, legal in MY_TURN: applied to the rules (→ MY_ACTION); none outside MY_TURN.
    std::optional<Played> PlayMine(const rules::Player::Action& action);
    // The action being shown has been shown: the rules end the turn (the next turn, or DECIDING).
    // Ignored in any other phase, so a late call of a match that moved on changes nothing.
    void ActionShown();
    // The end has been shown (the result panel or the title): DECIDING → ENDED.
    void Close();

    // --- Queries ---
    PHASE Phase() const { return phase; }
    bool Running() const;
    // True once the match began (it has a state and a booking).
    bool Started() const { return ledger.has_value(); }
    const std::shared_ptr<rules::GameState>& State() const { return *state; }
    const std::optional<Ledger>& Booking() const { return ledger; }
    // The event that ended the match, if one did (not the rules).
    std::optional<EVENT> EndedBy() const { return endedBy; }
    // The turn's number, the same on both devices: turns completed before it.
    int32_t TurnNumber() const;
    // The match so far as a record to share: its start, every action applied, and its ending from the
    // state's result; none before it began.
    std::optional<rules::MatchRecord> Record() const;
    // Stopped when the match leaves its running phases or is replaced.
    std::stop_token Token() const { return stop.get_token(); }

  private:
    void Decided(const rules::GameResult& result, EVENT by);
    void EndWithout(OUTCOME outcome, EVENT by);
    void EnterTurn();
    // The result the state holds after the action shown, if it decides the match.
    std::optional<rules::GameResult> PositionResult() const;
    Played Apply(const rules::Player::Action& action);

    PHASE phase = PHASE::CONNECTING;
    std::shared_ptr<rules::GameState>* state;
    std::optional<Ledger> ledger;
    std::optional<EVENT> endedBy;
    std::stop_source stop;
    std::optional<rules::GameState> start;  // as it began, for the record
    std::vector<rules::MatchStep> steps;
};

}  // namespace game
