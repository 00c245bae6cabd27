// The whole game on the headless backend, built by the game's host as the desktop program builds it,
// with a save folder that can outlive it (to throw the program state away and start again), and
// helpers that press controls and drag units at their screen positions.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <random>
#include <string>

#include "engine/Engine.h"
#include "engine/EventSystem.h"
#include "engine/SaveStore.h"
#include "engine/SceneObject.h"
#include "engine/StringTables.h"
#include "engine/Text.h"
#include "engine/headless/HeadlessBackend.h"
#include "game/AutoPlayer.h"
#include "game/GameHost.h"
#include "game/MainSceneCtrl.h"
#include "game/OverlayCanasCtrl.h"
#include "game/PlayerCtrl.h"
#include "game/PlayerGroupCtrl.h"
#include "game/tutorial/TutorialCtrl.h"

namespace game::test {

class GameHarness {
  public:
    // `seed` draws the matches; `language` is the device's; `relay` (outliving the harness) serves
    // online play.
    explicit GameHarness(const std::filesystem::path& dataDir, uint64_t seed = 1,
                         std::optional<std::string> language = std::nullopt,
                         net::RelayService* relay = nullptr)
        : host(Options(dataDir, seed, std::move(language), relay)),
          engine(host.GetEngine()),
          backend(engine),
          tables(host.Tables()),
          store(*host.Store()) {}
    GameHarness(const GameHarness&) = delete;
    GameHarness& operator=(const GameHarness&) = delete;

    static GameHost::Options Options(const std::filesystem::path& dataDir, uint64_t seed,
                                     std::optional<std::string> language,
                                     net::RelayService* relay = nullptr) {
        GameHost::Options options;
        options.relay = relay;
        options.assets = ASSET_DIR;
        options.dataDir = dataDir;
        options.seed = seed;
        options.systemLanguage = [language] { return language; };
        options.workerThreads = 2;
        return options;
    }

    MainSceneCtrl& Ctrl() { return *host.Ctrl(); }
    TutorialCtrl& Tutorial() { return *host.Tutorial(); }
    engine::SceneObject& Overlay() { return *host.Scene().overlay.root; }
    bool InputOn() { return engine.GetEventSystem().Enabled(); }

    // Runs `call` into this game with its engine current (several games may share the thread).
    template <class F>
    auto Run(F&& call) {
        const engine::Engine::CurrentScope current(engine);
        return call();
    }
    // One frame; a finished worker job resumes its task in the next one.
    void Step() {
        backend.Step();
        engine.WaitForWorkers(std::chrono::seconds(10));
    }
    // Frames until `done` holds (true) or `seconds` of game time have passed (false). `each` runs
    // after every frame.
    bool StepUntil(const std::function<bool()>& done, double seconds = 30.0,
                   const std::function<void()>& each = {}) {
        for (int frame = 0; frame < static_cast<int>(seconds * 60.0); ++frame) {
            if (done()) {
                return true;
            }
            Step();
            if (each) {
                each();
            }
        }
        return done();
    }
    void StepSeconds(double seconds) {
        StepUntil([] { return false; }, seconds);
    }

    // Start-up done: the title menu is shown with its texts faded in.
    void ReachTitle() {
        // The launch count is saved as the fade starts, so a later launch must wait for the fade itself;
        // the texts are hidden from the first frame on.
        Step();
        ASSERT_TRUE(StepUntil([&] { return TitleAlpha() == 1.0f; }, 5.0));
    }
    float TitleAlpha() {
        return Overlay().Find("TitleMenu/Rating/Text")->GetBehaviour<engine::Text>()->color.a;
    }

    std::string TextOf(std::string_view path) {
        engine::SceneObject* object = Overlay().Find(path);
        auto* text = object != nullptr ? object->GetBehaviour<engine::Text>() : nullptr;
        return text != nullptr ? text->text : "<no text at " + std::string(path) + ">";
    }
    bool Shown(std::string_view group) {
        engine::SceneObject* object = Overlay().FindChild(group);
        return object != nullptr && object->ActiveSelf();
    }
    // A press and release on the element, where a person would tap it.
    void Press(std::string_view path) {
        const std::optional<glm::vec2> point = AutoPlayer::ElementScreenPoint(Overlay(), path);
        ASSERT_TRUE(point) << "not shown: " << path;
        backend.Click(*point);
        engine.WaitForWorkers(std::chrono::seconds(10));
    }
    // Drags the unit's view from its screen position to where it lands over the cell.
    void Drag(const PlayerCtrl& view, rules::Point to) {
        const std::optional<glm::vec2> from = AutoPlayer::UnitScreenPoint(view);
        ASSERT_TRUE(from) << "the unit cannot be grabbed on screen";
        DragScreen(*from, AutoPlayer::DropScreenPoint(view, to));
    }
    void DragScreen(glm::vec2 from, glm::vec2 to) {
        backend.Drag(from, to, 12);
        engine.WaitForWorkers(std::chrono::seconds(10));
    }
    PlayerCtrl* ViewOf(const rules::Player& unit) {
        return host.Scene().playerGroupCtrl->GetPlayerCtrl(unit);
    }

    // Stored "App" record, read back from the store.
    std::optional<nlohmann::ordered_json> Stored() { return store.Load(MainSceneCtrl::SAVE_KEY_APP); }

    GameHost host;
    engine::Engine& engine;
    engine::HeadlessBackend backend;  // after the host: it must not outlive the engine
    engine::StringTables& tables;
    engine::SaveStore& store;
};

// A folder for one test's save, removed afterwards.
class SaveDir {
  public:
    SaveDir() {
        path = std::filesystem::temp_directory_path() /
               ("tictactics-match-" + std::to_string(std::random_device{}()) +
                std::to_string(std::random_device{}()));
        std::filesystem::create_directories(path);
    }
    ~SaveDir() {
        std::error_code error;
        std::filesystem::remove_all(path, error);
    }
    std::filesystem::path path;
};

}  // namespace game::test
