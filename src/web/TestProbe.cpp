// The browser tests' view of the game, as one JSON text. Screen points are fractions of the canvas
// from its top left, so the tests need not know the device pixel ratio.
#include "TestProbe.h"

#include <algorithm>
#include <deque>
#include <optional>
#include <string>

#include <emscripten.h>
#include <nlohmann/json.hpp>

#include "BrowserPage.h"
#include "ai/AlphaBetaPlayerAI.h"
#include "engine/Camera.h"
#include "engine/Engine.h"
#include "engine/InputField.h"
#include "engine/RectTransform.h"
#include "engine/SceneObject.h"
#include "engine/Text.h"
#include "game/AmbientRest.h"
#include "game/AutoPlayer.h"
#include "game/GameHost.h"
#include "game/MainSceneCtrl.h"
#include "game/OnlineSession.h"
#include "game/OverlayCanasCtrl.h"
#include "game/PlayerCtrl.h"
#include "game/PlayerGroupCtrl.h"
#include "game/ReviewCtrl.h"
#include "game/scene/OverlayScene.h"
#include "game/tutorial/TutorialCtrl.h"

namespace web {

namespace {

// Null until EnableTestProbe accepts a host. Probe dereferences it unchecked, so tictactics_probe
// tests it first.
game::GameHost* probedHost = nullptr;
// Owns the characters behind the pointer tictactics_probe returns, which is why it outlives the
// call; the next probe overwrites it.
std::string answer;
double longestWorkerRun = 0.0;
std::deque<double> frameWork;  // the last frames' work, in milliseconds

// Takes its values by copy because nth_element reorders them, while frameWork must stay in order
// of arrival for RecordFrameWork to drop the oldest. An empty window gives 0.
double Median(std::deque<double> values) {
    if (values.empty()) {
        return 0.0;
    }
    // Puts only the middle element in its sorted place, which is cheaper than a full sort. With an
    // even count the upper of the two middle values is taken: for 120 values, index 60, without
    // averaging.
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values[values.size() / 2];
}

// Turns a point in screen pixels, with y counted from the bottom, into [x, y] fractions counted
// from the top left. On a 540 by 960 screen, (270, 240) becomes [0.5, 0.75]. No point becomes JSON
// null, so callers can pass an optional straight through.
nlohmann::json Fraction(const engine::Engine& engine, std::optional<glm::vec2> point) {
    if (!point) {
        return nullptr;
    }
    const auto& screen = engine.GetScreen();
    return {point->x / static_cast<float>(screen.Width()),
            1.0f - point->y / static_cast<float>(screen.Height())};
}

// The drag a Normal opponent would make for the person, from the unit to its target.
nlohmann::json SuggestedDrag(engine::Engine& engine, const game::MainSceneCtrl& ctrl) {
    // Outside the player's turn, without a game state or while input is disabled there is no drag
    // to suggest, and the search below is not run.
    if (ctrl.scene != game::MainSceneCtrl::SCENE::PLAYER_TURN || !ctrl.gameState ||
        !engine.GetEventSystem().Enabled()) {
        return nullptr;
    }
    // The search runs here, inside the probe call, so each probe during the player's turn pays for
    // it. It works on the current state and nothing is kept between calls.
    ai::AlphaBetaPlayerAI search(1, 1);
    const auto action = search.Proc(*ctrl.gameState);
    if (!action) {
        return nullptr;
    }
    // A missing view and a unit without a screen point both leave `from` empty, so the one check
    // below covers the two cases and `*view` can be dereferenced after it.
    const game::PlayerCtrl* view = ctrl.playerGroupCtrl->GetPlayerCtrl(*action->Player);
    const std::optional<glm::vec2> from = view ? game::AutoPlayer::UnitScreenPoint(*view) : std::nullopt;
    if (!from) {
        return nullptr;
    }
    return {{"from", Fraction(engine, from)},
            {"to", Fraction(engine, game::AutoPlayer::DropScreenPoint(*view, action->To()))}};
}

// A screen rectangle as fractions of the canvas from its top left: [left, top, right, bottom].
nlohmann::json Box(const engine::Engine& engine, glm::vec2 min, glm::vec2 max) {
    const auto& screen = engine.GetScreen();
    const float w = static_cast<float>(screen.Width());
    const float h = static_cast<float>(screen.Height());
    // Since y is flipped, the upper edge comes from max.y and the lower from min.y. On a screen
    // 1000 high, a rectangle from y 100 to 300 gives top 0.7 and bottom 0.9.
    return {min.x / w, 1.0f - max.y / h, max.x / w, 1.0f - min.y / h};
}

// Where the units (with the ring a selected one wears) and the panels are on the screen now: what must
// stay inside the view on every phone.
nlohmann::json Layout(engine::Engine& engine, const game::MainSceneCtrl& ctrl,
                      const engine::SceneObject& overlay) {
    nlohmann::json units = nlohmann::json::array();
    // Without a camera or a game state the units stay an empty array; the panels and the safe area
    // are still reported.
    const engine::Camera* camera = engine.MainCamera();
    if (ctrl.gameState && camera != nullptr) {
        for (const rules::Player& unit : ctrl.gameState->Players) {
            const game::PlayerCtrl* view = ctrl.playerGroupCtrl->GetPlayerCtrl(unit);
            if (view == nullptr) {
                continue;
            }
            const glm::vec3 at = view->Object().Position();
            const float scale = view->Object().LossyScale().y;
            const float ring = 0.9f * 1.1f * scale;  // the selection ring's glow at its widest pulse
            // Starts inside out, so the first projected point replaces both corners.
            glm::vec2 min(1e9f);
            glm::vec2 max(-1e9f);
            // Four points on the ring, along x and z, and one above the unit's origin for its
            // height. At scale 1 the ring points lie 0.99 away and the top 1.45 up. Each is
            // projected by itself, because perspective decides which of them ends up outermost on
            // the screen.
            for (const glm::vec3 offset :
                 {glm::vec3(-ring, 0.0f, 0.0f), glm::vec3(ring, 0.0f, 0.0f), glm::vec3(0.0f, 0.0f, -ring),
                  glm::vec3(0.0f, 0.0f, ring), glm::vec3(0.0f, 1.45f * scale, 0.0f)}) {
                const glm::vec2 p(camera->WorldToScreenPoint(at + offset));
                min = glm::min(min, p);
                max = glm::max(max, p);
            }
            units.push_back(Box(engine, min, max));
        }
    }
    nlohmann::json panels = nlohmann::json::object();
    for (const char* path :
         {"BattleInfo/Player1", "BattleInfo/Player2", "BattleInfo/Exit", "BattleInfo/Hint", "TitleMenu/Sound",
          "TitleMenu/Emblem", "TitleMenu/SubMenu", "GameEnd/Card", "2BtnDialog/Card", "FriendDialog/QR"}) {
        const engine::SceneObject* element = overlay.Find(path);
        // A non-null rect implies a non-null element, which the condition below relies on. Panels
        // that are missing or hidden get no key at all, rather than a null value.
        const auto* rect = element != nullptr ? element->GetBehaviour<engine::RectTransform>() : nullptr;
        if (rect != nullptr && element->ActiveInHierarchy()) {
            const engine::Rect r = rect->ScreenRect();
            panels[path] = Box(engine, r.Min(), r.Max());
        }
    }
    // Given in the same fractions as the units and panels, so the boxes can be compared directly.
    const engine::Rect safe = engine.GetScreen().SafeArea();
    return {{"units", units}, {"panels", panels}, {"safe", Box(engine, safe.Min(), safe.Max())}};
}

// The text of the element at `path` while it is shown, else empty.
std::string TextAt(const engine::SceneObject& overlay, std::string_view path) {
    const engine::SceneObject* object = overlay.Find(path);
    const engine::Text* text = object != nullptr ? object->GetBehaviour<engine::Text>() : nullptr;
    return text != nullptr && object->ActiveInHierarchy() ? text->GetText() : "";
}

// The review screen: whether it is open, the position shown of how many, its texts, its controls.
template <class Element>
nlohmann::json Review(const engine::SceneObject& overlay, const Element& element,
                      const game::MainSceneCtrl& ctrl) {
    // May be null; every value taken from it then falls back to false or 0, so the JSON has the
    // same keys either way.
    const game::ReviewCtrl* review = ctrl.reviewCtrl;
    // Unlike TextAt, this does not ask whether the element is shown, so text can be reported while
    // the review is closed; "open" tells the two apart.
    const auto text = [&](const char* path) {
        const engine::SceneObject* object =
            overlay.Find(std::string(game::OverlayPaths::REVIEW_GROUP) + "/" + path);
        const engine::Text* t = object ? object->GetBehaviour<engine::Text>() : nullptr;
        return t ? t->GetText() : std::string();
    };
    // Reuses the caller's `element` for the screen point. That is a lambda, whose type cannot be
    // named, hence the template parameter.
    const auto control = [&](const char* path) {
        return element(std::string(game::OverlayPaths::REVIEW_GROUP) + "/" + path);
    };
    return {{"open", review != nullptr && review->IsOpen()},
            {"position", review != nullptr ? review->Position() : 0},
            {"steps", review != nullptr && review->Current() ? review->Current()->Steps() : 0},
            {"playing", review != nullptr && review->Playing()},
            {"step", text(game::ReviewCtrl::STEP_TEXT)},
            {"verdict", text(game::ReviewCtrl::VERDICT_TEXT)},
            {"next", control(game::ReviewCtrl::NEXT)},
            {"previous", control(game::ReviewCtrl::PREVIOUS)},
            {"bar", control(game::ReviewCtrl::BAR)},
            {"copy", control(game::ReviewCtrl::COPY)}};
}

// Gathers the whole state afresh on each call. It needs probedHost set, with its controller and
// scene in place, as they are dereferenced without a check.
std::string Probe() {
    using game::OverlayCanasCtrl;
    using game::OverlayPaths;
    engine::Engine& engine = probedHost->GetEngine();
    const game::MainSceneCtrl& ctrl = *probedHost->Ctrl();
    const engine::SceneObject& overlay = *probedHost->Scene().overlay.root;
    const game::AmbientRest& rest = *probedHost->Scene().ambientRest;

    nlohmann::json groups = nlohmann::json::array();
    for (std::string_view name : OverlayCanasCtrl::CANVAS_GROUP_NAMES) {
        if (game::AutoPlayer::GroupShown(overlay, name)) {
            groups.push_back(name);
        }
    }
    // Gives null for an element that has no screen point. It captures Probe's locals by reference,
    // so it must not be kept beyond this call.
    const auto element = [&](std::string_view path) {
        return Fraction(engine, game::AutoPlayer::ElementScreenPoint(overlay, path));
    };
    const engine::SceneObject* label = overlay.Find(std::string(OverlayPaths::SINGLE_PLAY) + "/Text");
    const engine::Text* text = label ? label->GetBehaviour<engine::Text>() : nullptr;
    // Either history may be null, in which case its wins and losses below read 0.
    const records::HistorySet::History* normal = ctrl.histories.Find(game::MainSceneCtrl::LV_NAMES[0]);
    const records::HistorySet::History* online = ctrl.histories.Find(game::MainSceneCtrl::MULTI_NAME);
    const engine::SceneObject* fieldObject = overlay.Find(OverlayPaths::NICKNAME);
    const engine::InputField* field = fieldObject ? fieldObject->GetBehaviour<engine::InputField>() : nullptr;
    const engine::SceneObject* hint =
        probedHost->Tutorial() ? probedHost->Tutorial()->Object().FindChild("Hint") : nullptr;

    // The open level list's options, top to bottom (the list is made at the top of the overlay).
    nlohmann::json levelOptions = nlohmann::json::array();
    // While no list is open the array stays empty. Options are looked up by their object's name,
    // in child order.
    if (const engine::SceneObject* list = overlay.FindChild("Dropdown List")) {
        for (size_t i = 0; i < list->ChildCount(); ++i) {
            levelOptions.push_back(element("Dropdown List/" + list->GetChild(i)->Name()));
        }
    }

    // Scene and mode go out as their enum numbers, so reordering those enums changes what the
    // tests receive.
    nlohmann::json state = {
        {"scene", static_cast<int>(ctrl.scene)},
        {"mode", static_cast<int>(ctrl.mode)},
        {"groups", groups},
        {"inputEnabled", engine.GetEventSystem().Enabled()},
        {"singlePlayText", text ? text->GetText() : ""},
        {"singlePlayTextAlpha", text ? text->color.a : 0.0f},  // the title's texts fade in at start
        {"controls",
         {{"singlePlay", element(OverlayPaths::SINGLE_PLAY)},
          {"multiPlay", element(OverlayPaths::MULTI_PLAY)},
          {"tutorial", element(OverlayPaths::TUTORIAL)},
          {"dialogNo", element("2BtnDialog/Panel/Button1")},
          {"dialogYes", element("2BtnDialog/Panel/Button2")},
          {"dialogClose", element("1BtnDialog/Panel/Button1")},
          {"nextGame", element(OverlayPaths::NEXT_GAME)},
          {"friendPlay", element(OverlayPaths::FRIEND_PLAY)},
          {"friendCreate", element(OverlayPaths::FRIEND_CREATE)},
          {"friendShare", element(OverlayPaths::FRIEND_SHARE)},
          {"rematch", element(OverlayPaths::REMATCH)},
          {"home", element(OverlayPaths::HOME)},
          {"viewBoard", element(OverlayPaths::VIEW_BOARD)},
          {"hint", element(OverlayPaths::HINT)},
          {"nickname", element(OverlayPaths::NICKNAME)},
          {"level", element(OverlayPaths::LEVEL)}}},
        {"levelOptions", levelOptions},
        {"level", ctrl.lv},
        {"nickname", ctrl.nickname},
        {"nicknameField",
         {{"text", field ? field->GetText() : ""}, {"focused", field && field->IsFocused()}}},
        {"drag", SuggestedDrag(engine, ctrl)},
        {"tutorialHint", hint != nullptr && hint->ActiveInHierarchy()},
        {"launches", ctrl.appLaunchCnt},
        {"hintsUsed", ctrl.HintsUsed()},
        {"friendCode", TextAt(overlay, "FriendDialog/Code")},
        {"friendLink", TextAt(overlay, "FriendDialog/Link")},
        {"rematchOffered", ctrl.Session() != nullptr && ctrl.Session()->RematchState().offered},
        {"normal", {{"win", normal ? normal->Win() : 0}, {"lose", normal ? normal->Lose() : 0}}},
        {"online", {{"win", online ? online->Win() : 0}, {"lose", online ? online->Lose() : 0}}},
        {"rating", ctrl.rating},
        {"persisting", SavePersisting()},
        {"frames", engine.Clock().FrameCount()},
        {"framesDrawn", engine.FramesDrawn()},
        {"rest",
         {{"quietSeconds", rest.QuietSeconds()},
          {"effects", rest.EffectsAtRest()},
          {"units", rest.UnitsAtRest()}}},
        {"longestWorkerRunMs", longestWorkerRun},
        {"frameWorkMedianMs", Median(frameWork)},
        {"layout", Layout(engine, ctrl, overlay)},
        {"review", Review(overlay, element, ctrl)},
    };
    return state.dump();
}

}  // namespace

// Call it once the host has its controller: a host without one leaves the probe off, answering
// "null". A later call replaces the earlier host.
void EnableTestProbe(game::GameHost& host) {
    probedHost = host.Ctrl() != nullptr ? &host : nullptr;
}

// A running maximum that is never reset, so it covers every run since the page loaded.
void RecordWorkerRun(double milliseconds) {
    longestWorkerRun = std::max(longestWorkerRun, milliseconds);
}

// A sliding window: the 121st value pushes out the first, so a slow start stops counting after 120
// further frames.
void RecordFrameWork(double milliseconds) {
    frameWork.push_back(milliseconds);
    if (frameWork.size() > 120) {
        frameWork.pop_front();
    }
}

}  // namespace web

// Called by the tests from the page: the state as JSON, or "null" before the game runs or without
// "?probe=1". The text stays valid until the next call.
extern "C" EMSCRIPTEN_KEEPALIVE const char* tictactics_probe() {
    if (web::probedHost == nullptr) {
        return "null";
    }
    // Stored before its pointer is taken: the string Probe returns is a temporary, and a pointer
    // into it would dangle as soon as this function returned.
    web::answer = web::Probe();
    return web::answer.c_str();
}
