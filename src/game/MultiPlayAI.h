// MultiPlayAI: the remote person as an opponent. It takes the other device's actions from the relay
// and keeps them, mirrored to this side, for their turn (the OnlineSession takes each when its turn
// runs); it also holds the checks that everything the other device sends must pass before it may act
// on this device.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>

#include <nlohmann/json.hpp>

#include "ai/BasePlayerAI.h"
#include "engine/Task.h"
#include "rules/GameState.h"
#include "rules/Player.h"
#include "rules/Point.h"
#include "rules/RecordJson.h"

namespace engine {
class Engine;
}

namespace net {
class RelayService;
struct NetworkEvent;
}  // namespace net

namespace game {

class MultiPlayAI : public ai::BasePlayerAI {
  public:
    // The events between the two devices. Content: INIT [state text]; START_TURN and TIME_OUT
    // [turn]; ACTION [action text, turn]; GAME_END null; READY null (the joiner took the INIT: the
    // match begins on both sides). A turn is the number of turns completed before it (the length of
    // the state's position record), the same on both devices. REMATCH [rating]: after a regular end,
    // the sender wants another match in the same room, at its rating now.
    static constexpr uint8_t EVENT_CODE_INIT = 1;
    static constexpr uint8_t EVENT_CODE_START_TURN = 2;
    static constexpr uint8_t EVENT_CODE_ACTION = 3;
    static constexpr uint8_t EVENT_CODE_GAME_END = 4;
    static constexpr uint8_t EVENT_CODE_TIME_OUT = 5;
    static constexpr uint8_t EVENT_CODE_READY = 6;
    static constexpr uint8_t EVENT_CODE_REMATCH = 7;
    // Remote actions kept at most; a peer sending more is misbehaving.
    static constexpr size_t MAX_PENDING_ACTIONS = 4;

    // Longest wait for a remote action, in milliseconds of the engine's real time.
    int32_t sleepTimeInMillis = 0;
    // The remote person's actor number; events of any other sender are refused. 0 until the match starts.
    uint32_t opponentActor = 0;
    // Called on the main thread when the other device sent something no honest copy of the game sends.
    std::function<void(const std::string& reason)> onViolation;
    // Called on the main thread when an action has been kept.
    std::function<void()> onAction;

    // A remote action, mirrored to this side, and the turn it names.
    struct Pending {
        int32_t turn = 0;
        rules::ActionRecord action;
    };

    // Registers with the relay for events until destroyed; the relay must outlive this object.
    MultiPlayAI(net::RelayService& relay, int32_t sleepTimeInMillis);
    ~MultiPlayAI() override;
    MultiPlayAI(const MultiPlayAI&) = delete;
    MultiPlayAI& operator=(const MultiPlayAI&) = delete;

    // Never blocks: the remote action of gameState's turn when it has arrived, else none. The match
    // flow waits with Wait instead, so that no worker is held.
    std::optional<rules::Player::Action> Proc(const rules::GameState& gameState,
                                              std::stop_token cancellationToken = {}) override;
    // The oldest action kept, taken out; none when none is.
    std::optional<Pending> TakeNext();
    // Waits on the main thread, on the engine's real-time clock, for the remote action of
    // gameState's turn: it, mirrored to this side and checked against gameState; none on time-out,
    // cancellation or a refused action (reported to onViolation). An action kept before the
    // cancellation still comes first. The state must outlive the wait.
    engine::Task<std::optional<rules::ActionRecord>> Wait(const rules::GameState& gameState,
                                                          std::stop_token cancellationToken);

    void OnNetworkEvent(const net::NetworkEvent& event);
    // Raises a game event to the other player and sends it at once; false when it could not be sent.
    static bool RaiseEvent(net::RelayService& relay, uint8_t eventCode, const nlohmann::json& objects);
    // The half-turn mirror of a board point; UNDEFINED_POINT stays.
    static rules::Point GetReversedPos(rules::Point pos);

    // --- Checks of what the other device sends ---
    // The turn number both devices give gameState's current turn.
    static int32_t TurnNumber(const rules::GameState& gameState);
    // The host's initial state from an INIT text, turned to this side's view; an error unless it is
    // a legal starting position (every unit in hand at full hit points but the mover's last with 2,
    // two of each type per team, nothing dizzy, no result, no position recorded).
    static rules::Parsed<rules::GameState> ReadInitialState(std::string_view text);
    // An error text unless the mirrored action may be played now: ENEMY to move, a unit of ENEMY of
    // the live state named by Id, and a legal move or attack to its target.
    static std::optional<std::string> CheckRemoteAction(const rules::GameState& gameState,
                                                        const rules::ActionRecord& action);
    // The turn number of a START_TURN or TIME_OUT content, or none for any other shape.
    static std::optional<int32_t> ReadTurnContent(const nlohmann::json& content);

  private:
    void Violation(const std::string& reason);

    net::RelayService& relay;
    int receiverHandle = 0;
    std::deque<Pending> pending;
};

}  // namespace game
