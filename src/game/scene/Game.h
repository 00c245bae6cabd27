// The whole game in one engine: the scene (board, roster, effects, overlay) with the match
// controller on top, its scene references, music, services and control bindings, the tutorial panel
// and the screenshot key. The desktop program and the end-to-end tests build the game through this.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "game/scene/MainScene.h"

namespace engine {
class Engine;
class SaveStore;
}  // namespace engine

namespace rules {
class Random;
}

namespace game {

class MainSceneCtrl;
class TutorialCtrl;

struct GameServices {
    engine::SaveStore* saveStore = nullptr;  // where "App" is kept; none: nothing is kept
    rules::Random* random = nullptr;         // set-ups and opponent shuffles; none: the random device
    // The device's language ("ja"); none: the environment's.
    std::function<std::optional<std::string>()> systemLanguage;
};

struct Game {
    scene::MainScene scene;
    MainSceneCtrl* mainSceneCtrl = nullptr;  // on "MainSceneCtrl", with the music's audio source
    TutorialCtrl* tutorialCtrl = nullptr;
};

// Builds every root of the game into `engine`, which should be empty. The string tables must be
// handed to Localization by the caller; start-up waits for them.
Game BuildGame(engine::Engine& engine, const GameServices& services);

}  // namespace game
