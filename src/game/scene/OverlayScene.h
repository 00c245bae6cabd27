// The overlay's scene content: a 540 × 960 portrait canvas that scales with the window, holding the
// groups of OverlayCanasCtrl with every element it looks up, and the controls that the match
// controller binds to its handlers (their paths are below, relative to the overlay root).
#pragma once

#include <memory>
#include <string_view>

#include "engine/AudioClip.h"

namespace engine {
class Engine;
class SceneObject;
}  // namespace engine

namespace game {

class OverlayCanasCtrl;

// Controls and panels of the overlay, as paths below the root (OverlayScene::root->Find(path)).
struct OverlayPaths {
    static constexpr std::string_view ROOT_NAME = "Overlay";
    // Title menu (buttons are engine::Button unless noted).
    static constexpr std::string_view SINGLE_PLAY = "TitleMenu/Menu/SinglePlay";  // OnStartPlay(false)
    static constexpr std::string_view MULTI_PLAY = "TitleMenu/Menu/MultiPlay";    // OnStartPlay(true)
    static constexpr std::string_view FRIEND_PLAY = "TitleMenu/Menu/FriendPlay";  // OnPlayFriend
    static constexpr std::string_view TUTORIAL = "TitleMenu/SubMenu/Tutorial";    // OnStartTutorial
    static constexpr std::string_view HISTORY = "TitleMenu/SubMenu/History";      // ShowHistory
    static constexpr std::string_view LICENSE = "TitleMenu/SubMenu/License";      // ShowLicense
    static constexpr std::string_view SOUND = "TitleMenu/Sound";                  // OnSound
    static constexpr std::string_view LEVEL =
        "TitleMenu/Difficulty/Dropdown";  // engine::Dropdown: OnLvChanged
    static constexpr std::string_view NICKNAME =
        "TitleMenu/Nickname/InputField";  // engine::InputField: OnNicknameChanged (onEndEdit)
    static constexpr std::string_view NOTICE =
        "TitleMenu/MultiPlayNotice";  // engine::Toggle: OnMultiPlayNotice
    static constexpr std::string_view NOTICE_INFO = "TitleMenu/MultiPlayNoticeInfo";  // ShowMultiPlayNotice
    // Other screens.
    static constexpr std::string_view HISTORY_BACK = "History/Back";     // bound here: back to the title menu
    static constexpr std::string_view EXIT = "BattleInfo/Exit";          // ShowExitDialog
    static constexpr std::string_view HINT = "BattleInfo/Hint";          // OnHint (single play)
    static constexpr std::string_view NEXT_GAME = "GameEnd/NextGame";    // OnNextGame
    static constexpr std::string_view HOME = "GameEnd/Home";             // OnBackHome
    static constexpr std::string_view REVIEW = "GameEnd/Review";         // OnReview
    static constexpr std::string_view REVIEW_GROUP = "Review";           // ReviewCtrl goes on it
    static constexpr std::string_view VIEW_BOARD = "GameEnd/ViewBoard";  // OnViewBoard
    // Covers the screen while the result panel is put aside; a tap on it: OnBoardViewed.
    static constexpr std::string_view BOARD_VIEW = "BoardView";
    static constexpr std::string_view REMATCH = "GameEnd/Rematch";  // OnRematch (online only)
    static constexpr std::string_view REMATCH_NOTE = "GameEnd/RematchNote";
    // The friend dialog: its steps show some of these (FriendDialog.h).
    static constexpr std::string_view FRIEND_CREATE = "FriendDialog/Create";  // OnCreateCode
    static constexpr std::string_view FRIEND_ENTER = "FriendDialog/Enter";    // OnEnterCode
    static constexpr std::string_view FRIEND_JOIN = "FriendDialog/Join";      // OnJoinCode
    static constexpr std::string_view FRIEND_CANCEL = "FriendDialog/Cancel";  // OnCancelFriend
    static constexpr std::string_view FRIEND_SHARE = "FriendDialog/Share";    // OnShareLink (browser)
    static constexpr std::string_view FRIEND_CODE_FIELD =
        "FriendDialog/CodeField";  // engine::InputField: Return joins (onEndEdit is not bound)
    // The tutorial panel: TutorialCtrl goes on it; its child "Text" carries the engine::Typewriter,
    // whose onTextShowed is to be bound to TutorialCtrl::OnTextShowed.
    static constexpr std::string_view TUTORIAL_PANEL = "Tutorial/Panel";
    static constexpr std::string_view TUTORIAL_TEXT = "Tutorial/Panel/Text";
};

struct OverlayScene {
    engine::SceneObject* root = nullptr;  // named OverlayPaths::ROOT_NAME, carries the canvas
    OverlayCanasCtrl* overlayCanvasCtrl = nullptr;
    engine::SceneObject* tutorialPanel = nullptr;  // OverlayPaths::TUTORIAL_PANEL
};

// Builds the overlay as a new root of `engine`. Build the scene object "Audio Source" first: the
// controller finds its player when created. Only the title menu is shown at first (texts opaque);
// the other groups start hidden.
OverlayScene BuildOverlay(engine::Engine& engine,
                          std::shared_ptr<const engine::AudioClip> clickAudioClip = nullptr);

}  // namespace game
