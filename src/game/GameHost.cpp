// GameHost: the services, then the scene, then the match controller wired to them; the reverse at the
// end.
#include "game/GameHost.h"

#include <cstdlib>
#include <memory>
#include <system_error>

#include <spdlog/spdlog.h>

#include "core/Expects.h"
#include "engine/AudioSource.h"
#include "engine/EventSystem.h"
#include "engine/ExecutablePath.h"
#include "engine/PacedLoop.h"
#include "engine/SceneObject.h"
#include "engine/StringTables.h"
#include "game/AmbientRest.h"
#include "game/AutoPlayer.h"
#include "game/ConnectionCutter.h"
#include "game/GameSounds.h"
#include "game/GridGroupCtrl.h"
#include "game/MainSceneCtrl.h"
#include "game/MatchLog.h"
#include "game/ReviewCtrl.h"
#include "game/ScreenShot.h"
#include "game/scene/Bindings.h"
#include "game/tutorial/TutorialCtrl.h"

namespace game {

// Assembles a game from its options and runs it frame by frame. The store, random source and relay
// client come first, then the string tables and the scene, and then the match controller, which is
// given pointers to them. Autoplay, the connection cutter and the match log are attached last, as
// they work through that controller and their checks fail without it. The host owns what those
// pointers lead to, apart from a relay passed in by the caller, so it has to outlive their use.
GameHost::GameHost(Options options) : engine(options.workerThreads), seed(options.seed) {
    if (options.controller) {
        // The default directory is asked for only when the options name none.
        store.emplace(options.dataDir ? *options.dataDir : DefaultDataDirectory());
    }
    // Without a seed this stays empty and the controller is given no random source.
    if (options.seed) {
        random.emplace(*options.seed);
    }
    // A relay passed in by the caller takes precedence, so no client of the host's own is made
    // beside it.
    if (options.controller && options.relayAddress && options.relay == nullptr) {
        relayClient.emplace(net::RelaySettings{*options.relayAddress, net::DEFAULT_PEER_TIMEOUT_MS});
    }
    // The engine owns the tables, so Localization finds them through the engine being run.
    engine::StringTables& tables = Tables();
    const std::filesystem::path assets = options.assets.empty() ? DefaultAssetDirectory() : options.assets;
    spdlog::info("assets: {}", assets.string());
    tables.SetRoot(assets / "locales");
    tables.Initialize();

    scene = scene::BuildMainScene(engine);
    if (options.controller) {
        BuildController(options);
    }
    if (options.autoplay) {
        // The autoplay options are moved out here; nothing below may read them again.
        StartAutoplay(std::move(*options.autoplay));
    }
    // A text that Parse refuses has the same effect as none: no cutter is created.
    if (const auto plan =
            options.cutConnection ? ConnectionCutter::Parse(*options.cutConnection) : std::nullopt) {
        // Fails too when the caller passed its own relay, as relayClient is then empty.
        EXPECTS(mainSceneCtrl != nullptr && relayClient, "the cut is of the match controller's own client");
        auto* cutter = engine.CreateObject("ConnectionCutter").AddBehaviour<ConnectionCutter>();
        cutter->mainSceneCtrl = mainSceneCtrl;
        cutter->relay = &*relayClient;
        cutter->plan = *plan;
    }
    if (options.matchLog) {
        EXPECTS(mainSceneCtrl != nullptr, "the match log watches the match controller");
        auto* log = engine.CreateObject("MatchLog").AddBehaviour<MatchLog>();
        log->mainSceneCtrl = mainSceneCtrl;
        log->store = Store();
        log->path = *options.matchLog;
    }
}

GameHost::~GameHost() {
    // The focused field ends its edit (and the controller saves it) while every listener is alive; the
    // scene's last calls reach this game's services even while another game's engine is current.
    const engine::Engine::CurrentScope current(engine);
    engine.GetEventSystem().SetSelected(nullptr);
}

// The engine's result is handed on unchanged; Run returns it to the pacing loop after each frame.
bool GameHost::Step(engine::Backend& backend, float dt) {
    return engine.RunFrame(backend, dt);
}

void GameHost::Run(engine::Backend& backend, float maxFps) {
    engine::RunPaced([&](float dt) { return Step(backend, dt); }, maxFps);
}

// A running autoplay is stopped first, so there is at most one. The returned reference is good
// only until the next StartAutoplay or StopAutoplay, which destroys the player.
AutoPlayer& GameHost::StartAutoplay(Autoplay autoplay) {
    EXPECTS(mainSceneCtrl != nullptr, "autoplay plays through the match controller");
    StopAutoplay();
    // The new object and its behaviour are created with this host's engine as the current one,
    // even if another game's engine was current before.
    const engine::Engine::CurrentScope current(engine);
    auto* player = engine.CreateObject("AutoPlayer").AddBehaviour<AutoPlayer>();
    player->mainSceneCtrl = mainSceneCtrl;
    player->overlayRoot = scene.overlay.root;
    player->level = autoplay.level;
    player->matches = autoplay.matches;
    player->online = autoplay.online;
    // Autoplay's own seed wins over the host's: 7 here and 3 for the host gives 7. With neither,
    // the player gets none.
    player->seed = autoplay.seed ? autoplay.seed : seed;
    player->joinCode = autoplay.joinCode;
    // The closure owns the capture path and the callback but only borrows the host, which must
    // still exist when the matches are done.
    player->onFinished = [this, capture = std::move(autoplay.capture),
                          finished = std::move(autoplay.onFinished)] {
        // Requested before the callback or Quit below, so that the request is already in place
        // when either of them ends the run.
        if (capture) {
            engine.RequestCapture(capture->string());  // written after this frame is drawn
        }
        if (finished) {
            finished();
        } else {
            // With no callback to decide what comes next, the end of autoplay ends the game.
            engine.Quit();
        }
    };
    autoPlayer = player;
    return *player;
}

void GameHost::StopAutoplay() {
    if (autoPlayer != nullptr) {
        autoPlayer->SetEnabled(false);  // no more input from it, even in the rest of a frame
        autoPlayer->Object().Destroy();
        // Cleared so that a second stop does nothing and a later start does not touch the
        // destroyed player.
        autoPlayer = nullptr;
    }
}

std::filesystem::path GameHost::DefaultDataDirectory() {
    return engine::SaveStore::DefaultDirectory(APPLICATION, DATA_DIR_ENV);
}

// Three places are tried in order: the environment variable, the share directory beside the
// executable's directory, and the path set at build time.
std::filesystem::path GameHost::DefaultAssetDirectory() {
    // An empty variable counts as unset. Any other value is taken as it is, without a look at
    // whether the directory exists.
    if (const char* dir = std::getenv(ASSETS_ENV); dir != nullptr && *dir != '\0') {
        return dir;
    }
    if (const std::optional<std::filesystem::path> bin = engine::ExecutableDirectory()) {
        // From /usr/bin this gives /usr/share followed by the application's name. The ".." is
        // resolved in the text alone, without following symbolic links.
        const std::filesystem::path installed = (*bin / ".." / "share" / APPLICATION).lexically_normal();
        std::error_code error;
        // Looks for the locales file itself, so a directory that merely has the right name is not
        // chosen. With the error code, a failed lookup counts as not found instead of throwing.
        if (std::filesystem::exists(installed / "locales" / engine::StringTables::LOCALES_FILE, error)) {
            return installed;
        }
    }
    return TICTACTICS_SOURCE_ASSETS;
}

engine::StringTables& GameHost::Tables() {
    return engine.GetSystem<engine::StringTables>();
}

void GameHost::BuildController(const Options& options) {
    // A seeded run shows the same board too.
    const engine::SceneObject* tileSets = scene.gridGroupCtrl->Object().FindChild("Groups");
    // Drawn before the controller gets the same random source, so this draw is part of the seeded
    // sequence: moving or removing it changes what the controller draws from the same seed.
    // Without a seed or any tile sets the index keeps its value.
    if (random && tileSets != nullptr && tileSets->ChildCount() > 0) {
        scene.gridGroupCtrl->tileSetIndex = random->Next(static_cast<int32_t>(tileSets->ChildCount()));
    }

    // Built inactive, so that every reference is in place before the controller's creation.
    engine::SceneObject& object = engine.CreateObject("MainSceneCtrl");
    object.SetActive(false);
    auto* music = object.AddBehaviour<engine::AudioSource>();
    music->loop = true;
    auto* ctrl = object.AddBehaviour<MainSceneCtrl>();
    ctrl->overlayCanvasCtrl = scene.overlay.overlayCanvasCtrl;
    ctrl->gridGroupCtrl = scene.gridGroupCtrl;
    ctrl->playerGroupCtrl = scene.playerGroupCtrl;
    ctrl->effectGroupCtrl = scene.effectGroupCtrl;
    ctrl->bgms = {std::make_shared<const engine::AudioClip>(sounds::TitleMusic()),
                  std::make_shared<const engine::AudioClip>(sounds::MatchMusic())};
    // The store is filled at this point, because the constructor calls this method only under the
    // option that also creates the store.
    ctrl->saveStore = &*store;
    ctrl->random = random ? &*random : nullptr;
    ctrl->systemLanguage = options.systemLanguage;
    // The caller's relay comes first, then the host's own client; null means that there is
    // neither.
    ctrl->relay = options.relay != nullptr ? options.relay : relayClient ? &*relayClient : nullptr;
    mainSceneCtrl = ctrl;
    scene.ambientRest->mainSceneCtrl = ctrl;
    tutorialCtrl = AttachTutorial(*ctrl, *scene.overlay.root);
    BindMatchControls(*ctrl, *scene.overlay.root);
    AttachReview(*ctrl, *scene.overlay.root);
    ctrl->reviewOnStart = options.review;
    ctrl->joinOnStart = options.join;
    ctrl->friendLink = options.friendLink;
    ctrl->shareLink = options.shareLink;
    // Checked only after AttachReview has run, and there may still be no review controller to take
    // the callback.
    if (ctrl->reviewCtrl != nullptr) {
        ctrl->reviewCtrl->copyText = options.copyText;
    }
    // Whatever the controller reads when it is created must be assigned above this line.
    object.SetActive(true);

    engine.CreateObject("ScreenShot").AddBehaviour<ScreenShot>();
}

}  // namespace game
