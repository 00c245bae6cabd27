// Online play's session: matchmaking through the relay, the events between the two devices and their
// checks, the clocks of the turns, and departures and lost connections, fed to the match in order.
#include "game/OnlineSession.h"

#include <algorithm>
#include <cmath>

#include <spdlog/spdlog.h>

#include "engine/Behaviour.h"
#include "engine/Engine.h"
#include "game/MainSceneCtrl.h"
#include "game/MultiPlayAI.h"
#include "game/RemoteText.h"
#include "net/RoomCode.h"
#include "rules/RecordJson.h"

namespace game {

namespace {

using TEAM = rules::Player::TEAM;
using EVENT = Match::EVENT;
using PHASE = Match::PHASE;

// Turns relay callbacks, timers and the local player's moves into events for one Match, and sends
// this device's half of the exchange back. StartSearch leads through JoinRoom to a shared room,
// where the host sends INIT and the joiner answers READY; from then on MyTurnBegan and
// OthersTurnBegan swap the clocks until MatchOver closes the connection or opens the rematch
// window. The callbacks test the match's phase before they act, because they can arrive after a
// search or turn has ended. opponentActor ties the events to one sender, with 0 meaning that there
// is no opponent yet.
constexpr double TURN_LIMIT =
    MainSceneCtrl::TIME_LIMIT_IN_SECONDS + MainSceneCtrl::TIME_LIMIT_BUFFER_IN_SECONDS;

}  // namespace

OnlineSession::OnlineSession(engine::Behaviour& owner, net::RelayService& relay, Hooks hooks)
    : owner(owner),
      relay(relay),
      hooks(std::move(hooks)),
      sqlLobby{MainSceneCtrl::LOBBY_NAME, net::LobbyType::Sql} {}

OnlineSession::~OnlineSession() = default;

// --- Matchmaking ---

void OnlineSession::StartSearch(std::shared_ptr<Match> next, const std::string& name, int32_t value,
                                SEARCH kind, std::string code) {
    // The session can be used again, so what an earlier match left is cleared before the new
    // search. A leftover pendingInitial would make OnOpponentEntered ignore the newcomer, and a
    // deadline still running could end the new search.
    match = std::move(next);
    nickname = name;
    rating = value;
    searchKind = kind;
    searchCode = std::move(code);
    rematch = {};
    rematchRoutine.Stop();
    otherOfferedRematch = false;
    announcedRating.reset();
    opponentActor = 0;
    pendingInitial.reset();
    myTurnStartedAt.reset();
    clockRoutine.Stop();
    silenceRoutine.Stop();
    deadlineRoutine.Stop();
    EndAwaySign();
    // The turn limit and the grace added up in seconds, then turned into the milliseconds
    // MultiPlayAI takes.
    const int32_t wait =
        static_cast<int32_t>((TURN_LIMIT + MainSceneCtrl::DROPOUT_GRACE_IN_SECONDS) * 1000.0);
    // A new object for each match starts with an empty queue, so no action kept for an earlier
    // match can be played in this one. Its callbacks hold a bare pointer to this session and must
    // not be called after the session is gone.
    remote = std::make_shared<MultiPlayAI>(relay, wait);
    remote->onViolation = [this](const std::string& reason) { Refuse(reason); };
    remote->onAction = [this] { TakeRemoteAction(); };
    if (closingConnection) {
        // The last match's connection is still handing over its last events: connect once it is closed.
        reconnectWhenClosed = true;
    } else if (relay.IsConnectedAndReady() && !relay.InRoom()) {
        // A ready connection outside a room is used again as it is. One that is still in a room
        // goes through Connect instead, which starts afresh.
        OnServiceReady();
    } else {
        Connect(nickname, rating);
    }
}

void OnlineSession::Connect(const std::string& name, int32_t value) {
    relay.SetGameVersion(MainSceneCtrl::APP_VERSION_FOR_MULTI_PLAY);
    // Within the protocol's limit, so that no typed nickname stops the connection.
    relay.SetNickName(FitRemoteText(name, MAX_SHOWN_NICKNAME_CHARACTERS, net::MAX_NICKNAME_BYTES));
    // This is the rating the other device checks: a joiner compares it with the room's property,
    // and a host looks for it when the joiner enters. It is set before Connect so that it is in
    // place when the connection opens.
    relay.SetPlayerProperties({{MainSceneCtrl::PLAYER_CUSTOM_PROPERTY_RATING, value}});
    relay.Connect();  // drops an earlier connection
}

// True also means that match is not null, and callers rely on that when they use match straight
// after this test.
bool OnlineSession::Searching() const {
    return match != nullptr && match->Phase() == PHASE::CONNECTING;
}

void OnlineSession::OnServiceReady() {
    if (Searching()) {
        JoinRoom();  // otherwise the connection only serves the notice
    }
}

// Builds the search conditions from the narrowest to the widest. If the window were 100 and its
// maximum 300, a rating of 1500 would give 1400 to 1600, 1300 to 1700 and 1200 to 1800, followed
// by the entry without a condition.
std::vector<std::optional<std::string>> OnlineSession::MatchFilters(int32_t rating) {
    std::vector<std::optional<std::string>> filters;
    for (int32_t window = MainSceneCtrl::RATING_WINDOW; window <= MainSceneCtrl::MAX_RATING_WINDOW;
         window += MainSceneCtrl::RATING_WINDOW) {
        filters.emplace_back(fmt::format("{} BETWEEN {} AND {}", MainSceneCtrl::ELO_PROP_KEY, rating - window,
                                         rating + window));
    }
    // An empty optional, not an empty text: the last entry carries no rating condition at all.
    filters.emplace_back();
    return filters;
}

void OnlineSession::JoinRoom() {
    bool sent = false;
    switch (searchKind) {
        case SEARCH::CREATE_CODE:
            sent = relay.CreatePrivateRoom(sqlLobby, {});
            break;
        case SEARCH::JOIN_CODE:
            sent = relay.JoinRoomByCode(searchCode);
            break;
        default:
            // Every window in one server step: joined to the narrowest fitting room, or waiting in a new one.
            sent = relay.JoinOrCreateRoom(sqlLobby, MatchFilters(rating), CreateRoom());
            break;
    }
    // This covers a request that could not even be sent. A request that was sent and then refused
    // is reported later, through OnCreateRoomFailed or OnCodeJoinFailed.
    if (!sent) {
        spdlog::warn("online: the search could not be sent");
        ShowConnectionFailed();
    }
}

net::RoomOptions OnlineSession::CreateRoom() const {
    net::RoomOptions options;
    options.maxPlayers = 2;
    options.isVisible = true;
    options.isOpen = true;
    options.customRoomProperties = {{MainSceneCtrl::ELO_PROP_KEY, rating}};
    // The rating is set as a room property and its key is also named for the lobby, because the
    // conditions from MatchFilters test that key there.
    options.customRoomPropertiesForLobby = {MainSceneCtrl::ELO_PROP_KEY};
    return options;
}

void OnlineSession::WaitInOwnRoom() {
    // A fresh room: joining again could land in the same one.
    opponentActor = 0;
    pendingInitial.reset();
    deadlineRoutine.Stop();
    relay.LeaveRoom();
    if (!relay.CreateRoom(CreateRoom(), sqlLobby)) {
        ShowConnectionFailed();
    }
}

void OnlineSession::OnCreateRoomFailed(net::ErrorCode code, const std::string& message) {
    spdlog::warn("online: no room could be joined or created ({}): {}", static_cast<int>(code), message);
    // The failure can arrive after the player has cancelled, and then there is no search left to
    // end.
    if (Searching()) {
        ShowConnectionFailed();
    }
}

void OnlineSession::OnRoomJoined() {
    if (!Searching()) {
        return;
    }
    const std::optional<net::RoomInfo> room = relay.CurrentRoom();
    // The room's master has nothing to check or send yet: its part begins in OnOpponentEntered.
    // Everything below is the joiner's part.
    if (relay.IsMasterClient() || !room) {
        spdlog::info("online: waiting for an opponent in a room of our own");
        return;
    }
    // The room must be what it claims in the lobby: C0 is its creator's real rating.
    const auto& others = relay.OtherPlayers();
    const auto master = std::find_if(others.begin(), others.end(), [&](const net::PlayerInfo& p) {
        return p.actor == relay.MasterActor();
    });
    const auto c0 = room->properties.find(MainSceneCtrl::ELO_PROP_KEY);
    const auto claimed = master != others.end()
                             ? master->properties.find(MainSceneCtrl::PLAYER_CUSTOM_PROPERTY_RATING)
                             : net::PlayerProperties::const_iterator{};
    // The order of these tests matters. Without a master, claimed belongs to no container and must
    // not be compared or read, so the master is tested first; the comparison with the room's
    // property below reads claimed only once rated holds.
    const bool rated = master != others.end() && claimed != master->properties.end() &&
                       MainSceneCtrl::IsValidRating(claimed->second);
    // A private room shows nothing in a lobby: its creator's rating is all there is to check.
    const bool honest =
        rated && (searchKind == SEARCH::JOIN_CODE ||
                  (c0 != room->properties.end() && std::holds_alternative<int32_t>(c0->second) &&
                   std::get<int32_t>(c0->second) == claimed->second));
    // A room that says 1500 while its creator's own property says 1800 is left. SearchOn then
    // decides whether the search continues or fails.
    if (!honest) {
        spdlog::warn("online: room '{}' does not show its creator's rating",
                     FitRemoteText(room->name, net::MAX_ROOM_NAME_BYTES));
        SearchOn();
        return;
    }
    // The joiner starts when the host's INIT arrives; a host that never sends it is left.
    deadlineRoutine.Stop();
    // opponentActor stays as it is here; the sender of the INIT becomes the opponent in
    // OnNetworkEvent.
    deadlineRoutine = owner.StartRoutine(DeadlineRoutine(INIT_TIMEOUT_SECONDS));
}

void OnlineSession::OnOpponentEntered(const net::PlayerInfo& newPlayer) {
    spdlog::info("online: #{} '{}' entered the room", newPlayer.actor, FitRemoteText(newPlayer.nickname));
    // Only the host starts, only while searching: a stranger in a reopened room never restarts a match.
    if (!Searching() || !relay.IsMasterClient() || pendingInitial) {
        return;
    }
    const auto claimed = newPlayer.properties.find(MainSceneCtrl::PLAYER_CUSTOM_PROPERTY_RATING);
    // The property is optional and comes from the other device, so both a missing value and one
    // out of range end this pairing before a state is sent.
    if (claimed == newPlayer.properties.end() || !MainSceneCtrl::IsValidRating(claimed->second)) {
        spdlog::warn("online: #{} claims no valid rating", newPlayer.actor);
        SearchOn();
        return;
    }
    // The room is closed before the state goes out, so that no newcomer is let in while the READY
    // is awaited.
    relay.SetRoomOpen(false);
    opponentActor = newPlayer.actor;
    // The MultiPlayAI refuses events from other senders, so it has to know the actor before the
    // first action can arrive.
    remote->opponentActor = opponentActor;
    SendInitialState();
}

void OnlineSession::SendInitialState() {
    rules::GameState initial = hooks.newState();
    // When the send fails, SendEvent has already ended the search, so there is nothing to clean up
    // here, and pendingInitial stays empty because it is filled only afterwards.
    if (!SendEvent(MultiPlayAI::EVENT_CODE_INIT, nlohmann::json::array({rules::ToText(initial)}))) {
        return;
    }
    // The match begins on both sides once the joiner has said it took the state.
    pendingInitial = std::move(initial);
    deadlineRoutine.Stop();
    deadlineRoutine = owner.StartRoutine(DeadlineRoutine(READY_TIMEOUT_SECONDS));
}

// Serves both waits before a match: the joiner's for the INIT and the host's for the READY. The
// end is a fixed point on the real-time clock, so waits that overrun their 0.1 s do not add up.
engine::Routine OnlineSession::DeadlineRoutine(double seconds) {
    const engine::FrameClock& clock = owner.GetEngine().Clock();
    const double until = clock.RealtimeSinceStartup() + seconds;
    while (clock.RealtimeSinceStartup() < until) {
        co_await engine::WaitForSeconds{0.1f};
    }
    // Tested again after the wait, because the match may have begun or the search may have been
    // cancelled in the meantime.
    if (Searching() && !match->Started()) {
        spdlog::warn("online: the other player did not start the match within {} s", seconds);
        SearchOn();
    }
}

// Returns false and changes nothing when no search is running. Otherwise the match is told first
// and the connection closed after it, and a connect that was put off is dropped so that the search
// does not come back.
bool OnlineSession::CancelSearch() {
    if (!Searching()) {
        return false;
    }
    reconnectWhenClosed = false;
    deadlineRoutine.Stop();
    Feed(EVENT::LEFT_BY_TITLE);
    CloseConnection();
    return true;
}

// Continues after a pairing that failed. Only a random search can take somebody else.
void OnlineSession::SearchOn() {
    if (searchKind == SEARCH::RANDOM) {
        WaitInOwnRoom();
    } else {
        ShowConnectionFailed();  // a friend, or the same opponent again: nobody else will do
    }
}

// Gives the key of a dialog text, not the text itself. Codes without a message of their own share
// the general connection failure.
const char* OnlineSession::CodeRefusalKey(net::ErrorCode code) {
    switch (code) {
        case net::ErrorCode::UnknownCode:
            return "CODE_UNKNOWN";
        case net::ErrorCode::RoomFull:
            return "CODE_FULL";
        case net::ErrorCode::TooManyGuesses:
            return "CODE_TOO_MANY";
        default:
            return "FAILED_TO_CONNECT";
    }
}

void OnlineSession::OnCodeJoinFailed(net::ErrorCode code, const std::string& message) {
    spdlog::warn("online: the private room could not be joined or made ({}): {}", static_cast<int>(code),
                 FitRemoteText(message, net::MAX_ERROR_TEXT_BYTES));
    // A late refusal is ignored once the search is over, and a random search has no code whose
    // refusal could be explained.
    if (!Searching() || searchKind == SEARCH::RANDOM) {
        return;
    }
    Feed(EVENT::CONNECTION_LOST);  // a search: ends a match that never started
    hooks.leaveWithDialog(CodeRefusalKey(code));
}

void OnlineSession::OnRoomCode(const std::string& code) {
    // Only a code of our own alphabet is shown: it is text from outside.
    const std::optional<std::string> shown = net::NormalizeRoomCode(code);
    // The code matters only while this side waits with a room it made for a friend. The hook is
    // optional, so it is tested before the call.
    if (Searching() && searchKind == SEARCH::CREATE_CODE && shown && hooks.showCode) {
        hooks.showCode(*shown);
    }
}

void OnlineSession::OnCodeExpired() {
    if (Searching() && searchKind == SEARCH::CREATE_CODE) {
        Feed(EVENT::CONNECTION_LOST);
        hooks.leaveWithDialog("CODE_EXPIRED");
    }
}

void OnlineSession::ShowConnectionFailed() {
    Feed(EVENT::CONNECTION_LOST);  // a search: ends a match that never started
    hooks.leaveWithDialog("FAILED_TO_CONNECT");
}

void OnlineSession::CloseConnection() {
    reconnectWhenClosed = false;
    // closingConnection is set only when there is a connection to close, because
    // OnConnectionClosed is what clears it. Set without one, it would leave the next StartSearch
    // waiting for a closure that never comes.
    if (relay.IsConnected()) {
        closingConnection = true;
        relay.Disconnect();
    }
}

std::optional<net::PlayerInfo> OnlineSession::Opponent() const {
    for (const net::PlayerInfo& player : relay.OtherPlayers()) {
        // The test against 0 keeps a session without an opponent from matching a player.
        if (player.actor == opponentActor && opponentActor != 0) {
            // A copy, so that the rating put in below changes only what is shown and not the
            // relay's list. The property was set when the other device connected: if it came with
            // 1500 and announces 1516 with its REMATCH, 1516 is shown.
            net::PlayerInfo shown = player;
            if (announcedRating) {
                shown.properties[MainSceneCtrl::PLAYER_CUSTOM_PROPERTY_RATING] = *announcedRating;
            }
            return shown;
        }
    }
    return std::nullopt;
}

// --- The initial state ---

std::optional<rules::GameState> OnlineSession::TakeInitialState(const std::string& text) {
    // The joiner's half of the start. The text is checked before the READY goes out, because the
    // host begins its match on that READY; a refused state must therefore never be answered with
    // one.
    rules::Parsed<rules::GameState> initial = MultiPlayAI::ReadInitialState(text);
    if (!initial) {
        Refuse(fmt::format("the initial state of #{} was refused: {}", opponentActor, initial.Error()));
        return std::nullopt;
    }
    if (!SendEvent(MultiPlayAI::EVENT_CODE_READY, nullptr)) {
        return std::nullopt;
    }
    return std::move(initial).Value();
}

std::optional<rules::GameState> OnlineSession::TakePendingInitial() {
    std::optional<rules::GameState> taken = std::move(pendingInitial);
    // Moving out of an optional leaves it engaged, so it is emptied by hand. Otherwise
    // OnNetworkEvent would still see a state waiting for its READY.
    pendingInitial.reset();
    return taken;
}

// --- Events from the other device ---

void OnlineSession::Feed(EVENT event) {
    // Callbacks can come before the first search has set a match.
    if (match != nullptr) {
        match->On(event);
    }
}

void OnlineSession::Refuse(const std::string& reason) {
    spdlog::warn("online: the match with #{} is broken off: {}", opponentActor, reason);
    Feed(EVENT::OPPONENT_REFUSED);
}

// Books a turn of this side that has run out. MyClockRoutine looks only about every 0.1 s, so the
// handlers of a departure, a lost connection and a GAME_END call this first, to have the time-out
// counted before their own event.
void OnlineSession::FeedExpiredClock() {
    if (!myTurnStartedAt || match == nullptr || match->Phase() != PHASE::MY_TURN) {
        return;
    }
    if (owner.GetEngine().Clock().RealtimeSinceStartup() - *myTurnStartedAt <= TURN_LIMIT) {
        return;
    }
    // Clearing the start makes the time-out fire once per turn, however many callers ask.
    myTurnStartedAt.reset();
    clockRoutine.Stop();
    // This clock is the referee of this turn: the other side learns of the time-out from it.
    if (SendEvent(MultiPlayAI::EVENT_CODE_TIME_OUT, nlohmann::json::array({match->TurnNumber()}))) {
        Feed(EVENT::MY_TIME_OUT);
    }
}

// Plays at most one kept action. An action that arrives before this side has reached the
// opponent's turn stays in the queue, and OthersTurnBegan asks for it again; that is why the phase
// is tested before TakeNext removes anything.
void OnlineSession::TakeRemoteAction() {
    if (match == nullptr || match->Phase() != PHASE::OTHERS_TURN || remote == nullptr) {
        return;
    }
    std::optional<MultiPlayAI::Pending> next = remote->TakeNext();
    if (!next) {
        return;
    }
    const rules::GameState& state = *match->State();
    // The other device can only act in the turn it was handed; any other number is a lie.
    if (next->turn != match->TurnNumber()) {
        Refuse(fmt::format("an action for turn {} arrived while waiting for turn {}", next->turn,
                           match->TurnNumber()));
        return;
    }
    if (auto error = MultiPlayAI::CheckRemoteAction(state, next->action)) {
        Refuse(*error);
        return;
    }
    // Both clocks of the opponent's turn end before the move is played, so that no silence is
    // reported for a turn it has answered.
    silenceRoutine.Stop();
    clockRoutine.Stop();
    // CheckRemoteAction has just confirmed that the Id names an enemy unit of this state, so the
    // pointer can be used. The action is built on the live unit, not on the copy the other device
    // sent.
    const rules::Player* unit = state.FindPlayer(next->action.Unit.Id);
    match->Play(
        rules::Player::Action(next->action.Type, *unit, rules::Point{next->action.X, next->action.Y}));
}

void OnlineSession::OnOpponentLeft(const net::PlayerInfo& otherPlayer) {
    spdlog::info("online: #{} '{}' left the room", otherPlayer.actor, FitRemoteText(otherPlayer.nickname));
    if (match == nullptr) {
        return;
    }
    if (rematch.available && otherPlayer.actor == opponentActor) {
        EndRematch("REMATCH_LEFT");  // its offer, if it made one, leaves with it
        return;
    }
    // A search by code or for a rematch is tied to one person and does not move on to a stranger.
    // The host of a code keeps its room, while the others fail; the test for an empty room covers
    // a host that leaves before its INIT, when opponentActor is still 0.
    if (Searching() && searchKind != SEARCH::RANDOM) {
        if (searchKind == SEARCH::CREATE_CODE) {
            // The friend left before the match began: the code still holds, for it to come back.
            opponentActor = 0;
            pendingInitial.reset();
            deadlineRoutine.Stop();
        } else if (otherPlayer.actor == opponentActor || relay.OtherPlayers().empty()) {
            ShowConnectionFailed();
        }
        return;
    }
    if (Searching()) {
        // Before the match began: nothing was booked; search again instead of waiting in a closed room.
        if (relay.InRoom() && otherPlayer.actor != relay.LocalActor() && relay.OtherPlayers().empty()) {
            opponentActor = 0;
            pendingInitial.reset();
            deadlineRoutine.Stop();
            relay.LeaveRoom();
            JoinRoom();
        }
        return;
    }
    if (otherPlayer.actor != opponentActor) {
        return;  // somebody else
    }
    EndAwaySign();
    // The order decides how the match ends: first a turn of this side that had already run out,
    // then an action the opponent had sent, and only then its departure.
    FeedExpiredClock();
    TakeRemoteAction();  // what it sent before it left counts first
    Feed(EVENT::OPPONENT_LEFT);
}

// Returns true only for a disconnect this session asked for. A loss gives false, even when it has
// been dealt with here by ending the search or the match.
bool OnlineSession::OnConnectionClosed(net::DisconnectCause cause) {
    spdlog::info("online: connection closed ({})", net::ToString(cause));
    if (closingConnection) {
        // Our own disconnect ended (gracefully, or by a loss while it waited): nothing was running.
        closingConnection = false;
        // A search started while the old connection was closing has been waiting for this moment.
        // It connects now, unless it was cancelled in between.
        if (reconnectWhenClosed && Searching()) {
            reconnectWhenClosed = false;
            Connect(nickname, rating);
        }
        return true;
    }
    // The match before the window is already over, so nothing is fed to it. Only the offer ends,
    // with a note saying why.
    if (rematch.available) {
        rematch = {false, false, "REMATCH_UNAVAILABLE"};
        rematchRoutine.Stop();
        if (hooks.rematchChanged) {
            hooks.rematchChanged();
        }
        return false;
    }
    if (match == nullptr || !(Searching() || match->Running())) {
        return false;  // the notice connection, or a match already over
    }
    if (Searching()) {
        ShowConnectionFailed();
        return false;
    }
    // The same order as for a departure: the expired turn and the action already received count
    // before the loss.
    FeedExpiredClock();
    TakeRemoteAction();
    Feed(EVENT::CONNECTION_LOST);
    return false;
}

void OnlineSession::OnNetworkEvent(const net::NetworkEvent& event) {
    if (event.code > net::LAST_GAME_EVENT_CODE || event.code == MultiPlayAI::EVENT_CODE_ACTION ||
        match == nullptr) {
        return;  // the relay's own notices come as callbacks; actions go to the MultiPlayAI
    }
    // Until an opponent is known this is false for every sender, even one numbered 0.
    const bool fromOpponent = opponentActor != 0 && event.sender == opponentActor;
    switch (event.code) {
        case MultiPlayAI::EVENT_CODE_INIT: {
            // Once per match, while searching, from the room's master only.
            if (Searching() && !relay.IsMasterClient() && event.sender == relay.MasterActor() &&
                (opponentActor == 0 || fromOpponent)) {
                // The sender is made the opponent before the content is looked at. A refusal can
                // then name it, and its later events pass once startGame has led to the READY.
                opponentActor = event.sender;
                remote->opponentActor = opponentActor;
                deadlineRoutine.Stop();
                if (!event.content.is_array() || event.content.size() != 1 || !event.content[0].is_string()) {
                    Refuse(fmt::format("the INIT of #{} has the wrong shape", event.sender));
                    return;
                }
                hooks.startGame(event.content[0].get<std::string>());
                return;
            }
            // Out of place, an INIT from the opponent breaks the match off, while one from
            // somebody else is only logged, so a third party cannot end the match this way.
            if (fromOpponent) {
                Refuse("an initial state out of place");
            } else {
                spdlog::warn("online: an INIT from #{}, who is not the opponent, was ignored", event.sender);
            }
            return;
        }
        case MultiPlayAI::EVENT_CODE_READY:
            if (fromOpponent && Searching() && pendingInitial) {
                deadlineRoutine.Stop();
                // The host passes no text, because its own state is waiting in pendingInitial; the
                // joiner passes the text it received.
                hooks.startGame(std::nullopt);
            } else if (fromOpponent) {
                Refuse("a READY out of place");
            }
            return;
        case MultiPlayAI::EVENT_CODE_START_TURN:
            if (!fromOpponent || !NamesOpponentsTurn(event.content)) {
                spdlog::warn("online: a START_TURN from #{} for no turn of the opponent was ignored",
                             event.sender);
                return;
            }
            // The match decides whether the clock is to be shown. The silence routine keeps
            // running beside it, because the shown clock only displays and never ends the turn.
            if (match->On(EVENT::START_TURN) == Match::OUTCOME::SHOW_TIME) {
                clockRoutine.Stop();
                clockRoutine = owner.StartRoutine(OthersClockRoutine(true));
            }
            return;
        case MultiPlayAI::EVENT_CODE_TIME_OUT:
            if (!fromOpponent || !NamesOpponentsTurn(event.content)) {
                spdlog::warn("online: a TIME_OUT from #{} outside the opponent's turn was ignored",
                             event.sender);
                return;
            }
            Feed(EVENT::TIME_OUT);
            return;
        case MultiPlayAI::EVENT_CODE_REMATCH:
            OnRematchEvent(event, fromOpponent);
            return;
        case MultiPlayAI::EVENT_CODE_GAME_END:
            if (fromOpponent) {
                // If this side's turn had already run out, that is fed before the other side's end
                // of the match.
                FeedExpiredClock();
                Feed(EVENT::GAME_END);
            }
            return;
        default:
            return;
    }
}

// Needs a match, which OnNetworkEvent has tested before. With this side waiting in turn 8, [8]
// passes, while [7], a content of another shape, or [8] during its own turn does not.
bool OnlineSession::NamesOpponentsTurn(const nlohmann::json& content) const {
    const std::optional<int32_t> turn = MultiPlayAI::ReadTurnContent(content);
    return match->Phase() == PHASE::OTHERS_TURN && turn && *turn == match->TurnNumber();
}

// On false the failure has already been handled, by ending the search or feeding the lost
// connection, so callers just stop.
bool OnlineSession::SendEvent(uint8_t code, const nlohmann::json& content) {
    if (MultiPlayAI::RaiseEvent(relay, code, content)) {
        return true;
    }
    spdlog::warn("online: event {} could not be sent; the connection counts as lost", code);
    if (Searching()) {
        ShowConnectionFailed();
    } else {
        Feed(EVENT::CONNECTION_LOST);
    }
    return false;
}

// --- The turns and their clocks ---

void OnlineSession::MyTurnBegan() {
    silenceRoutine.Stop();
    clockRoutine.Stop();
    // FeedExpiredClock measures from this moment. It is taken before the clock routine starts, so
    // once the routine finds the limit passed, FeedExpiredClock does too.
    myTurnStartedAt = owner.GetEngine().Clock().RealtimeSinceStartup();
    clockRoutine = owner.StartRoutine(MyClockRoutine(match->TurnNumber()));
    // Tells the other device to show this side's clock. The number lets it ignore the event when
    // it is not waiting for this turn.
    SendEvent(MultiPlayAI::EVENT_CODE_START_TURN, nlohmann::json::array({match->TurnNumber()}));
}

void OnlineSession::OthersTurnBegan() {
    myTurnStartedAt.reset();
    clockRoutine.Stop();
    silenceRoutine.Stop();
    silenceRoutine = owner.StartRoutine(OthersClockRoutine(false));
    // Comes last because it stops the silence routine when an action is already waiting. Asked
    // earlier, it would leave a silence clock running for a turn that has been answered.
    TakeRemoteAction();
}

void OnlineSession::StopClock() {
    clockRoutine.Stop();
    // Stopping the routine is not enough: with the start still set, a later FeedExpiredClock could
    // book a time-out for this turn.
    myTurnStartedAt.reset();
}

// The turn must be the number the action was made in, not the one after it, because the receiver
// refuses an action whose number differs from the turn it is waiting in.
bool OnlineSession::SendAction(const rules::Player::Action& action, int32_t turn) {
    return SendEvent(MultiPlayAI::EVENT_CODE_ACTION, nlohmann::json::array({rules::ToText(action), turn}));
}

void OnlineSession::MatchOver(bool dropout) {
    EndAwaySign();
    clockRoutine.Stop();
    silenceRoutine.Stop();
    deadlineRoutine.Stop();
    myTurnStartedAt.reset();
    if (!dropout && relay.InRoom()) {
        // Raised directly and not through SendEvent, because a failed send must not feed a lost
        // connection to a match that is over.
        MultiPlayAI::RaiseEvent(relay, MultiPlayAI::EVENT_CODE_GAME_END, nullptr);
        if (Opponent()) {
            // A regular end with the opponent still here: the room stays for a while, for a rematch.
            rematch = {true, false,
                       otherOfferedRematch ? std::optional<std::string>("REMATCH_OFFERED") : std::nullopt};
            rematchRoutine.Stop();
            rematchRoutine = owner.StartRoutine(RematchRoutine());
            return;
        }
    }
    rematch = {};
    // Graceful: the GAME_END (or the last ACTION) still reaches the opponent before we leave the room.
    CloseConnection();
}

// --- Rematch ---

void OnlineSession::OnRematchEvent(const net::NetworkEvent& event, bool fromOpponent) {
    // The range is tested on 64 bits, before the value is narrowed. Cut to 32 bits first,
    // 4294968796 would turn into 1500 and could pass as a rating.
    const bool shaped = event.content.is_array() && event.content.size() == 1 &&
                        event.content[0].is_number_integer() &&
                        event.content[0].get<int64_t>() >= MainSceneCtrl::MIN_VALID_RATING &&
                        event.content[0].get<int64_t>() <= MainSceneCtrl::MAX_VALID_RATING;
    // Only the opponent, only once a match with it is over (its REMATCH may come before this side has
    // shown the end): a search has none to answer.
    if (!fromOpponent || !shaped || otherOfferedRematch || Searching()) {
        spdlog::warn("online: a REMATCH from #{} out of place or of the wrong shape was ignored",
                     event.sender);
        return;
    }
    otherOfferedRematch = true;
    announcedRating = static_cast<int32_t>(event.content[0].get<int64_t>());
    if (!rematch.available) {
        return;  // kept until the window opens at this side's end
    }
    // This side had offered already, so the second offer is the agreement. The window is cleared
    // before the hook runs, so that its time-out or LeaveRematch cannot close the connection the
    // rematch needs.
    if (rematch.offered) {
        rematchRoutine.Stop();
        rematch = {};
        if (hooks.rematchAgreed) {
            hooks.rematchAgreed();
        }
        return;
    }
    rematch.noteKey = "REMATCH_OFFERED";
    if (hooks.rematchChanged) {
        hooks.rematchChanged();
    }
}

void OnlineSession::OfferRematch(int32_t currentRating) {
    if (!rematch.available || rematch.offered) {
        return;
    }
    // Sent even when the other side has offered already: its device needs this event to learn that
    // both agree.
    if (!MultiPlayAI::RaiseEvent(relay, MultiPlayAI::EVENT_CODE_REMATCH,
                                 nlohmann::json::array({currentRating}))) {
        EndRematch("REMATCH_UNAVAILABLE");
        return;
    }
    if (otherOfferedRematch) {
        rematchRoutine.Stop();
        rematch = {};
        if (hooks.rematchAgreed) {
            hooks.rematchAgreed();
        }
        return;
    }
    rematch.offered = true;
    rematch.noteKey = "REMATCH_WAITING";
    if (hooks.rematchChanged) {
        hooks.rematchChanged();
    }
}

void OnlineSession::EndRematch(const char* noteKey) {
    // The window closes but its note stays, so that the hook can show why no rematch is coming.
    rematch = {false, false, std::string(noteKey)};
    rematchRoutine.Stop();
    CloseConnection();
    if (hooks.rematchChanged) {
        hooks.rematchChanged();
    }
}

// Closes the window without a note or a hook call. After an agreement the window is no longer
// open, so this leaves the connection alone.
void OnlineSession::LeaveRematch() {
    if (rematch.available) {
        rematch = {};
        rematchRoutine.Stop();
        CloseConnection();
    }
}

engine::Routine OnlineSession::RematchRoutine() {
    const engine::FrameClock& clock = owner.GetEngine().Clock();
    const double until = clock.RealtimeSinceStartup() + REMATCH_TIMEOUT_SECONDS;
    while (clock.RealtimeSinceStartup() < until) {
        co_await engine::WaitForSeconds{0.1f};
    }
    if (rematch.available) {
        EndRematch("REMATCH_NO_ANSWER");
    }
}

// Prepares the next match much as StartSearch does, but keeps the room, the connection,
// opponentActor and announcedRating, so that the same opponent is recognised and shown with its
// new rating.
void OnlineSession::StartRematch(std::shared_ptr<Match> next, int32_t value) {
    match = std::move(next);
    rating = value;
    searchKind = SEARCH::REMATCH;
    otherOfferedRematch = false;
    pendingInitial.reset();
    myTurnStartedAt.reset();
    clockRoutine.Stop();
    silenceRoutine.Stop();
    deadlineRoutine.Stop();
    const int32_t wait =
        static_cast<int32_t>((TURN_LIMIT + MainSceneCtrl::DROPOUT_GRACE_IN_SECONDS) * 1000.0);
    remote = std::make_shared<MultiPlayAI>(relay, wait);
    remote->onViolation = [this](const std::string& reason) { Refuse(reason); };
    remote->onAction = [this] { TakeRemoteAction(); };
    remote->opponentActor = opponentActor;
    // The opponent or the room may have gone between the agreement and this call.
    if (!relay.InRoom() || !Opponent()) {
        ShowConnectionFailed();
        return;
    }
    // The relay's master sends the state and the other side waits for it, so both devices settle
    // their roles without another message.
    if (relay.IsMasterClient()) {
        SendInitialState();  // the same checks as any match: the joiner's READY begins it
    } else {
        deadlineRoutine = owner.StartRoutine(DeadlineRoutine(INIT_TIMEOUT_SECONDS));
    }
}

engine::Routine OnlineSession::MyClockRoutine(int32_t turn) {
    const engine::FrameClock& clock = owner.GetEngine().Clock();
    const double t0 = clock.RealtimeSinceStartup();
    while (true) {
        co_await engine::WaitForSeconds{0.1f};
        const double elapsed = clock.RealtimeSinceStartup() - t0;
        // The shown time counts down to the limit without the buffer, so it goes below zero before
        // the turn ends. With a limit of 60 s and a buffer of 5 s, 62 s would be passed on as -2,
        // and the time-out would come after 65 s.
        hooks.showTime(TEAM::PLAYER, MainSceneCtrl::TIME_LIMIT_IN_SECONDS - static_cast<float>(elapsed));
        if (elapsed > TURN_LIMIT && match->Phase() == PHASE::MY_TURN && match->TurnNumber() == turn) {
            FeedExpiredClock();
            co_return;
        }
    }
}

// The opponent's turn: its clock shown from its START_TURN (`shown`), or its silence timed from the
// turn's start; the mover's own clock decides a time-out, so the grace ends it only long after.
engine::Routine OnlineSession::OthersClockRoutine(bool shown) {
    const engine::FrameClock& clock = owner.GetEngine().Clock();
    const double t0 = clock.RealtimeSinceStartup();
    // The number is noted so that a silence that began in one turn cannot be reported in a later
    // one.
    const int32_t turn = match->TurnNumber();
    // With a limit of 60 s, a buffer of 5 s and a grace of 30 s, the shown clock would stop after
    // 65 s and the silence would count as a loss after 95 s. That leaves time for the mover's own
    // TIME_OUT to arrive.
    const double limit = shown ? TURN_LIMIT : TURN_LIMIT + MainSceneCtrl::DROPOUT_GRACE_IN_SECONDS;
    while (true) {
        co_await engine::WaitForSeconds{0.1f};
        const double elapsed = clock.RealtimeSinceStartup() - t0;
        if (shown) {
            hooks.showTime(TEAM::ENEMY, MainSceneCtrl::TIME_LIMIT_IN_SECONDS - static_cast<float>(elapsed));
        }
        if (elapsed > limit) {
            if (!shown && match->Phase() == PHASE::OTHERS_TURN && match->TurnNumber() == turn) {
                spdlog::warn("online: the opponent was silent for its whole turn and its grace");
                Feed(EVENT::OPPONENT_LOST);
            }
            co_return;
        }
    }
}

void OnlineSession::OnOpponentAway(const net::PlayerInfo& otherPlayer, uint32_t graceMs) {
    spdlog::info("online: #{} lost its connection; its seat is kept for {} ms", otherPlayer.actor, graceMs);
    if (match == nullptr || otherPlayer.actor != opponentActor || !match->Running()) {
        return;
    }
    // A second loss of connection starts the countdown again with its own grace. The turn clocks
    // are left running, and nothing is fed to the match until the relay reports a departure.
    awayRoutine.Stop();
    awayRoutine = owner.StartRoutine(AwayRoutine(graceMs / 1000.0));
}

void OnlineSession::OnOpponentBack(const net::PlayerInfo& otherPlayer) {
    spdlog::info("online: #{} is back", otherPlayer.actor);
    if (otherPlayer.actor == opponentActor) {
        EndAwaySign();
    }
}

void OnlineSession::EndAwaySign() {
    if (awayRoutine.IsRunning()) {
        awayRoutine.Stop();
        if (hooks.showAway) {
            hooks.showAway(std::nullopt);
        }
    }
}

engine::Routine OnlineSession::AwayRoutine(double seconds) {
    const engine::FrameClock& clock = owner.GetEngine().Clock();
    const double until = clock.RealtimeSinceStartup() + seconds;
    while (true) {
        const double left = until - clock.RealtimeSinceStartup();
        if (hooks.showAway) {
            // Rounded up, so that 2.5 s left shows as 3 and 0 appears only when the time is up;
            // the lower bound keeps a late tick from showing a negative number.
            hooks.showAway(static_cast<int>(std::ceil(std::max(left, 0.0))));
        }
        if (left <= 0.0) {
            co_return;  // the relay reports the departure; the sign stays until then
        }
        co_await engine::WaitForSeconds{0.25f};
    }
}

}  // namespace game
