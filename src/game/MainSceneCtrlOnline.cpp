// MainSceneCtrl: online play — matchmaking through the relay, the events between the two devices and
// their checks, the turn timer, the online notice of single play, and the ways a match or a search ends
// early (the opponent leaving, a lost connection, a refused message).
#include <spdlog/spdlog.h>

#include "engine/Engine.h"
#include "game/EffectGroupCtrl.h"
#include "game/Localization.h"
#include "game/MainSceneCtrl.h"
#include "game/MultiPlayAI.h"
#include "game/OverlayCanasCtrl.h"
#include "game/RemoteText.h"
#include "records/EloRating.h"

namespace game {

namespace {

using TEAM = rules::Player::TEAM;

std::optional<std::string> Text(const char* key) {
    return Localization::GetLocalizedString(MainSceneCtrl::STRING_TABLE_NAME, key, {});
}

}  // namespace

// --- Matchmaking ---

void MainSceneCtrl::StartMultiPlay() {
    if (relay == nullptr) {
        spdlog::warn("online play has no relay service in this build");
        return;
    }
    scene = SCENE::CONNECTING;
    mode = MODE::Multi;
    checkNumOfPlayersRoutine.Stop();
    opponentActor = 0;
    const int32_t wait = static_cast<int32_t>(
        (TIME_LIMIT_IN_SECONDS + TIME_LIMIT_BUFFER_IN_SECONDS + DROPOUT_GRACE_IN_SECONDS) * 1000.0f);
    auto remote = std::make_shared<MultiPlayAI>(*relay, wait);
    remote->onViolation = [this](const std::string& reason) { BreakMatch(reason); };
    playerAI = remote;
    overlayCanvasCtrl->SetTextOn1ButtonDialog(Text("MATCHING_PLAYER"), Text("CANCEL"),
                                              [this] { OnCancelConnecting(); });
    overlayCanvasCtrl->TransitCanvasGroup(OverlayCanasCtrl::CANVAS_GROUP_ALL,
                                          OverlayCanasCtrl::CANVAS_GROUP_1BUTTON_DIALOG);
    if (closingConnection) {
        // The last match's connection is still handing over its last events: connect once it is closed.
        reconnectWhenClosed = true;
    } else if (relay->IsConnectedAndReady() && !relay->InRoom()) {
        OnServiceReady();
    } else {
        Connect();
    }
}

void MainSceneCtrl::Connect() {
    if (relay == nullptr) {
        return;
    }
    relay->SetGameVersion(APP_VERSION_FOR_MULTI_PLAY);
    // Within the protocol's limit, so that a long typed nickname never stops the connection.
    relay->SetNickName(FitRemoteText(nickname, net::MAX_NICKNAME_BYTES, net::MAX_NICKNAME_BYTES));
    relay->SetPlayerProperties({{PLAYER_CUSTOM_PROPERTY_RATING, rating}});
    relay->Connect();  // drops an earlier connection
}

void MainSceneCtrl::OnServiceReady() {
    if (mode != MODE::Multi || scene != SCENE::CONNECTING) {
        return;  // the connection only serves the notice
    }
    ratingWindow = RATING_WINDOW;
    JoinRoom();
}

std::vector<std::optional<std::string>> MainSceneCtrl::MatchFilters(int32_t rating) {
    std::vector<std::optional<std::string>> filters;
    for (int32_t window = RATING_WINDOW; window <= MAX_RATING_WINDOW; window += RATING_WINDOW) {
        filters.emplace_back(
            fmt::format("{} BETWEEN {} AND {}", ELO_PROP_KEY, rating - window, rating + window));
    }
    filters.emplace_back();
    return filters;
}

void MainSceneCtrl::JoinRoom() {
    // Every window in one server step: joined to the narrowest fitting room, or waiting in a new one.
    if (!relay->JoinOrCreateRoom(sqlLobby, MatchFilters(rating), CreateRoom())) {
        spdlog::warn("online: the search could not be sent");
        ShowConnectionFailed();
    }
}

net::RoomOptions MainSceneCtrl::CreateRoom() const {
    net::RoomOptions options;
    options.maxPlayers = 2;
    options.isVisible = true;
    options.isOpen = true;
    options.customRoomProperties = {{ELO_PROP_KEY, rating}};
    options.customRoomPropertiesForLobby = {ELO_PROP_KEY};
    return options;
}

void MainSceneCtrl::WaitInOwnRoom() {
    // A fresh room: joining again could land in the same one.
    relay->LeaveRoom();
    if (!relay->CreateRoom(CreateRoom(), sqlLobby)) {
        ShowConnectionFailed();
    }
}

void MainSceneCtrl::OnCreateRoomFailed(net::ErrorCode code, const std::string& message) {
    spdlog::warn("online: no room could be joined or created ({}): {}", static_cast<int>(code), message);
    if (scene == SCENE::CONNECTING) {
        ShowConnectionFailed();
    }
}

void MainSceneCtrl::OnRoomJoined() {
    if (scene != SCENE::CONNECTING || mode != MODE::Multi) {
        return;
    }
    const std::optional<net::RoomInfo> room = relay->CurrentRoom();
    if (relay->IsMasterClient() || !room) {
        spdlog::info("online: waiting for an opponent in a room of our own");
        return;
    }
    // The room must be what it claims in the lobby: C0 is its creator's real rating.
    const auto& others = relay->OtherPlayers();
    const auto master = std::find_if(others.begin(), others.end(), [&](const net::PlayerInfo& p) {
        return p.actor == relay->MasterActor();
    });
    const auto c0 = room->properties.find(ELO_PROP_KEY);
    const auto claimed = master != others.end() ? master->properties.find(PLAYER_CUSTOM_PROPERTY_RATING)
                                                : net::PlayerProperties::const_iterator{};
    const bool honest = master != others.end() && claimed != master->properties.end() &&
                        IsValidRating(claimed->second) && c0 != room->properties.end() &&
                        std::holds_alternative<int32_t>(c0->second) &&
                        std::get<int32_t>(c0->second) == claimed->second;
    if (!honest) {
        spdlog::warn("online: room '{}' does not show its creator's rating; waiting in a room of our own",
                     FitRemoteText(room->name, net::MAX_ROOM_NAME_BYTES));
        WaitInOwnRoom();
    }
    // The joiner starts when the host's INIT arrives.
}

void MainSceneCtrl::OnOpponentEntered(const net::PlayerInfo& newPlayer) {
    spdlog::info("online: #{} '{}' entered the room", newPlayer.actor, FitRemoteText(newPlayer.nickname));
    // Only the host starts, only while searching: a stranger in a reopened room never restarts a match.
    if (scene != SCENE::CONNECTING || mode != MODE::Multi || !relay->IsMasterClient()) {
        return;
    }
    const auto claimed = newPlayer.properties.find(PLAYER_CUSTOM_PROPERTY_RATING);
    if (claimed == newPlayer.properties.end() || !IsValidRating(claimed->second)) {
        spdlog::warn("online: #{} claims no valid rating; waiting for another opponent", newPlayer.actor);
        WaitInOwnRoom();
        return;
    }
    relay->SetRoomOpen(false);
    opponentActor = newPlayer.actor;
    StartGame(std::nullopt);
}

void MainSceneCtrl::OnCancelConnecting() {
    if (scene != SCENE::CONNECTING) {
        return;
    }
    reconnectWhenClosed = false;
    CloseConnection();
    OnBackHome();
}

void MainSceneCtrl::ShowConnectionFailed() {
    scene = SCENE::TITLE;  // nothing of the search acts any more; the dialog leads to the title menu
    LeaveWithDialog("FAILED_TO_CONNECT");
}

void MainSceneCtrl::CloseConnection() {
    if (relay->IsConnected()) {
        closingConnection = true;
        relay->Disconnect();
    }
}

void MainSceneCtrl::LeaveWithDialog(const char* messageKey) {
    reconnectWhenClosed = false;
    CloseConnection();
    overlayCanvasCtrl->SetTextOn1ButtonDialog(Text(messageKey), Text("CLOSE"), [this] { OnBackHome(); });
    overlayCanvasCtrl->TransitCanvasGroup(OverlayCanasCtrl::CANVAS_GROUP_ALL,
                                          OverlayCanasCtrl::CANVAS_GROUP_1BUTTON_DIALOG);
}

// --- Events from the other device ---

void MainSceneCtrl::OnNetworkEvent(const net::NetworkEvent& event) {
    if (event.code > net::LAST_GAME_EVENT_CODE || event.code == MultiPlayAI::EVENT_CODE_ACTION) {
        return;  // the relay's own notices come as callbacks; actions go to the MultiPlayAI
    }
    if (mode != MODE::Multi) {
        return;
    }
    const bool fromOpponent = opponentActor != 0 && event.sender == opponentActor;
    switch (event.code) {
        case MultiPlayAI::EVENT_CODE_INIT: {
            // Once per match, while searching, from the room's master only.
            if (scene != SCENE::CONNECTING || relay->IsMasterClient() ||
                event.sender != relay->MasterActor()) {
                spdlog::warn("online: an INIT from #{} outside a search was ignored", event.sender);
                return;
            }
            if (!event.content.is_array() || event.content.size() != 1 || !event.content[0].is_string()) {
                opponentActor = event.sender;
                BreakMatch(fmt::format("the INIT of #{} has the wrong shape", event.sender));
                return;
            }
            opponentActor = event.sender;
            StartGame(event.content[0].get<std::string>());
            return;
        }
        case MultiPlayAI::EVENT_CODE_START_TURN: {
            if (!fromOpponent || !NamesOpponentsTurn(event.content)) {
                spdlog::warn("online: a START_TURN from #{} for no turn of the opponent was ignored",
                             event.sender);
                return;
            }
            gameTimerRoutine.Stop();
            gameTimerRoutine = StartRoutine(TimerRoutine(gameState->Turn));
            return;
        }
        case MultiPlayAI::EVENT_CODE_GAME_END:
            if (fromOpponent) {
                multiPlayGameEnd = true;
            }
            return;
        case MultiPlayAI::EVENT_CODE_TIME_OUT: {
            if (!fromOpponent || !NamesOpponentsTurn(event.content)) {
                spdlog::warn("online: a TIME_OUT from #{} outside the opponent's turn was ignored",
                             event.sender);
                return;
            }
            if (cancellationTokenSource) {
                cancellationTokenSource->request_stop();
            }
            return;
        }
        default:
            return;
    }
}

bool MainSceneCtrl::NamesOpponentsTurn(const nlohmann::json& content) const {
    const std::optional<int32_t> turn = MultiPlayAI::ReadTurnContent(content);
    return scene == SCENE::OPPOSITE_TURN && turn && *turn == MultiPlayAI::TurnNumber(*gameState);
}

bool MainSceneCtrl::SendEvent(uint8_t code, const nlohmann::json& content) {
    if (MultiPlayAI::RaiseEvent(*relay, code, content)) {
        return true;
    }
    spdlog::warn("online: event {} could not be sent; the connection counts as lost", code);
    LoseByConnection();
    return false;
}

// --- The turn timer ---

engine::Routine MainSceneCtrl::TimerRoutine(TEAM turn) {
    const engine::FrameClock& clock = GetEngine().Clock();
    const double t0 = clock.RealtimeSinceStartup();
    const rules::GameState* match = gameState.get();
    const int32_t turnNumber = MultiPlayAI::TurnNumber(*gameState);
    while (true) {
        co_await engine::WaitForSeconds{0.1f};
        const double elapsed = clock.RealtimeSinceStartup() - t0;
        overlayCanvasCtrl->ShowTime(turn, TIME_LIMIT_IN_SECONDS - static_cast<float>(elapsed),
                                    TIME_LIMIT_IN_SECONDS);
        if (elapsed <= TIME_LIMIT_IN_SECONDS + TIME_LIMIT_BUFFER_IN_SECONDS) {
            continue;
        }
        if (turn != TEAM::PLAYER || !TurnOpen(match, turnNumber)) {
            co_return;  // the opponent's own device decides its time-out
        }
        // This timer is the referee of this turn: the other side learns of the time-out from it.
        if (MultiPlayAI::RaiseEvent(*relay, MultiPlayAI::EVENT_CODE_TIME_OUT,
                                    nlohmann::json::array({turnNumber}))) {
            EndTurn(rules::GameResult(TEAM::ENEMY, rules::GameResult::TYPE::UNDEFINED, std::nullopt));
        } else {
            LoseByConnection();
        }
        co_return;
    }
}

bool MainSceneCtrl::TurnOpen(const rules::GameState* match, int32_t turn) const {
    return gameState.get() == match && gameState != nullptr && !gameState->Result &&
           (scene == SCENE::PLAYER_TURN || scene == SCENE::OPPOSITE_TURN) &&
           MultiPlayAI::TurnNumber(*gameState) == turn;
}

// --- Departures, lost connections, refused matches ---

void MainSceneCtrl::OnOpponentLeft(const net::PlayerInfo& otherPlayer) {
    spdlog::info("online: #{} '{}' left the room", otherPlayer.actor, FitRemoteText(otherPlayer.nickname));
    if (mode != MODE::Multi) {
        return;
    }
    if (scene == SCENE::CONNECTING) {
        // The host left before the match began: search again instead of waiting in a closed room.
        if (relay->InRoom() && otherPlayer.actor != relay->LocalActor() && relay->OtherPlayers().empty()) {
            relay->LeaveRoom();
            JoinRoom();
        }
        return;
    }
    if (multiPlayGameEnd || otherPlayer.actor != opponentActor) {
        return;  // a regular end, or somebody else
    }
    if (scene == SCENE::PLAYER_TURN && gameState && !gameState->Result) {
        // Nobody is left to play against: the match is won now, not after a turn against nobody.
        gameTimerRoutine.Stop();
        resultNotice = "OPPONENT_LEFT";
        EndTurn(rules::GameResult(TEAM::PLAYER, rules::GameResult::TYPE::UNDEFINED, std::nullopt));
        return;
    }
    if (cancellationTokenSource) {
        resultNotice = "OPPONENT_LEFT";
        cancellationTokenSource->request_stop();
    }
}

void MainSceneCtrl::OnConnectionClosed(net::DisconnectCause cause) {
    spdlog::info("online: connection closed ({})", net::ToString(cause));
    if (closingConnection) {
        // Our own disconnect ended (gracefully, or by a loss while it waited): nothing was running.
        closingConnection = false;
        if (reconnectWhenClosed && scene == SCENE::CONNECTING) {
            reconnectWhenClosed = false;
            Connect();
        }
        return;
    }
    closingConnection = false;
    if (mode != MODE::Multi) {
        return;  // the notice connection: nothing of a single-play match depends on it
    }
    if (scene == SCENE::CONNECTING) {
        ShowConnectionFailed();
        return;
    }
    LoseByConnection();
}

void MainSceneCtrl::LoseByConnection() {
    if (mode != MODE::Multi || multiPlayGameEnd || gameState == nullptr || gameState->Result) {
        return;
    }
    const rules::GameResult lost(TEAM::ENEMY, rules::GameResult::TYPE::UNDEFINED, std::nullopt);
    if (scene == SCENE::PLAYER_TURN) {
        gameTimerRoutine.Stop();
        EndTurn(lost);
    } else if (scene == SCENE::OPPOSITE_TURN) {
        // Marked first, so that the cancelled wait (or the opponent's move still being shown) ends
        // the turn as this loss and not as a win.
        gameState->Result = lost;
        if (cancellationTokenSource) {
            cancellationTokenSource->request_stop();
        }
    }
}

void MainSceneCtrl::BreakMatch(const std::string& reason) {
    spdlog::warn("online: the match with #{} is broken off: {}", opponentActor, reason);
    if (mode != MODE::Multi || scene == SCENE::TITLE) {
        return;
    }
    const bool running = scene == SCENE::PLAYER_TURN || scene == SCENE::OPPOSITE_TURN;
    gameTimerRoutine.Stop();
    if (cancellationTokenSource) {
        cancellationTokenSource->request_stop();
    }
    if (running && gameState != nullptr && settledMatch != gameState.get()) {
        // Nothing of this match counts: the provisional loss and rating go back.
        settledMatch = gameState.get();
        if (!gameState->Result) {
            gameState->Result =
                rules::GameResult(std::nullopt, rules::GameResult::TYPE::UNDEFINED, std::nullopt);
        }
        records::HistorySet::History& history = MatchHistory();
        history.SetLose(history.Lose() - 1);
        rating = previousRating;
        Save();
    }
    multiPlayGameEnd = true;
    scene = SCENE::GAME_END;
    SetDragHandlers(false);
    SetInput(true);
    LeaveWithDialog("CONNECTION_BROKEN");
}

void MainSceneCtrl::Disconnect(bool dropout) {
    if (relay == nullptr) {
        return;
    }
    if (mode == MODE::Multi) {
        multiPlayGameEnd = true;
        if (!dropout && relay->InRoom()) {
            MultiPlayAI::RaiseEvent(*relay, MultiPlayAI::EVENT_CODE_GAME_END, nullptr);
        }
    }
    // Graceful: the GAME_END (or the last ACTION) still reaches the opponent before we leave the room.
    CloseConnection();
}

MultiPlayAI* MainSceneCtrl::RemoteOpponent() const {
    return dynamic_cast<MultiPlayAI*>(playerAI.get());
}

// --- The notice during single play ---

engine::Routine MainSceneCtrl::CheckNumOfPlayersRoutine() {
    while (true) {
        co_await engine::WaitForSeconds{5.0f};
        if (relay == nullptr || !relay->IsConnectedAndReady()) {
            continue;
        }
        const int inRooms = relay->CountOfPlayersInRooms();
        const int online = relay->CountOfPlayers();
        spdlog::info("online notice: {} players in rooms, {} online", inRooms, online);
        std::optional<std::string> message;
        if (inRooms >= 1) {
            message = Localization::GetLocalizedString(STRING_TABLE_NAME, "JOIN_MULTI_PLAY", {inRooms});
        } else if (online >= 2) {
            message = Localization::GetLocalizedString(STRING_TABLE_NAME, "INVITE_OTHERS_TO_MULTI_PLAY",
                                                       {online - 1});
        } else {
            continue;
        }
        overlayCanvasCtrl->SetTextOn2ButtonDialog(
            message, Text("CANCEL"),
            [this] {
                overlayCanvasCtrl->TransitCanvasGroup(OverlayCanasCtrl::CANVAS_GROUP_2BUTTON_DIALOG,
                                                      std::nullopt);
            },
            Text("MULTI_PLAY"),
            [this] {
                if (scene == SCENE::PLAYER_TURN || scene == SCENE::OPPOSITE_TURN) {
                    StartMultiPlay();  // the single-play match stays booked as lost
                }
            });
        overlayCanvasCtrl->TransitCanvasGroup(std::nullopt, OverlayCanasCtrl::CANVAS_GROUP_2BUTTON_DIALOG);
        co_return;
    }
}

}  // namespace game
