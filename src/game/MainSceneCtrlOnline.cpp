// MainSceneCtrl: online play's entry points, which hand over to the OnlineSession, the dialogs that
// end a search or a match, and the online notice of single play.
#include <spdlog/spdlog.h>

#include "engine/Engine.h"
#include "game/Dialogs.h"
#include "game/EffectGroupCtrl.h"
#include "game/Localization.h"
#include "game/MainSceneCtrl.h"
#include "game/MultiPlayAI.h"
#include "game/OverlayCanasCtrl.h"

namespace game {

namespace {

std::optional<std::string> Text(const char* key) {
    return Localization::GetLocalizedString(MainSceneCtrl::STRING_TABLE_NAME, key, {});
}

}  // namespace

// --- Matchmaking ---

void MainSceneCtrl::StartMultiPlay() {
    if (session == nullptr) {
        spdlog::warn("online play has no relay service in this build");
        return;
    }
    // The notice routine looks only at the relay's state, so left running it could raise its
    // question over the search.
    checkNumOfPlayersRoutine.Stop();
    session->LeaveRematch();  // from the result panel: the room of the last match is left first
    mode = MODE::Multi;
    std::shared_ptr<Match> next = NewMatch();  // a single-play match left for this stays lost
    scene = SCENE::CONNECTING;
    ShowMessage(*overlayCanvasCtrl, Text("MATCHING_PLAYER"), Text("CANCEL"),
                [this] { OnCancelConnecting(); });
    // No search kind or code is given here, unlike in StartFriendPlay, so the defaults of
    // StartSearch apply.
    session->StartSearch(std::move(next), nickname, rating);
    playerAI = session->Remote();
}

// StartSinglePlay comes here for the online notice when the relay is not ready yet; when it is,
// OnServiceReady is called directly instead.
void MainSceneCtrl::Connect() {
    if (session != nullptr) {
        session->Connect(nickname, rating);
    }
}

// Like the forwarders below, this uses the session without a test, so callers must know that one
// exists, as StartSinglePlay does.
void MainSceneCtrl::OnServiceReady() {
    session->OnServiceReady();
}

void MainSceneCtrl::JoinRoom() {
    session->JoinRoom();
}

net::RoomOptions MainSceneCtrl::CreateRoom() const {
    return session->CreateRoom();
}

void MainSceneCtrl::OnCreateRoomFailed(net::ErrorCode code, const std::string& message) {
    session->OnCreateRoomFailed(code, message);
}

void MainSceneCtrl::OnRoomJoined() {
    session->OnRoomJoined();
}

void MainSceneCtrl::OnOpponentEntered(const net::PlayerInfo& newPlayer) {
    session->OnOpponentEntered(newPlayer);
}

void MainSceneCtrl::OnOpponentLeft(const net::PlayerInfo& otherPlayer) {
    session->OnOpponentLeft(otherPlayer);
}

void MainSceneCtrl::OnConnectionClosed(net::DisconnectCause cause) {
    session->OnConnectionClosed(cause);
}

void MainSceneCtrl::OnNetworkEvent(const net::NetworkEvent& event) {
    session->OnNetworkEvent(event);
}

// Cancel for each dialog shown while connecting, the rematch's included. The scene test drops a
// second tap, or one that comes after the match has begun.
void MainSceneCtrl::OnCancelConnecting() {
    if (scene != SCENE::CONNECTING) {
        return;
    }
    session->CancelSearch();
    OnBackHome();
}

// The connection is closed at once, but the title returns only when the person closes the dialog.
// OnMatchEnded uses this for a broken match, which is why the scene is already GAME_END there.
void MainSceneCtrl::LeaveWithDialog(const char* messageKey) {
    session->CloseConnection();
    ShowMessage(*overlayCanvasCtrl, Text(messageKey), Text("CLOSE"), [this] { OnBackHome(); });
}

// Reached from EndGame for each decided match. In online play the session is told whether the
// person quit, and what becomes of the room is left to it.
void MainSceneCtrl::Disconnect(bool dropout) {
    if (session == nullptr) {
        return;
    }
    if (mode == MODE::Multi) {
        session->MatchOver(dropout);
    } else {
        session->CloseConnection();  // the notice's connection
    }
}

// --- The notice during single play ---

engine::Routine MainSceneCtrl::CheckNumOfPlayersRoutine() {
    // Asks at most one question per run: it polls until there is something to say, shows it and
    // ends. StartSinglePlay starts a fresh run for the next match.
    while (true) {
        co_await engine::WaitForSeconds{5.0f};
        // The connection may still be coming up, so this is no reason to stop; the next look is
        // five seconds later.
        if (relay == nullptr || !relay->IsConnectedAndReady()) {
            continue;
        }
        const int inRooms = relay->CountOfPlayersInRooms();
        const int online = relay->CountOfPlayers();
        spdlog::info("online notice: {} players in rooms, {} online", inRooms, online);
        std::optional<std::string> message;
        // Players in rooms take precedence. With 2 in rooms and 5 online the text says 2; with 0
        // in rooms and 3 online it invites the other 2, this player being left out. Alone online,
        // the loop goes on waiting.
        if (inRooms >= 1) {
            message = Localization::GetLocalizedString(STRING_TABLE_NAME, "JOIN_MULTI_PLAY", {inRooms});
        } else if (online >= 2) {
            message = Localization::GetLocalizedString(STRING_TABLE_NAME, "INVITE_OTHERS_TO_MULTI_PLAY",
                                                       {online - 1});
        } else {
            continue;
        }
        ShowQuestion(*overlayCanvasCtrl, message, Text("MULTI_PLAY"), [this] {
            // The answer can come long after the question, so the scene is tested again: a match
            // decided meanwhile has set GAME_END, and the tap then starts nothing.
            if (scene == SCENE::PLAYER_TURN || scene == SCENE::OPPOSITE_TURN) {
                StartMultiPlay();  // the single-play match stays booked as lost
            }
        });
        co_return;
    }
}

}  // namespace game
