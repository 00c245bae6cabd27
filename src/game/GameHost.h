// GameHost: the one way into the game. It owns the engine and the game's services (string tables,
// save store, random source, the device's language) for its lifetime, builds the scene with the match
// controller on them, and tears the scene down while those services are still alive. Every host (the
// program, the web page, the tools, the tests) builds one and runs its frames through Run or Step, the
// game's one frame loop; autoplay is one of its options, so no host wires the game's insides.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "engine/Backend.h"
#include "engine/Engine.h"
#include "engine/SaveStore.h"
#include "game/scene/MainScene.h"
#include "net/RelayClient.h"
#include "rules/Random.h"

namespace engine {
class StringTables;
}

namespace game {

class AutoPlayer;
class MainSceneCtrl;
class TutorialCtrl;

class GameHost {
  public:
    // The save folder's name under the user's data folder, and the variable that moves it.
    static constexpr const char* APPLICATION = "tictactics";
    static constexpr const char* DATA_DIR_ENV = "TICTACTICS_DATA_DIR";
    // The variable that points the game at another assets folder.
    static constexpr const char* ASSETS_ENV = "TICTACTICS_ASSETS";

    // The computer playing the person's side through the person's own input (for demos, soak runs,
    // benchmarks and tests).
    struct Autoplay {
        int32_t level = 0;    // 0 to 3, chosen on the title menu; the person's side searches at it too
        int32_t matches = 1;  // results to reach before it is done
        bool online = false;  // online matches through the online button instead of the computer
        std::optional<uint64_t> seed;  // the person's side's shuffles; none: the host's seed
        // Online: first meet the friend of this room code, as if typed under Play a friend.
        std::optional<std::string> joinCode;
        // When done: a PNG of the frame after the last result is written here, if given.
        std::optional<std::filesystem::path> capture;
        // Called once when done; empty: the loop ends (Run returns, Step returns false).
        std::function<void()> onFinished;
    };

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
        // The computer plays the person's side from the first frame (needs the controller).
        std::optional<Autoplay> autoplay;
        // A JSON line is appended here at every online match's start and end (game/MatchLog.h).
        std::optional<std::filesystem::path> matchLog;
        // Fault tests: the network goes away once in an online match, in the phase and for the time
        // given ("own:MS", "other:MS" or "attack:MS", game/ConnectionCutter.h); a text it refuses: none.
        std::optional<std::string> cutConnection;
        // A shared match's code, reviewed once start-up has shown the title (a bad one is refused there).
        std::optional<std::string> review;
        // A friend's room code, joined once start-up has shown the title (as if typed under Play a friend).
        std::optional<std::string> join;
        // The link a friend opens to join a room code (the page's own address); empty: none is shown.
        std::function<std::string(const std::string& code)> friendLink;
        // The friend dialog's Share of that link (the phone's share sheet); empty: no Share.
        std::function<void(const std::string& link)> shareLink;
        // Where the review's Copy puts a match's code (the platform's clipboard); empty: nowhere.
        std::function<void(const std::string&)> copyText;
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

    // --- The frame loop ---
    // One frame of `dt` seconds on `backend` (created by the caller on this host's engine): its events,
    // the engine's step, the drawing of what changed, the captures asked for. False when the game should
    // end (the window was closed, or the loop's end was asked for). A host whose platform paces the
    // frames (the browser's animation frame, a test stepping by hand) calls this once a frame.
    bool Step(engine::Backend& backend, float dt);
    // Frames in real time until Step returns false, paced to `maxFps` at most, each frame's delta
    // capped at 0.1 s so that a stall does not leap the game forward.
    void Run(engine::Backend& backend, float maxFps = 60.0f);

    // Starts the computer playing the person's side now (a host that first poses the game itself);
    // one at a time: a running autoplay is replaced. Needs the controller.
    AutoPlayer& StartAutoplay(Autoplay autoplay);
    // Stops it where it is (the match it plays stays as it is); nothing when none runs.
    void StopAutoplay();
    // Null when no autoplay was started.
    const AutoPlayer* Autoplayer() const { return autoPlayer; }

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
    AutoPlayer* autoPlayer = nullptr;
    std::optional<uint64_t> seed;
};

}  // namespace game
