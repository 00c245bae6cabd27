// The computer playing the person's side through injected pointer input.
#include "game/AutoPlayer.h"

#include <array>

#include <spdlog/spdlog.h>

#include "ai/Levels.h"
#include "engine/Camera.h"
#include "engine/Dropdown.h"
#include "engine/Engine.h"
#include "engine/EventSystem.h"
#include "engine/Input.h"
#include "engine/OpacityGroup.h"
#include "engine/RectTransform.h"
#include "engine/SceneObject.h"
#include "game/DragDrop3D.h"
#include "game/MainSceneCtrl.h"
#include "game/OnlineSession.h"
#include "game/OpponentSearch.h"
#include "game/OverlayCanasCtrl.h"
#include "game/PlayerCtrl.h"
#include "game/PlayerGroupCtrl.h"
#include "game/scene/OverlayScene.h"

namespace game {

namespace {

// Plays matches by pushing pointer events into the engine's input. Update looks at the
// controller's scene and presses a control on the title or result, counts a result, or starts a
// turn. A turn runs from PlayTurn, which searches for an action on a copy of the game, to
// DragRoutine, which drags the unit's view to its cell. The busy flag holds Update back until that
// chain ends, and cooldownFrames gives the game time to react before the next look.
constexpr int32_t DRAG_STEPS = 24;      // frames of pointer movement per drag
constexpr int32_t CLICK_COOLDOWN = 40;  // frames after a click before the next look
constexpr int32_t RESULT_PAUSE = 90;    // frames the result panel stays before the next game

engine::InputEvent Pointer(engine::InputEvent::Type type, glm::vec2 position) {
    engine::InputEvent event;
    event.type = type;
    event.position = position;
    return event;
}

}  // namespace

// Tries several heights above the view's origin and returns the first whose raycast hits this very
// view and no interface element, since something may cover one height and leave another free. With
// a scale of 0.5 the first tries are 0.5, 0.25 and 0.75 above the origin.
std::optional<glm::vec2> AutoPlayer::UnitScreenPoint(const PlayerCtrl& view) {
    engine::Engine& engine = view.GetEngine();
    const engine::Camera* camera = engine.MainCamera();
    if (camera == nullptr) {
        return std::nullopt;
    }
    const float scale = view.Object().LossyScale().y;
    for (const float height : {1.0f, 0.5f, 1.5f, 2.0f, 0.2f}) {
        const glm::vec3 world = view.Object().Position() + glm::vec3(0.0f, height * scale, 0.0f);
        const glm::vec2 screen = glm::vec2(camera->WorldToScreenPoint(world));
        const auto hit = engine.GetEventSystem().Raycast(screen);
        if (hit && !hit->ui && hit->object != nullptr &&
            hit->object->GetBehaviourInParent<PlayerCtrl>() == &view) {
            return screen;
        }
    }
    return std::nullopt;
}

// Cells count from 1 and lie one world unit apart, so cell (3, 2) is at x 2, z 1. With a fixed
// drag height the point is projected at that height; projecting a point at another height would
// generally give another spot on the screen.
glm::vec2 AutoPlayer::DropScreenPoint(const PlayerCtrl& view, rules::Point to) {
    const engine::Camera* camera = view.GetEngine().MainCamera();
    const auto* dragDrop = view.Object().GetBehaviour<DragDrop3D>();
    const float height = dragDrop != nullptr && dragDrop->useFixedYAxis ? dragDrop->FixedY : 0.0f;
    const glm::vec3 world(static_cast<float>(to.X - 1), height, static_cast<float>(to.Y - 1));
    return camera != nullptr ? glm::vec2(camera->WorldToScreenPoint(world)) : glm::vec2(0.0f);
}

std::optional<glm::vec2> AutoPlayer::ElementScreenPoint(const engine::SceneObject& root,
                                                        std::string_view path) {
    const engine::SceneObject* element = root.Find(path);
    if (element == nullptr || !element->ActiveInHierarchy()) {
        return std::nullopt;
    }
    const auto* rect = element->GetBehaviour<engine::RectTransform>();
    return rect != nullptr ? std::optional<glm::vec2>(rect->ScreenRect().Center()) : std::nullopt;
}

bool AutoPlayer::GroupShown(const engine::SceneObject& root, std::string_view name) {
    const engine::SceneObject* group = root.FindChild(name);
    if (group == nullptr || !group->ActiveInHierarchy()) {
        return false;
    }
    const auto* opacity = group->GetBehaviour<engine::OpacityGroup>();
    return opacity == nullptr || opacity->alpha >= 0.999f;
}

// The move comes first so that the pointer is in place before the press.
void AutoPlayer::Click(glm::vec2 position) {
    engine::Input& input = GetEngine().GetInput();
    input.PushEvent(Pointer(engine::InputEvent::Type::PointerMove, position));
    input.PushEvent(Pointer(engine::InputEvent::Type::PointerDown, position));
    input.PushEvent(Pointer(engine::InputEvent::Type::PointerUp, position));
    cooldownFrames = CLICK_COOLDOWN;
}

// Without an active element nothing is pushed and no cooldown starts here, so the caller can try
// again in the next frame.
bool AutoPlayer::ClickElement(std::string_view path) {
    const std::optional<glm::vec2> point = ElementScreenPoint(*overlayRoot, path);
    if (!point) {
        return false;
    }
    Click(*point);
    return true;
}

void AutoPlayer::Update() {
    if (finished || busy || mainSceneCtrl == nullptr || overlayRoot == nullptr) {
        return;
    }
    if (cooldownFrames > 0) {
        --cooldownFrames;
        return;
    }
    if (!GetEngine().GetEventSystem().Enabled()) {
        return;
    }
    using SCENE = MainSceneCtrl::SCENE;
    switch (mainSceneCtrl->scene) {
        case SCENE::TITLE:
            // Dialogs are tested before the menu, so an open one is answered before a menu button
            // is pressed.
            if (GroupShown(*overlayRoot, OverlayCanasCtrl::CANVAS_GROUP_2BUTTON_DIALOG)) {
                ClickElement("2BtnDialog/Panel/Button1");  // the first-play question: "NO"
            } else if (GroupShown(*overlayRoot, OverlayCanasCtrl::CANVAS_GROUP_1BUTTON_DIALOG)) {
                ClickElement("1BtnDialog/Panel/Button1");  // no connection: close, and try again
            } else if (online && GroupShown(*overlayRoot, OverlayCanasCtrl::CANVAS_GROUP_TITLE_MENU)) {
                ClickElement(OverlayPaths::MULTI_PLAY);
            } else if (GroupShown(*overlayRoot, OverlayCanasCtrl::CANVAS_GROUP_TITLE_MENU)) {
                engine::SceneObject* list = overlayRoot->Find(OverlayPaths::LEVEL);
                if (auto* dropdown = list != nullptr ? list->GetBehaviour<engine::Dropdown>() : nullptr) {
                    dropdown->SetValue(level);  // as choosing the entry would
                }
                ClickElement(OverlayPaths::SINGLE_PLAY);
            }
            break;
        case SCENE::PLAYER_TURN:
            // Set before the turn starts: PlayTurn clears it on its early ways out, and setting it
            // after the call could undo that and hold Update back for good.
            busy = true;
            {
                engine::Task<> turn = PlayTurn();
                (void)turn;  // runs on by itself
            }
            break;
        case SCENE::GAME_END:
            if (GroupShown(*overlayRoot, OverlayCanasCtrl::CANVAS_GROUP_1BUTTON_DIALOG)) {
                ClickElement("1BtnDialog/Panel/Button1");  // a match broken off: back to the title
            } else if (GroupShown(*overlayRoot, OverlayCanasCtrl::CANVAS_GROUP_GAME_END) &&
                       countedMatch != mainSceneCtrl->gameState.get()) {
                // Remembering the state's address makes a result count once; later looks at the
                // same match take the branch below, which leaves the result.
                countedMatch = mainSceneCtrl->gameState.get();
                ++played;
                spdlog::info("autoplay: match {} of {} over", played, matches);
                if (played >= matches) {
                    // Set before the callback; it stops Update at its first test, so onFinished
                    // runs once and no further match is begun.
                    finished = true;
                    if (onFinished) {
                        onFinished();
                    }
                    return;
                }
                cooldownFrames = RESULT_PAUSE;
            } else if (countedMatch == mainSceneCtrl->gameState.get()) {
                const OnlineSession* session = mainSceneCtrl->Session();
                const OnlineSession::RematchView state =
                    rematch && session != nullptr ? session->RematchState() : OnlineSession::RematchView{};
                if (state.offered) {
                    break;  // the other side's answer is awaited
                }
                if (state.available) {
                    ClickElement(OverlayPaths::REMATCH);
                    cooldownFrames = RESULT_PAUSE;  // the click takes a frame to be heard
                } else {
                    ClickElement(OverlayPaths::NEXT_GAME);
                }
            }
            break;
        default:
            break;
    }
}

// Finds the computer's action and turns it into a drag. Each way out must clear busy or hand it on
// to DragRoutine, which clears it at the release.
engine::Task<> AutoPlayer::PlayTurn() {
    const auto copy = std::make_shared<const rules::GameState>(mainSceneCtrl->gameState->DeepCopy());
    // The number of stored hashes is added to the seed, so turns with different counts search with
    // different seeds: seed 100 with 3 hashes gives 103.
    std::shared_ptr<ai::BasePlayerAI> search = ai::MakeLevelPlayerAI(
        level,
        seed ? std::optional(*seed + mainSceneCtrl->gameState->StateHashStack().size()) : std::nullopt);
    // A named awaiter: g++ 12 mishandles a temporary one in this position.
    auto think = OpponentSearch(search, copy);
    const std::optional<rules::Player::Action> action = co_await think;
    // Only the Id and the target are kept: the copy's units stay with it.
    const auto found =
        action ? std::optional<std::pair<std::string, rules::Point>>({action->Player->Id, action->To()})
               : std::nullopt;
    // The scene can have changed while the search ran, for example because the match broke off,
    // and a drag would then land on another screen.
    if (mainSceneCtrl->scene != MainSceneCtrl::SCENE::PLAYER_TURN) {
        busy = false;
        co_return;
    }
    // The action points into the copy, so the unit is looked up by Id in the live game. A missing
    // action, unit, view or free point leads to the retry below, where Update starts a new turn
    // after the cooldown.
    const rules::Player* unit = found ? mainSceneCtrl->gameState->FindPlayer(found->first) : nullptr;
    PlayerCtrl* view = unit != nullptr ? mainSceneCtrl->playerGroupCtrl->GetPlayerCtrl(*unit) : nullptr;
    const std::optional<glm::vec2> from = view != nullptr ? UnitScreenPoint(*view) : std::nullopt;
    if (!from) {
        spdlog::warn("autoplay: no unit to drag this turn; trying again");
        busy = false;
        cooldownFrames = CLICK_COOLDOWN;
        co_return;
    }
    StartRoutine(DragRoutine(*from, DropScreenPoint(*view, found->second)));
}

// Spreads the drag over frames in equal steps, so that the game sees a movement and not a jump.
// Step 6 of 24 is a quarter of the way: from (100, 200) to (300, 400) that is (150, 250).
engine::Routine AutoPlayer::DragRoutine(glm::vec2 from, glm::vec2 to) {
    engine::Input& input = GetEngine().GetInput();
    input.PushEvent(Pointer(engine::InputEvent::Type::PointerMove, from));
    input.PushEvent(Pointer(engine::InputEvent::Type::PointerDown, from));
    for (int32_t step = 1; step <= DRAG_STEPS; ++step) {
        co_await engine::NextFrame{};
        const float t = static_cast<float>(step) / DRAG_STEPS;
        input.PushEvent(Pointer(engine::InputEvent::Type::PointerMove, from + (to - from) * t));
    }
    // The last move already reached the target; this frame lets it be handled before the release.
    co_await engine::NextFrame{};
    input.PushEvent(Pointer(engine::InputEvent::Type::PointerUp, to));
    // Update may look again only now, and the cooldown gives the drop time to change the scene;
    // otherwise the same turn could be started twice.
    busy = false;
    cooldownFrames = CLICK_COOLDOWN;
}

}  // namespace game
