// The game in a browser. The page's address may carry "?lang=ja" (otherwise the browser's languages
// decide), "?join=CODE" (a friend's link: straight to joining that room once the title is up),
// "?match=CODE" (the review of a shared match, MatchLink.cpp) and "?probe=1" (the state the browser tests
// read); online play goes to the relay that served the page. The save lives in the browser's persistent
// storage; frames run on the browser's animation frame (GameHost::Step), and a frame that would show what
// the canvas shows already is not drawn. The computer's search runs in a Web Worker
// (game/OpponentSearchWeb.cpp), as a page that is not cross-origin isolated has no threads; a job queued
// for the engine's workers all the same runs on this thread between frames.
#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include <emscripten.h>
#include <spdlog/spdlog.h>

#include "BrowserPage.h"
#include "FriendLink.h"
#include "HtmlTextInput.h"
#include "LateFonts.h"
#include "MatchLink.h"
#include "TestProbe.h"
#include "engine/AudioSystem.h"
#include "engine/Engine.h"
#include "engine/SaveStore.h"
#include "engine/ThreadPool.h"
#include "engine/sdl/SdlBackend.h"
#include "engine/sdl/SystemLocale.h"
#include "game/GameHost.h"

namespace {

// Where the page's preloaded files and the save folder are, in emscripten's file system.
constexpr const char* ASSET_DIR = "/assets";
constexpr const char* FONT_DIR = "/fonts";
constexpr const char* SAVE_DIR = "/save";

// The running game: the host (engine, services, scene) and the backend that draws it. The backend
// goes first, while the engine it gave a sound device to is still there.
struct WebGame {
    std::unique_ptr<game::GameHost> host;
    std::unique_ptr<engine::sdl::SdlBackend> backend;
    std::chrono::steady_clock::time_point lastFrame = std::chrono::steady_clock::now();
};

std::unique_ptr<WebGame> running;
bool failed = false;

std::unique_ptr<WebGame> StartGame() {
    auto web = std::make_unique<WebGame>();
    game::GameHost::Options options;
    options.assets = ASSET_DIR;
    options.dataDir = std::filesystem::path(SAVE_DIR);
    const std::optional<std::string> lang = web::QueryParameter("lang");
    options.systemLanguage = [lang]() -> std::optional<std::string> {
        return lang ? lang : engine::sdl::PreferredLanguage();  // the browser's navigator.languages
    };
    options.relayAddress = web::RelayAddress();
    options.review = web::QueryParameter("match");
    options.join = web::QueryParameter("join");
    options.friendLink = web::FriendLink;
    options.shareLink = web::ShareLink;
    options.copyText = web::CopyMatchLink;
    web->host = std::make_unique<game::GameHost>(options);
    web->host->GetEngine().GetSystem<engine::AudioSystem>().SetVibrator(web::Vibrate);
    if (engine::SaveStore* store = web->host->Store()) {
        store->SetAfterWrite(web::PersistSaveFolder);
        web::PersistSaveFolder();  // a damaged file may have been moved aside while opening
    }

    engine::sdl::SdlBackend::Settings settings;
    settings.window.title = game::GameHost::APPLICATION;
    const glm::vec2 css = web::CanvasCssSize();
    settings.window.width = css.x > 0.0f ? static_cast<int>(css.x) : 540;
    settings.window.height = css.y > 0.0f ? static_cast<int>(css.y) : 960;
    settings.window.es = true;             // WebGL 2
    settings.window.vsync = false;         // the animation frame paces the loop
    settings.boundFramesInFlight = false;  // the browser bounds them, and WebGL cannot wait on a fence
    // Multisampling is cheap on a phone's GPU, but a software renderer pays for every sample.
    settings.window.samples = web::SoftwareWebGl() ? 0 : 4;
    web->backend = std::make_unique<engine::sdl::SdlBackend>(settings);
    if (!web->backend->Create(web->host->GetEngine())) {
        return nullptr;
    }
    if (web::QueryParameter("probe") == "1") {
        web::EnableTestProbe(*web->host);
    }
    return web;
}

// The queued search (or any worker job), after the frame that asked for it has been shown.
void RunWorkerJobs(void*) {
    if (running) {
        const double start = emscripten_get_now();
        if (running->host->GetEngine().Workers().RunQueued() > 0) {
            web::RecordWorkerRun(emscripten_get_now() - start);
        }
    }
}

void UpdateSafeArea(WebGame& web) {
    const glm::vec2 css = web::CanvasCssSize();
    const glm::ivec2 pixels = web.backend->ScreenSize();
    const float scale = css.x > 0.0f ? static_cast<float>(pixels.x) / css.x : 1.0f;
    const glm::vec4 insets = web::SafeAreaInsets() * scale;
    auto& settings = web.backend->GetSettings();
    settings.leftInset = insets.x;
    settings.rightInset = insets.y;
    settings.notchInset = insets.z;
    settings.bottomInset = insets.w;
}

void Frame() {
    if (failed) {
        return;
    }
    if (!running) {
        if (web::GetSaveFolderState() == web::SaveFolderState::Loading) {
            return;  // the records are still being read from the browser's storage
        }
        running = StartGame();
        if (!running) {
            failed = true;
            spdlog::error("the game could not start: this browser offers no WebGL 2");
            emscripten_cancel_main_loop();
        }
        return;
    }
    WebGame& web = *running;
    const auto now = std::chrono::steady_clock::now();
    const float dt = std::min(std::chrono::duration<float>(now - web.lastFrame).count(), 0.1f);
    web.lastFrame = now;
    UpdateSafeArea(web);
    web::SyncTextInputs(web.host->GetEngine());
    const double start = emscripten_get_now();
    web.host->Step(*web.backend, dt);
    web::RecordFrameWork(emscripten_get_now() - start);
    if (web.host->GetEngine().Workers().HasQueued()) {
        emscripten_async_call(RunWorkerJobs, nullptr, 0);
    }
}

}  // namespace

int main() {
    web::LogToBrowserConsole();
    setenv("TICTACTICS_FONT_DIR", FONT_DIR, 1);
    web::FetchFullFontsWhenNeeded();
    web::MountSaveFolder(SAVE_DIR);
    // 0: on the browser's animation frame. main returns; the loop and the game live on.
    emscripten_set_main_loop(Frame, 0, false);
    return 0;
}
