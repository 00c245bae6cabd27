// One match's phases, its table of endings and its single settlement.
#include "game/Match.h"

#include <spdlog/spdlog.h>

#include "core/Expects.h"

namespace game {

namespace {

using TEAM = rules::Player::TEAM;
using TYPE = rules::GameResult::TYPE;

// Only the team decides the booking; the result's type plays no part, so a win on marks and a win
// by departure settle alike. The empty team has to be handled first because the last line
// dereferences it.
Ledger::SETTLEMENT SettlementOf(const rules::GameResult& result) {
    if (!result.Team) {
        return Ledger::SETTLEMENT::DRAW;
    }
    return *result.Team == TEAM::PLAYER ? Ledger::SETTLEMENT::WIN : Ledger::SETTLEMENT::LOSE;
}

}  // namespace

// The event's number is the index, so the names must stay in the order of EVENT. A new event needs
// an entry here as well as a row in TABLE: if EVENT_COUNT grows and this list does not, the last
// pointer is null and still compiles.
const char* Match::NameOf(EVENT event) {
    static constexpr const char* NAMES[EVENT_COUNT] = {"the opponent's action",
                                                       "refused input",
                                                       "START_TURN",
                                                       "TIME_OUT",
                                                       "GAME_END",
                                                       "the opponent left",
                                                       "the opponent lost",
                                                       "the connection lost",
                                                       "the exit",
                                                       "the own time-out",
                                                       "the title"};
    return NAMES[static_cast<size_t>(event)];
}

const char* Match::NameOf(PHASE phase) {
    static constexpr const char* NAMES[PHASE_COUNT] = {
        "connecting", "my turn", "my action", "the other's turn", "the other's action", "deciding", "ended"};
    return NAMES[static_cast<size_t>(phase)];
}

// Keeps the address of the slot, not the pointer in it, so a state put there later is the one the
// match works on from then on.
Match::Match(std::shared_ptr<rules::GameState>& slot) : state(&slot) {}

// Destroying a stop_source does not request a stop by itself; without this call, holders of
// Token() would go on waiting for a match that is gone.
Match::~Match() {
    stop.request_stop();
}

bool Match::Running() const {
    return phase == PHASE::MY_TURN || phase == PHASE::MY_ACTION || phase == PHASE::OTHERS_TURN ||
           phase == PHASE::OTHERS_ACTION;
}

int32_t Match::TurnNumber() const {
    return *state != nullptr ? static_cast<int32_t>((*state)->StateHashStack().size()) : 0;
}

// The start is copied deeply because actions change the live state in place and Record needs the
// position before the first of them. Ledger and start are filled before EnterTurn, whose listener
// may already query the match or feed an event that settles it.
void Match::Begin(Ledger booking) {
    EXPECTS(phase == PHASE::CONNECTING && *state != nullptr, "a match begins once, with a state");
    ledger.emplace(std::move(booking));
    start = (*state)->DeepCopy();
    EnterTurn();
}

void Match::EnterTurn() {
    // The phase changes before the callback, so a listener that acts at once, for instance through
    // PlayMine, is judged by the new turn.
    phase = (*state)->Turn == TEAM::PLAYER ? PHASE::MY_TURN : PHASE::OTHERS_TURN;
    if (listener.onTurn) {
        listener.onTurn();
    }
}

Match::OUTCOME Match::On(EVENT event) {
    const OUTCOME outcome = Decide(event, phase);
    switch (outcome) {
        case OUTCOME::NOTHING:
        case OUTCOME::PLAY:  // an action comes through Play, which carries it
            break;
        case OUTCOME::IGNORE:
            spdlog::warn("match: {} in {} was ignored", NameOf(event), NameOf(phase));
            break;
        case OUTCOME::SHOW_TIME:
            if (listener.onShowTime) {
                listener.onShowTime();
            }
            break;
        // TYPE::UNDEFINED marks an ending that came from an event and not from the board; Record
        // relies on it. For example, OPPONENT_LEFT in MY_TURN gives WIN, so the result's team is
        // PLAYER and the ledger settles as WIN.
        case OUTCOME::WIN:
        case OUTCOME::LOSE:
            Decided(rules::GameResult(outcome == OUTCOME::WIN ? TEAM::PLAYER : TEAM::ENEMY, TYPE::UNDEFINED,
                                      std::nullopt),
                    event);
            break;
        case OUTCOME::BY_POSITION_ELSE_WIN:
        case OUTCOME::BY_POSITION_ELSE_LOSE:
            // The position is tried on a copy first, because ending the turn on the live state
            // would pass the turn on even when nothing is decided. With EXIT during OTHERS_ACTION,
            // an opponent's action that ends the match gives the rules' own result; otherwise the
            // person loses.
            if (std::optional<rules::GameResult> decided = PositionResult()) {
                (*state)->EndTurn();  // the same result, on the live state
                Decided(*decided, event);
            } else {
                Decided(
                    rules::GameResult(outcome == OUTCOME::BY_POSITION_ELSE_WIN ? TEAM::PLAYER : TEAM::ENEMY,
                                      TYPE::UNDEFINED, std::nullopt),
                    event);
            }
            break;
        case OUTCOME::BREAK:
        case OUTCOME::NOT_STARTED:
        case OUTCOME::ABANDON:
            EndWithout(outcome, event);
            break;
    }
    return outcome;
}

Match::OUTCOME Match::Play(const rules::Player::Action& action) {
    const OUTCOME outcome = Decide(EVENT::OPPONENT_ACTION, phase);
    // On looks up the same event in the same phase, so it reaches the same outcome and carries it
    // out. An action that arrives in MY_TURN, for example, gives BREAK and ends the match as void.
    if (outcome != OUTCOME::PLAY) {
        return On(EVENT::OPPONENT_ACTION);
    }
    EXPECTS(action.Player->Team == TEAM::ENEMY, "the opponent plays its own units");
    // Set before the action is applied and announced, so that ActionShown is accepted even when
    // the listener calls it from inside onPlay.
    phase = PHASE::OTHERS_ACTION;
    const Played played = Apply(action);
    if (listener.onPlay) {
        listener.onPlay(played);
    }
    return outcome;
}

std::optional<Match::Played> Match::PlayMine(const rules::Player::Action& action) {
    if (phase != PHASE::MY_TURN) {
        return std::nullopt;
    }
    // Leaving MY_TURN here makes a second call return nothing until ActionShown has brought the
    // turn round again. The caller gets the Played as the return value; onPlay is not called for
    // the person's own action.
    phase = PHASE::MY_ACTION;
    return Apply(action);
}

Match::Played Match::Apply(const rules::Player::Action& action) {
    Played played{action.Type, action.Player->Id, action.To(), std::nullopt, false};
    // The step and the defender's Id are taken before DoAction, since both describe the position
    // the action was made in and a defeated defender can no longer be looked up afterwards.
    steps.push_back(rules::StepOf(**state, action));
    if (action.Type == rules::Player::Action::TYPE::ATTACK) {
        if (const rules::Player* defender = (*state)->GetPlayer(action.To())) {
            played.defenderId = defender->Id;
        }
    }
    played.defeated = (*state)->DoAction(action);
    return played;
}

void Match::ActionShown() {
    if (phase != PHASE::MY_ACTION && phase != PHASE::OTHERS_ACTION) {
        return;
    }
    (*state)->EndTurn();
    // EndTurn has just let the rules judge the position. A result leads to DECIDING and its
    // settlement; without one the state's turn has moved on, and EnterTurn derives the next phase
    // from it.
    if ((*state)->Result) {
        Decided(*(*state)->Result, EVENT::OPPONENT_ACTION);
        endedBy.reset();  // the rules ended it, not an event
        return;
    }
    EnterTurn();
}

std::optional<rules::MatchRecord> Match::Record() const {
    if (!start) {
        return std::nullopt;
    }
    using ENDING = rules::MatchRecord::ENDING;
    // UNFINISHED also remains for a result with neither a team nor a type, which is what a BREAK
    // leaves behind. A result of type UNDEFINED with team PLAYER becomes PLAYER_WON, and a typed
    // one BY_RULES.
    ENDING ending = ENDING::UNFINISHED;
    if (const auto& result = (*state)->Result) {
        if (result->Type != TYPE::UNDEFINED) {
            ending = ENDING::BY_RULES;
        } else if (result->Team) {
            ending = *result->Team == TEAM::PLAYER ? ENDING::PLAYER_WON : ENDING::ENEMY_WON;
        }
    }
    rules::MatchRecord record{*start, steps, ending};
    // An ending decided by an event while the last action was shown can be one the rules reach too.
    if (ending != ENDING::BY_RULES && !rules::EncodeMatch(record)) {
        rules::MatchRecord byRules{*start, steps, ENDING::BY_RULES};
        if (rules::EncodeMatch(byRules)) {
            return byRules;
        }
    }
    return record;
}

std::optional<rules::GameResult> Match::PositionResult() const {
    rules::GameState copy = (*state)->DeepCopy();
    copy.EndTurn();
    return copy.Result;
}

void Match::Decided(const rules::GameResult& result, EVENT by) {
    // The phase moves first because stop callbacks run inside request_stop and the listener runs
    // below: an event fed from either finds DECIDING, where the table answers NOTHING, so the
    // ledger is not settled twice. The ledger is present, as the table leads here only from phases
    // that Begin opens.
    phase = PHASE::DECIDING;
    endedBy = by;
    (*state)->Result = result;
    stop.request_stop();
    ledger->Settle(SettlementOf(result));
    if (listener.onDecided) {
        listener.onDecided();
    }
}

void Match::EndWithout(OUTCOME outcome, EVENT by) {
    phase = PHASE::ENDED;
    endedBy = by;
    stop.request_stop();
    // A match still in CONNECTING has no ledger, so nothing is booked. After Begin, BREAK settles
    // as VOID and ABANDON as LOSE.
    if (ledger && !ledger->Settled()) {
        ledger->Settle(outcome == OUTCOME::BREAK ? Ledger::SETTLEMENT::VOID : Ledger::SETTLEMENT::LOSE);
    }
    // The slot can still be empty while connecting. A broken match gets a result without a team,
    // so that whoever reads the state sees it is over; an abandoned one keeps its state without a
    // result.
    if (*state != nullptr && !(*state)->Result && outcome == OUTCOME::BREAK) {
        (*state)->Result = rules::GameResult(std::nullopt, TYPE::UNDEFINED, std::nullopt);
    }
    if (listener.onEnded) {
        listener.onEnded(outcome);
    }
}

void Match::Close() {
    // A running match is left alone, so closing a panel cannot end it without a settlement.
    if (phase == PHASE::DECIDING) {
        phase = PHASE::ENDED;
    }
}

}  // namespace game
