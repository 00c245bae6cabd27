// Binding the overlay's controls to the match controller's handlers.
#include "game/scene/Bindings.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>

#include <spdlog/spdlog.h>

#include "engine/Button.h"
#include "engine/ClearOnFocus.h"
#include "engine/Dropdown.h"
#include "engine/InputField.h"
#include "engine/OpacityGroup.h"
#include "engine/SceneObject.h"
#include "engine/Slider.h"
#include "engine/Toggle.h"
#include "engine/Typewriter.h"
#include "game/MainSceneCtrl.h"
#include "game/OverlayCanasCtrl.h"
#include "game/ReviewCtrl.h"
#include "game/ReviewSwipe.h"
#include "game/scene/OverlayScene.h"
#include "game/tutorial/TutorialCtrl.h"

namespace game {

namespace {

// Connects the widgets of an already built overlay to the match, tutorial and review controllers.
// Most lookups go through one helper that finds an object by its path and takes the wanted
// behaviour from it; when either is absent it logs the path and yields null, so the caller skips
// just that binding. The listeners capture plain pointers to the controllers, which must therefore
// live as long as the controls can fire. The main controller's relay and board view pointers are
// read while binding, so they have to be set before these functions run.
template <class T>
T* Control(engine::SceneObject& root, std::string_view path) {
    engine::SceneObject* object = root.Find(path);
    T* control = object != nullptr ? object->GetBehaviour<T>() : nullptr;
    if (control == nullptr) {
        spdlog::error("scene: no control at \"{}\"", path);
    }
    return control;
}

// The path is taken relative to the object passed in: the match controls are looked up from the
// overlay root, the review's own buttons from the review group.
void OnClick(engine::SceneObject& root, std::string_view path, std::function<void()> handler) {
    if (auto* button = Control<engine::Button>(root, path)) {
        button->onClick.AddPersistentListener(std::move(handler));
    }
}

}  // namespace

void BindMatchControls(MainSceneCtrl& main, engine::SceneObject& root) {
    MainSceneCtrl* ctrl = &main;
    OnClick(root, OverlayPaths::SINGLE_PLAY, [ctrl] { ctrl->OnStartPlay(false); });
    OnClick(root, OverlayPaths::MULTI_PLAY, [ctrl] { ctrl->OnStartPlay(true); });
    OnClick(root, OverlayPaths::FRIEND_PLAY, [ctrl] { ctrl->OnPlayFriend(); });
    // Both online buttons depend on the relay, which is tested once, here. A relay set later does
    // not enable them again, because nothing in this function runs a second time for it.
    for (std::string_view path : {OverlayPaths::MULTI_PLAY, OverlayPaths::FRIEND_PLAY}) {
        if (auto* online = Control<engine::Button>(root, path); online != nullptr && ctrl->relay == nullptr) {
            online->interactable = false;
            // Dimmed, so that it does not look like a button that ignores its taps.
            auto* dim = online->Object().GetBehaviour<engine::OpacityGroup>();
            // An opacity group the button already has is reused, so its alpha is set in place
            // instead of a second group being added.
            if (dim == nullptr) {
                dim = online->Object().AddBehaviour<engine::OpacityGroup>();
            }
            dim->alpha = 0.4f;
        }
    }
    OnClick(root, OverlayPaths::FRIEND_CREATE, [ctrl] { ctrl->OnCreateCode(); });
    OnClick(root, OverlayPaths::FRIEND_ENTER, [ctrl] { ctrl->OnEnterCode(); });
    OnClick(root, OverlayPaths::FRIEND_JOIN, [ctrl] { ctrl->OnJoinCode(); });
    OnClick(root, OverlayPaths::FRIEND_CANCEL, [ctrl] { ctrl->OnCancelFriend(); });
    OnClick(root, OverlayPaths::FRIEND_SHARE, [ctrl] { ctrl->OnShareLink(); });
    OnClick(root, OverlayPaths::REMATCH, [ctrl] { ctrl->OnRematch(); });
    OnClick(root, OverlayPaths::TUTORIAL, [ctrl] { ctrl->OnStartTutorial(); });
    OnClick(root, OverlayPaths::HISTORY, [ctrl] { ctrl->ShowHistory(); });
    OnClick(root, OverlayPaths::LICENSE, [ctrl] { ctrl->ShowLicense(); });
    OnClick(root, OverlayPaths::SOUND, [ctrl] { ctrl->OnSound(); });
    OnClick(root, OverlayPaths::NOTICE_INFO, [ctrl] { ctrl->ShowMultiPlayNotice(); });
    OnClick(root, OverlayPaths::EXIT, [ctrl] { ctrl->ShowExitDialog(); });
    OnClick(root, OverlayPaths::HINT, [ctrl] { ctrl->OnHint(); });
    OnClick(root, OverlayPaths::NEXT_GAME, [ctrl] { ctrl->OnNextGame(); });
    OnClick(root, OverlayPaths::HOME, [ctrl] { ctrl->OnBackHome(); });
    OnClick(root, OverlayPaths::REVIEW, [ctrl] { ctrl->OnReview(); });
    OnClick(root, OverlayPaths::VIEW_BOARD, [ctrl] { ctrl->OnViewBoard(); });
    OnClick(root, OverlayPaths::BOARD_VIEW, [ctrl] { ctrl->OnBoardViewed(); });
    if (auto* level = Control<engine::Dropdown>(root, OverlayPaths::LEVEL)) {
        level->onValueChanged.AddPersistentListener([ctrl](int value) { ctrl->OnLvChanged(value); });
    }
    if (auto* name = Control<engine::InputField>(root, OverlayPaths::NICKNAME)) {
        name->onEndEdit.AddPersistentListener([ctrl](std::string text) { ctrl->OnNicknameChanged(text); });
        name->Object().AddBehaviour<engine::ClearOnFocus>()->defaultText = MainSceneCtrl::DEFAULT_NICKNAME;
    }
    if (auto* notice = Control<engine::Toggle>(root, OverlayPaths::NOTICE)) {
        notice->onValueChanged.AddPersistentListener([ctrl](bool on) { ctrl->OnMultiPlayNotice(on); });
    }
}

// Both the panel and the typewriter are checked before anything is added. On a null return the
// panel has no new behaviour and the main controller's tutorial pointer is unchanged.
TutorialCtrl* AttachTutorial(MainSceneCtrl& main, engine::SceneObject& root) {
    engine::SceneObject* panel = root.Find(OverlayPaths::TUTORIAL_PANEL);
    auto* typewriter = Control<engine::Typewriter>(root, OverlayPaths::TUTORIAL_TEXT);
    if (panel == nullptr || typewriter == nullptr) {
        spdlog::error("scene: the tutorial panel or its typewriter is missing");
        return nullptr;
    }
    auto* tutorial = panel->AddBehaviour<TutorialCtrl>();
    tutorial->mainSceneCtrl = &main;
    typewriter->onTextShowed.AddPersistentListener([tutorial] { tutorial->OnTextShowed(); });
    main.tutorialCtrl = tutorial;
    return tutorial;
}

// Only the group itself is required: a missing button or bar loses its own binding and the review
// is still attached. The callbacks for closing and copying are not set here, so they are left to
// the caller.
ReviewCtrl* AttachReview(MainSceneCtrl& main, engine::SceneObject& root) {
    engine::SceneObject* group = root.Find(OverlayPaths::REVIEW_GROUP);
    if (group == nullptr) {
        spdlog::error("scene: the review group is missing");
        return nullptr;
    }
    auto* review = group->AddBehaviour<ReviewCtrl>();
    review->overlayCanvasCtrl = main.overlayCanvasCtrl;
    review->gridGroupCtrl = main.gridGroupCtrl;
    review->playerGroupCtrl = main.playerGroupCtrl;
    OnClick(*group, ReviewCtrl::PREVIOUS, [review] { review->OnPrevious(); });
    OnClick(*group, ReviewCtrl::NEXT, [review] { review->OnNext(); });
    OnClick(*group, ReviewCtrl::SHOW_BEST, [review] { review->OnShowBest(); });
    OnClick(*group, ReviewCtrl::COPY, [review] { review->OnCopy(); });
    OnClick(*group, ReviewCtrl::CLOSE, [review] { review->OnClose(); });
    if (auto* bar = Control<engine::Slider>(*group, ReviewCtrl::BAR)) {
        // The bar reports a float while positions are whole and unsigned. Clamping to zero comes
        // before the cast, since a negative number would turn into a huge position; then the
        // nearest step is taken, so 2.6 gives 3 and -0.7 gives 0. The upper end is not limited
        // here.
        bar->onValueChanged.AddPersistentListener([review](float value) {
            review->StepTo(static_cast<size_t>(std::lround(std::max(value, 0.0f))));
        });
    }
    if (engine::SceneObject* swipe = group->Find(ReviewCtrl::SWIPE)) {
        // The swipe area does nothing until it has this pointer, so it is set as soon as the
        // behaviour is added.
        swipe->AddBehaviour<ReviewSwipe>()->review = review;
    }
    main.reviewCtrl = review;
    return review;
}

}  // namespace game
