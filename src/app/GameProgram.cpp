// Running the game on the desktop backend (which brings the sound): the host with its options
// (autoplay among them), the window, the host's frame loop.
#include "GameProgram.h"

#include <spdlog/spdlog.h>

#include "engine/Engine.h"
#include "engine/sdl/Clipboard.h"
#include "engine/sdl/SdlBackend.h"
#include "engine/sdl/SystemLocale.h"
#include "game/AppRecord.h"
#include "game/GameHost.h"
#include "game/MainSceneCtrl.h"

namespace app {

namespace {

// The window's samples: those chosen now (then kept in the saved record for the next starts), else
// those kept, else none (the window chooses for the renderer).
std::optional<int> ChooseSamples(engine::SaveStore* store, const std::optional<std::string>& chosen) {
    constexpr const char* KEY = game::MainSceneCtrl::SAVE_KEY_APP;
    std::optional<nlohmann::ordered_json> stored =
        store != nullptr && store->HasKey(KEY) ? store->Load(KEY) : std::nullopt;
    if (!chosen) {
        return stored ? game::StoredMsaa(nlohmann::json(*stored)) : std::nullopt;
    }
    const std::optional<int> samples =
        *chosen == "auto" ? std::nullopt : std::optional<int>(std::stoi(*chosen));
    // Only into a record that could be read (or none yet): an unreadable one is the game's to judge.
    const bool readable = stored ? stored->is_object() : store != nullptr && !store->HasKey(KEY);
    if (readable) {
        nlohmann::ordered_json record = stored ? *stored : nlohmann::ordered_json::object();
        if (samples) {
            record["msaa"] = *samples;
        } else {
            record.erase("msaa");
        }
        store->Save(KEY, record);
    }
    return samples;
}

}  // namespace

int RunGame(const GameOptions& options) {
    game::GameHost::Options services;
    services.dataDir = options.dataDir;
    services.seed = options.seed;
    services.relayAddress = options.relay;
    const std::optional<std::string> lang = options.lang;
    services.systemLanguage = [lang]() { return lang ? lang : engine::sdl::SystemLanguage(); };
    if (options.autoplayLevel) {
        services.autoplay = game::GameHost::Autoplay{.level = *options.autoplayLevel,
                                                     .matches = options.matches,
                                                     .online = options.online,
                                                     .seed = options.seed,
                                                     .joinCode = options.joinCode,
                                                     .capture = options.capture,
                                                     .onFinished = {}};
    }
    services.matchLog = options.matchLog;
    services.cutConnection = options.cutConnection;
    services.review = options.review;
    services.copyText = [](const std::string& code) { engine::sdl::SetClipboardText(code); };
    game::GameHost host(services);
    engine::Engine& engine = host.GetEngine();

    engine::sdl::SdlBackend::Settings settings;
    settings.window.title = game::GameHost::APPLICATION;
    settings.window.width = options.width;
    settings.window.height = options.height;
    settings.window.fitDisplay = options.fitDisplay;
    settings.window.vsync = options.vsync;
    settings.window.samples = ChooseSamples(host.Store(), options.msaa);
    settings.drawEveryFrame = options.drawEveryFrame;
    engine::sdl::SdlBackend backend(settings);
    if (!backend.Create(engine)) {
        spdlog::error("the game window could not be opened");
        return 1;
    }
    host.Run(backend);
    backend.Shutdown();
    return 0;
}

}  // namespace app
