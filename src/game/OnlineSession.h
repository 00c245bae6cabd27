// OnlineSession: online play's side of a match. It owns the relay's lifecycle (connect, search, leave),
// matchmaking, the checks of everything the other device sends, the referee clock of each turn and the
// departures, and it feeds the current Match its events in the order they happened: what the other
// device sent before it left before its departure, and this device's clock run out before whatever
// arrives after it. It plugs into the Match as the opponent (the remote actions) and the clock.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/Routine.h"
#include "game/Match.h"
#include "net/RelayService.h"
#include "rules/GameState.h"
#include "rules/Player.h"

namespace engine {
class Behaviour;
}

namespace game {

class MultiPlayAI;

class OnlineSession {
  public:
    // The host's initial state needs the joiner's word that it took it (READY) before the match
    // begins on either side; a joiner that gets no state, or a host no READY, in this long searches on.
    static constexpr double INIT_TIMEOUT_SECONDS = 10.0;
    static constexpr double READY_TIMEOUT_SECONDS = 15.0;
    // After a regular end both may ask for a rematch in the same room; past this the offer lapses.
    static constexpr double REMATCH_TIMEOUT_SECONDS = 30.0;

    // How a search finds the opponent: random matchmaking, or a private room by its code.
    enum class SEARCH { RANDOM, CREATE_CODE, JOIN_CODE, REMATCH };

    // Where a rematch stands, for the result panel: whether Rematch can still be pressed, whether this
    // side has pressed it, and the line the panel shows (a key of "GameText", none: nothing to say).
    struct RematchView {
        bool available = false;
        bool offered = false;
        std::optional<std::string> noteKey;
    };

    // What the session needs of the presenter.
    struct Hooks {
        // Both sides are in: the match begins (the joiner with the host's state text).
        std::function<void(const std::optional<std::string>& initialState)> startGame;
        // The search or the match is over with a dialog ("FAILED_TO_CONNECT", "CONNECTION_BROKEN")
        // whose button leads to the title.
        std::function<void(const char* messageKey)> leaveWithDialog;
        // The running clock of a turn, in seconds left.
        std::function<void(rules::Player::TEAM turn, float remaining)> showTime;
        // A new set-up, dealt by the host.
        std::function<rules::GameState()> newState;
        // The opponent's connection is lost and its seat kept this many seconds more; none: it is back
        // (or gone, or the match is over).
        std::function<void(std::optional<int> secondsLeft)> showAway;
        // The private room's code arrived: show it to pass on.
        std::function<void(const std::string& code)> showCode;
        // The rematch changed (offered, withdrawn, lapsed): the result panel shows RematchState().
        std::function<void()> rematchChanged;
        // Both asked for a rematch: the presenter makes a new match and hands it to StartRematch.
        std::function<void()> rematchAgreed;
    };

    // Routines run on `owner`; the relay must outlive the session.
    OnlineSession(engine::Behaviour& owner, net::RelayService& relay, Hooks hooks);
    ~OnlineSession();
    OnlineSession(const OnlineSession&) = delete;
    OnlineSession& operator=(const OnlineSession&) = delete;

    // --- Matchmaking ---
    // Searches for an opponent for `match` (in CONNECTING) under this nickname and rating.
    // A code search creates a private room (CREATE_CODE) or joins the one of `code` (JOIN_CODE).
    void StartSearch(std::shared_ptr<Match> match, const std::string& nickname, int32_t rating,
                     SEARCH kind = SEARCH::RANDOM, std::string code = {});
    // (Re)connects with the version, the nickname (16 characters at most) and the rating.
    void Connect(const std::string& nickname, int32_t rating);
    void OnServiceReady();
    void JoinRoom();
    net::RoomOptions CreateRoom() const;
    void OnCreateRoomFailed(net::ErrorCode code, const std::string& message);
    void OnRoomJoined();
    void OnOpponentEntered(const net::PlayerInfo& newPlayer);
    // Abandons the search (the match never started); true when there was one.
    bool CancelSearch();
    // A join by code or a private room that could not be made: a dialog tells why, nothing else changes.
    void OnCodeJoinFailed(net::ErrorCode code, const std::string& message);
    void OnRoomCode(const std::string& code);
    void OnCodeExpired();
    // The dialog key of a refused code join.
    static const char* CodeRefusalKey(net::ErrorCode code);

    // --- Rematch (after a regular end, in the same room) ---
    // The person pressed Rematch: the other side is told; once both have, rematchAgreed follows.
    void OfferRematch(int32_t currentRating);
    // The person leaves the result panel (next game, title): the offer ends and the relay is left.
    void LeaveRematch();
    // The new match of an agreed rematch, at `rating` now: the host deals and sends it.
    void StartRematch(std::shared_ptr<Match> match, int32_t rating);
    RematchView RematchState() const { return rematch; }

    // --- The relay's reports and the other device's events ---
    void OnOpponentLeft(const net::PlayerInfo& otherPlayer);
    // The opponent's connection broke and the relay keeps its seat for graceMs: a sign counts the
    // seconds down. Nothing else changes: the match's clocks and waits go on.
    void OnOpponentAway(const net::PlayerInfo& otherPlayer, uint32_t graceMs);
    // The opponent took up its session again: the sign goes.
    void OnOpponentBack(const net::PlayerInfo& otherPlayer);
    // True while the sign of an absent opponent is shown.
    bool OpponentAway() const { return awayRoutine.IsRunning(); }
    // True when the close was this side's own (nothing of a match depended on it).
    bool OnConnectionClosed(net::DisconnectCause cause);
    void OnNetworkEvent(const net::NetworkEvent& event);

    // --- The match's turns ---
    // The person's turn began: the clock runs and the other side is told.
    void MyTurnBegan();
    // The opponent's turn began: an action that came early is taken, and its silence is timed.
    void OthersTurnBegan();
    // The person's drop: the clock stops (an attack still being shown cannot run out of time).
    void StopClock();
    // Sends the person's action of `turn`; a failure counts as a lost connection (fed to the match).
    bool SendAction(const rules::Player::Action& action, int32_t turn);
    // The match is over: a regular end tells the opponent (not after `dropout`), then the relay is
    // left gracefully.
    void MatchOver(bool dropout);
    // The joiner's side of the initial state: it, checked and turned to this side, with READY sent;
    // or the refusal, fed to the match.
    std::optional<rules::GameState> TakeInitialState(const std::string& text);
    // The host's initial state, kept since INIT until the joiner's READY.
    std::optional<rules::GameState> TakePendingInitial();
    // Leaves the relay; the next Connect waits for the close.
    void CloseConnection();

    // --- Queries ---
    uint32_t OpponentActor() const { return opponentActor; }
    // The opponent in the room, if it is there.
    std::optional<net::PlayerInfo> Opponent() const;
    bool ClockRunning() const { return clockRoutine.IsRunning(); }
    bool Closing() const { return closingConnection; }
    net::RelayService& Relay() { return relay; }
    // The remote person as the match's opponent object.
    const std::shared_ptr<MultiPlayAI>& Remote() const { return remote; }

    // The lobby filters of a search, narrowest first: half-widths 50 to 400, then none.
    static std::vector<std::optional<std::string>> MatchFilters(int32_t rating);

  private:
    // The event the match must hear first, if something happened before what is arriving now:
    // the person's clock already run out.
    void FeedExpiredClock();
    // The opponent's action waiting for the turn now running, played or refused.
    void TakeRemoteAction();
    void Feed(Match::EVENT event);
    void Refuse(const std::string& reason);
    bool SendEvent(uint8_t code, const nlohmann::json& content);
    void WaitInOwnRoom();
    void ShowConnectionFailed();
    bool Searching() const;
    bool NamesOpponentsTurn(const nlohmann::json& content) const;
    engine::Routine MyClockRoutine(int32_t turn);
    engine::Routine OthersClockRoutine(bool shown);
    engine::Routine DeadlineRoutine(double seconds);
    engine::Routine AwayRoutine(double seconds);
    // Takes the sign of an absent opponent down, if it is up.
    void EndAwaySign();
    engine::Routine RematchRoutine();
    // The host deals the initial state and sends it; the match begins on the joiner's READY.
    void SendInitialState();
    // The search cannot go on: a random one waits in a room of its own, any other ends with a dialog.
    void SearchOn();
    // The rematch is off for this reason (a "GameText" key): Rematch is withdrawn, the relay left.
    void EndRematch(const char* noteKey);
    void OnRematchEvent(const net::NetworkEvent& event, bool fromOpponent);

    engine::Behaviour& owner;
    net::RelayService& relay;
    Hooks hooks;
    std::shared_ptr<Match> match;
    std::shared_ptr<MultiPlayAI> remote;
    std::string nickname;
    int32_t rating = 0;
    net::Lobby sqlLobby;
    uint32_t opponentActor = 0;
    std::optional<rules::GameState> pendingInitial;
    SEARCH searchKind = SEARCH::RANDOM;
    std::string searchCode;
    RematchView rematch;
    bool otherOfferedRematch = false;
    // The rating the opponent announced with its rematch: the room's says what it was at connecting.
    std::optional<int32_t> announcedRating;
    engine::RoutineHandle rematchRoutine;
    bool closingConnection = false;
    bool reconnectWhenClosed = false;
    // The real time at which the person's turn began, while it runs.
    std::optional<double> myTurnStartedAt;
    engine::RoutineHandle clockRoutine;     // the person's clock, or the opponent's shown
    engine::RoutineHandle silenceRoutine;   // the opponent's turn's grace
    engine::RoutineHandle deadlineRoutine;  // INIT or READY awaited
    engine::RoutineHandle awayRoutine;      // the opponent's seat kept while its connection is lost
};

}  // namespace game
