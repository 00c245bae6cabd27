// The remote opponent: its actions from the relay, kept per turn, the main-thread wait for them, and
// the checks of the initial state and of every remote action.
#include "game/MultiPlayAI.h"

#include <array>
#include <chrono>
#include <map>

#include <spdlog/spdlog.h>

#include "engine/Engine.h"
#include "net/RelayService.h"
#include "rules/Const.h"

namespace game {

namespace {

using TEAM = rules::Player::TEAM;
using STATUS = rules::Player::STATUS;

// Frames of the wait: short enough that an action is taken in the frame after it arrived.
constexpr std::chrono::milliseconds POLL{1};

}  // namespace

MultiPlayAI::MultiPlayAI(net::RelayService& relay, int32_t sleepTimeInMillis)
    : sleepTimeInMillis(sleepTimeInMillis), relay(relay) {
    // The receiver captures this object, so it must not outlive it; the handle is kept for the
    // destructor to remove it.
    receiverHandle =
        relay.AddEventReceiver([this](const net::NetworkEvent& event) { OnNetworkEvent(event); });
}

MultiPlayAI::~MultiPlayAI() {
    relay.RemoveEventReceiver(receiverHandle);
}

std::optional<rules::Player::Action> MultiPlayAI::Proc(const rules::GameState& gameState,
                                                       std::stop_token cancellationToken) {
    (void)cancellationToken;
    // Looks at the front of the queue without taking it, unlike Wait and TakeNext, so repeated
    // calls for the same turn give the same action. An action for another turn stays queued and
    // counts as none.
    if (pending.empty() || pending.front().turn != TurnNumber(gameState)) {
        return std::nullopt;
    }
    // The action is bound to this state's own unit, found by Id, and not to the copy of the unit
    // that came with the message.
    const rules::Player* unit = gameState.FindPlayer(pending.front().action.Unit.Id);
    if (unit == nullptr) {
        return std::nullopt;
    }
    return rules::Player::Action(pending.front().action.Type, *unit,
                                 rules::Point{pending.front().action.X, pending.front().action.Y});
}

// An empty result can mean a refused action, a cancellation or a time-out; of these, the refusal
// is the one reported through onViolation. The state is held by reference across the suspensions,
// so it has to live until the task ends.
engine::Task<std::optional<rules::ActionRecord>> MultiPlayAI::Wait(const rules::GameState& gameState,
                                                                   std::stop_token cancellationToken) {
    engine::Engine* engine = engine::Engine::Current();
    // The limit is in milliseconds and the clock in seconds: a limit of 30000 at clock time 12.0
    // gives a deadline of 42.0.
    const double deadline = engine->Clock().RealtimeSinceStartup() + sleepTimeInMillis / 1000.0;
    const int32_t turn = TurnNumber(gameState);
    while (true) {
        // The queue is looked at before the cancellation and the deadline, so an action that has
        // already arrived counts even in the pass in which time runs out.
        if (!pending.empty()) {
            Pending next = std::move(pending.front());
            pending.pop_front();
            // The other device can only act in the turn it was handed; any other number is a lie.
            if (next.turn != turn) {
                Violation(
                    fmt::format("an action for turn {} arrived while waiting for turn {}", next.turn, turn));
                co_return std::nullopt;
            }
            // Legality is checked here and not on arrival, because an action may come in while
            // this device still shows the previous turn, when the state would judge it wrongly.
            if (auto error = CheckRemoteAction(gameState, next.action)) {
                Violation(*error);
                co_return std::nullopt;
            }
            co_return std::move(next.action);
        }
        if (cancellationToken.stop_requested()) {
            co_return std::nullopt;
        }
        if (engine->Clock().RealtimeSinceStartup() >= deadline) {
            co_return std::nullopt;
        }
        // Suspending gives the frame back to the main loop, which is what lets new events reach
        // the queue between two looks at it.
        co_await engine::Delay{POLL, cancellationToken};
    }
}

void MultiPlayAI::OnNetworkEvent(const net::NetworkEvent& event) {
    if (event.code != EVENT_CODE_ACTION) {
        return;
    }
    // The sender is checked before the content, so a malformed message from someone else is
    // ignored and does not count as the opponent's violation. While opponentActor is 0, nobody's
    // action is taken.
    if (opponentActor == 0 || event.sender != opponentActor) {
        spdlog::warn("online: an action from #{}, who is not the opponent, was ignored", event.sender);
        return;
    }
    const nlohmann::json& content = event.content;
    // Expects an array of the action's text and its turn, such as ["...", 7]. The order of the
    // tests matters, since each access relies on the one before it. The number is compared as 64
    // bits so that the later cast to int32_t cannot change it.
    if (!content.is_array() || content.size() != 2 || !content[0].is_string() ||
        !content[1].is_number_integer() || content[1].get<int64_t>() < 0 ||
        content[1].get<int64_t>() > INT32_MAX) {
        Violation(fmt::format("an action of #{} has the wrong shape", event.sender));
        return;
    }
    rules::Parsed<rules::ActionRecord> read = rules::ReadActionText(content[0].get<std::string>());
    if (!read) {
        Violation(fmt::format("an action of #{} could not be read: {}", event.sender, read.Error()));
        return;
    }
    // Tested before the push, so the queue does not grow beyond MAX_PENDING_ACTIONS however much
    // is sent.
    if (pending.size() >= MAX_PENDING_ACTIONS) {
        Violation(fmt::format("#{} sent more actions than turns", event.sender));
        return;
    }
    rules::ActionRecord action = std::move(read).Value();
    // The sender describes the board from its own side. Swapping the team and turning both the
    // unit's position and the target puts the action into this device's view, which Proc and
    // CheckRemoteAction work in.
    action.Unit.Team = rules::Player::OppositeTeam(action.Unit.Team);
    action.Unit.SetPos(GetReversedPos(action.Unit.Pos()));
    const rules::Point to = GetReversedPos(rules::Point{action.X, action.Y});
    action.X = to.X;
    action.Y = to.Y;
    // Kept for its turn, even when it arrives before the wait for it has begun.
    pending.push_back({static_cast<int32_t>(content[1].get<int64_t>()), std::move(action)});
    // Called after the push, so the listener can take the action straight away with TakeNext.
    if (onAction) {
        onAction();
    }
}

// Hands out the oldest action together with its turn and checks neither; comparing the turn and
// calling CheckRemoteAction are left to the caller.
std::optional<MultiPlayAI::Pending> MultiPlayAI::TakeNext() {
    if (pending.empty()) {
        return std::nullopt;
    }
    Pending next = std::move(pending.front());
    pending.pop_front();
    return next;
}

bool MultiPlayAI::RaiseEvent(net::RelayService& relay, uint8_t eventCode, const nlohmann::json& objects) {
    if (!relay.RaiseEvent(eventCode, objects)) {
        return false;
    }
    // Sends at once what RaiseEvent has just queued. If the relay did not accept the event, false
    // is returned and nothing is flushed.
    relay.SendOutgoingCommands();
    return true;
}

rules::Point MultiPlayAI::GetReversedPos(rules::Point pos) {
    // A unit in hand has no place on the board, and its marker value is no index into the matrix,
    // so it is passed through unchanged. Any other point is used as an index directly and has to
    // lie on the board.
    if (pos == rules::Player::UNDEFINED_POINT) {
        return pos;
    }
    return rules::Const::SYMMETRY_MATRIX[rules::Const::SYMMETRY_MATRIX_REVERSE_INDEX][pos.X][pos.Y];
}

void MultiPlayAI::Violation(const std::string& reason) {
    spdlog::warn("online: refused what the opponent sent: {}", reason);
    // Whatever else is queued came from the same sender and is dropped with the refused action.
    // This happens before the callback, so a listener that looks at the queue finds it empty.
    pending.clear();
    if (onViolation) {
        onViolation(reason);
    }
}

// --- Checks ---

int32_t MultiPlayAI::TurnNumber(const rules::GameState& gameState) {
    // The stack grows with the completed turns, so both devices reach the same number without
    // exchanging it, and an action can be matched to its turn.
    return static_cast<int32_t>(gameState.StateHashStack().size());
}

// The checks run in the host's view, as the text was written, and the state is turned to this
// side's view only at the end. The first failed check returns its reason.
rules::Parsed<rules::GameState> MultiPlayAI::ReadInitialState(std::string_view text) {
    rules::Parsed<rules::GameState> read = rules::ReadGameStateText(text);
    if (!read) {
        return read;
    }
    rules::GameState state = std::move(read).Value();
    if (state.Result) {
        return rules::ParseError{"the initial state has a result"};
    }
    // Turn numbers come from the size of this stack, so a state that already holds entries would
    // not start counting at 0.
    if (!state.StateHashStack().empty()) {
        return rules::ParseError{"the initial state has positions recorded"};
    }
    for (TEAM team : {TEAM::PLAYER, TEAM::ENEMY}) {
        std::map<rules::Player::TYPE, int> types;
        const rules::Player* last = nullptr;
        for (const rules::Player& unit : state.Players) {
            if (unit.Team == team) {
                ++types[unit.Type];
                last = &unit;
            }
        }
        // The size test comes before begin() and rbegin(), which an empty map could not serve.
        // They give the counts of the first and the last type; in a team of six with three types,
        // the middle one is then 6 − 2 − 2 = 2.
        if (state.GetNumOfPlayers(team) != static_cast<int32_t>(rules::Const::DEFAULT_TYPES.size()) ||
            types.size() != 3 || types.begin()->second != 2 || types.rbegin()->second != 2) {
            return rules::ParseError{"a team of the initial state is not two units of each type"};
        }
        for (const rules::Player& unit : state.Players) {
            if (unit.Team != team) {
                continue;
            }
            // The side that moves first starts with its last unit weakened, as the set-up deals it.
            const int32_t hp = team == state.Turn && &unit == last ? 2 : rules::Const::MAX_HP;
            if (unit.Status != STATUS::HAND || unit.Pos() != rules::Player::UNDEFINED_POINT ||
                unit.MaxHp != rules::Const::MAX_HP || unit.Hp != hp || unit.DizzyCount != 0) {
                return rules::ParseError{"a unit of the initial state is not as the set-up deals it"};
            }
        }
    }
    // This side's view: the host's team is the enemy here, the board turned by a half turn.
    state.Turn = rules::Player::OppositeTeam(state.Turn);
    // Teams are swapped together with Turn, so the side to move stays the same side. This has to
    // follow the checks, which compare teams with the turn to find the weakened unit. The units
    // are all in hand here, so their positions come back unchanged.
    for (rules::Player& unit : state.Players) {
        unit.Team = rules::Player::OppositeTeam(unit.Team);
        unit.SetPos(GetReversedPos(unit.Pos()));
    }
    return state;
}

// Returns nothing for a legal action and the reason otherwise. Of the unit in the message only the
// Id is used; team, position and strength are taken from this device's state, so differing values
// sent along have no influence.
std::optional<std::string> MultiPlayAI::CheckRemoteAction(const rules::GameState& gameState,
                                                          const rules::ActionRecord& action) {
    if (gameState.Result || gameState.Turn != TEAM::ENEMY) {
        return "an action outside the opponent's turn";
    }
    const rules::Player* unit = gameState.FindPlayer(action.Unit.Id);
    if (unit == nullptr) {
        return "an action for a unit that is not in the match";
    }
    if (unit->Team != TEAM::ENEMY) {
        return "an action for a unit of this side";
    }
    const rules::Point to{action.X, action.Y};
    // Whatever is not a MOVE is judged as an attack. Both tests get the unit from this state and a
    // target already turned to this side's view.
    const bool legal = action.Type == rules::Player::Action::TYPE::MOVE ? gameState.CanMove(*unit, to)
                                                                        : gameState.CanAttack(*unit, to);
    if (!legal) {
        return fmt::format("an illegal {} to ({}, {})",
                           action.Type == rules::Player::Action::TYPE::MOVE ? "move" : "attack", to.X, to.Y);
    }
    return std::nullopt;
}

std::optional<int32_t> MultiPlayAI::ReadTurnContent(const nlohmann::json& content) {
    // Accepts an array with one whole number from 0 to INT32_MAX: [7] gives 7, while [-1], [7.0]
    // and [7, 0] give nothing. As above, the range is tested in 64 bits before the cast.
    if (!content.is_array() || content.size() != 1 || !content[0].is_number_integer() ||
        content[0].get<int64_t>() < 0 || content[0].get<int64_t>() > INT32_MAX) {
        return std::nullopt;
    }
    return static_cast<int32_t>(content[0].get<int64_t>());
}

}  // namespace game
