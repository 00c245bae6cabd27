// MainSceneCtrl: playing a friend (a private room made and its code shown, or joined by a typed code or
// a link's) and the rematch of an online match on the result panel.
#include "game/Dialogs.h"
#include "game/EffectGroupCtrl.h"
#include "game/FriendDialog.h"
#include "game/Localization.h"
#include "game/MainSceneCtrl.h"
#include "game/MatchPanels.h"
#include "game/MultiPlayAI.h"
#include "game/OverlayCanasCtrl.h"
#include "net/RoomCode.h"

namespace game {

namespace {

// Takes keys whose text has no placeholders. The optional is handed on as it comes, so a key
// without a text is left to the dialog that receives it.
std::optional<std::string> Text(const char* key) {
    return Localization::GetLocalizedString(MainSceneCtrl::STRING_TABLE_NAME, key, {});
}

}  // namespace

// --- Play a friend ---

void MainSceneCtrl::OnPlayFriend() {
    if (scene != SCENE::TITLE || relay == nullptr) {
        return;
    }
    ShowFriendDialog(*overlayCanvasCtrl, FRIEND_STEP::CHOOSE);
}

void MainSceneCtrl::OnCreateCode() {
    if (scene == SCENE::TITLE) {
        StartFriendPlay(std::nullopt);
    }
}

void MainSceneCtrl::OnEnterCode() {
    if (scene == SCENE::TITLE) {
        ShowFriendDialog(*overlayCanvasCtrl, FRIEND_STEP::ENTER);
    }
}

void MainSceneCtrl::OnJoinCode() {
    if (scene != SCENE::TITLE) {
        return;
    }
    // Only a code that NormalizeRoomCode accepts goes further. Anything else reopens the same step
    // with a message, and no match or search has been started by then.
    const std::optional<std::string> code = net::NormalizeRoomCode(TypedCode(*overlayCanvasCtrl));
    if (!code) {
        ShowFriendDialog(*overlayCanvasCtrl, FRIEND_STEP::ENTER, Text("CODE_INVALID"));
        return;
    }
    StartFriendPlay(code);
}

// Takes the same path as OnJoinCode with a code from the caller instead of the dialog. The scene
// test keeps it from breaking into a running match or a search, and a refused code lands on the
// entry step, where it can be typed again.
void MainSceneCtrl::JoinFriendByCode(const std::string& typed) {
    if (scene != SCENE::TITLE || relay == nullptr) {
        return;
    }
    const std::optional<std::string> code = net::NormalizeRoomCode(typed);
    if (!code) {
        ShowFriendDialog(*overlayCanvasCtrl, FRIEND_STEP::ENTER, Text("CODE_INVALID"));
        return;
    }
    StartFriendPlay(code);
}

// One cancel serves two states: while CONNECTING a search is under way and the session has to drop
// it, whereas on the title only the dialog is open and fades back to the menu.
void MainSceneCtrl::OnCancelFriend() {
    if (scene == SCENE::CONNECTING) {
        OnCancelConnecting();
    } else if (scene == SCENE::TITLE) {
        overlayCanvasCtrl->TransitCanvasGroup(OverlayCanasCtrl::CANVAS_GROUP_FRIEND_DIALOG,
                                              OverlayCanasCtrl::CANVAS_GROUP_TITLE_MENU);
    }
}

void MainSceneCtrl::OnShareLink() {
    if (scene == SCENE::CONNECTING && shareLink && !shownLink.empty()) {
        shareLink(shownLink);
    }
}

// Without a code a room is created; with one, that room is joined. Apart from the dialog and the
// kind of search, the steps are those of StartMultiPlay.
void MainSceneCtrl::StartFriendPlay(const std::optional<std::string>& code) {
    if (session == nullptr) {
        return;
    }
    checkNumOfPlayersRoutine.Stop();
    session->LeaveRematch();
    mode = MODE::Multi;
    // NewMatch ends a single-play match still running and replaces the match member, so late calls
    // from the old match fail the identity checks in its handlers.
    std::shared_ptr<Match> next = NewMatch();
    // Has to be set before the dialog can be answered, since OnCancelConnecting ignores a cancel
    // in any other scene.
    scene = SCENE::CONNECTING;
    if (code) {
        ShowMessage(*overlayCanvasCtrl, Text("MATCHING_PLAYER"), Text("CANCEL"),
                    [this] { OnCancelConnecting(); });
    } else {
        ShowFriendDialog(*overlayCanvasCtrl, FRIEND_STEP::WAITING);  // the code follows from the relay
    }
    session->StartSearch(std::move(next), nickname, rating,
                         code ? OnlineSession::SEARCH::JOIN_CODE : OnlineSession::SEARCH::CREATE_CODE,
                         code.value_or(""));
    playerAI = session->Remote();
}

// --- Rematch ---

void MainSceneCtrl::OnRematch() {
    if (scene == SCENE::GAME_END && mode == MODE::Multi && session != nullptr) {
        session->OfferRematch(rating);
    }
}

// Offline, the default view is used and the row is told it is not online. Online, an offer already
// made turns the button's condition false even while a rematch is still available.
void MainSceneCtrl::ShowRematch() {
    const bool online = mode == MODE::Multi && session != nullptr;
    const OnlineSession::RematchView state = online ? session->RematchState() : OnlineSession::RematchView{};
    ShowRematchRow(*overlayCanvasCtrl, online, state.available && !state.offered,
                   state.noteKey ? Text(state.noteKey->c_str()) : std::nullopt);
}

void MainSceneCtrl::StartRematch() {
    // After OnBackHome the scene is TITLE, so a rematch that starts too late is ignored.
    if (scene != SCENE::GAME_END || session == nullptr) {
        return;
    }
    effectGroupCtrl->HideEffect(EffectGroupCtrl::EFFECT_ALL);
    // This also stops the end routine of the last match, which could otherwise bring the result
    // panel up over the new search.
    std::shared_ptr<Match> next = NewMatch();
    scene = SCENE::CONNECTING;
    ShowMessage(*overlayCanvasCtrl, Text("REMATCH_STARTING"), Text("CANCEL"),
                [this] { OnCancelConnecting(); });
    session->StartRematch(std::move(next), rating);
    playerAI = session->Remote();
}

}  // namespace game
