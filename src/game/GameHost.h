// GameHost: the one way into the game. It owns the engine and the game's services (string tables,
// save store, random source, the device's language) for its lifetime, builds the scene with the match
// controller on them, and tears the scene down while those services are still alive. Every host (the
// program, the tools, the tests) builds one and drives its engine with a backend.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "engine/Engine.h"
#include "engine/SaveStore.h"
#include "game/scene/MainScene.h"
#include "net/RelayClient.h"
#include "rules/Random.h"

namespace engine {
class StringTables;
}

namespace game {

class MainSceneCtrl;
class TutorialCtrl;

class GameHost {
  public:
    // The save folder's name under the user's data folder, and the variable that moves it.
    static constexpr const char* APPLICATION = "tictactics";
    static constexpr const char* DATA_DIR_ENV = "TICTACTICS_DATA_DIR";
    // The variable that points the game at another assets folder.
    static constexpr const char* ASSETS_ENV = "TICTACTICS_ASSETS";

    struct Options {
        std::filesystem::path assets;  // the folder holding "locales/"; empty: DefaultAssetDirectory()
        std::optional<std::filesystem::path> dataDir;  // where the save lives; none: DefaultDataDirectory()
        std::optional<uint64_t> seed;  // set-ups, opponent shuffles and the board; none: the random device
        // The device's language ("ja"); an empty function: the environment's.
        std::function<std::optional<std::string>()> systemLanguage;
        unsigned workerThreads = 0;  // the engine's thread pool; 0: from the hardware
        // False: the scene alone, without the match controller (nor a save store), for tools that pose
        // it themselves.
        bool controller = true;
        // The relay server of online play, "IPv4:port" on the desktop, a ws:// or wss:// URL in a browser
        // (a client to it is made and serviced once per frame); none: online play is not offered.
        std::optional<std::string> relayAddress;
        // A relay service the caller owns and keeps alive (a test's in-process relay), used instead.
        net::RelayService* relay = nullptr;
    };

    explicit GameHost(Options options);
    // Ends a text edit in progress (so a nickname being typed is kept), then tears the scene down, then
    // the services.
    ~GameHost();
    GameHost(const GameHost&) = delete;
    GameHost& operator=(const GameHost&) = delete;

    // $TICTACTICS_DATA_DIR, else the user's data folder for "tictactics".
    static std::filesystem::path DefaultDataDirectory();
    // $TICTACTICS_ASSETS, else "../share/tictactics" beside an installed executable, else the source
    // tree's "assets" (a program run from the build tree).
    static std::filesystem::path DefaultAssetDirectory();

    engine::Engine& GetEngine() { return engine; }
    engine::StringTables& Tables();
    // Null when built without the controller.
    engine::SaveStore* Store() { return store ? &*store : nullptr; }
    const scene::MainScene& Scene() const { return scene; }
    // Null when built without the controller.
    MainSceneCtrl* Ctrl() const { return mainSceneCtrl; }
    TutorialCtrl* Tutorial() const { return tutorialCtrl; }
    // The relay client the host made; null when it made none.
    net::RelayClient* Client() { return relayClient ? &*relayClient : nullptr; }

  private:
    void BuildController(const Options& options);

    // Declared before the engine, so that they outlive the scene's last calls.
    std::optional<engine::SaveStore> store;
    std::optional<rules::Random> random;
    std::optional<net::RelayClient> relayClient;
    engine::Engine engine;
    scene::MainScene scene;
    MainSceneCtrl* mainSceneCtrl = nullptr;  // on "MainSceneCtrl", with the music's audio source
    TutorialCtrl* tutorialCtrl = nullptr;
};

}  // namespace game
