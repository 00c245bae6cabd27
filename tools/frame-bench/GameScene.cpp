// Driving the real game frame by frame and telling its phases apart.
#include "GameScene.h"

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include <fmt/core.h>

#include "engine/Engine.h"
#include "game/GameHost.h"
#include "game/MainSceneCtrl.h"
#include "rules/GameState.h"

namespace bench {

namespace {

// Plays the real game on autoplay in a temporary save folder and labels each timed frame by what
// the game's state shows after it. The constructor makes the folder and then the host, and the
// play loop steps the host until a callback has reported the matches finished and a short tail has
// run, or the frame limit is reached. Labels come from comparing the match and its units' strength
// with the previous frame's.
constexpr int PHASE_FRAMES = 60;  // a match start or an attack is the second after it

// The units' summed hit points and their number: either falls when an attack lands.
int Strength(const rules::GameState& state) {
    int sum = 0;
    for (const rules::Player& p : state.Players) {
        // The 100 for each unit makes a removed one show even if its hit points were already 0:
        // units with 3 and 0 give 203, and 103 once the second is gone.
        sum += p.Hp + 100;
    }
    return sum;
}

}  // namespace

// The host is optional so that it can be built after its folder exists and destroyed before the
// folder is removed.
struct GameScene::State {
    std::filesystem::path dataDir;
    std::optional<game::GameHost> host;
    bool finished = false;
};

GameScene::GameScene(const GameRun& run) : run(run), state(std::make_unique<State>()) {
    std::string folder = (std::filesystem::temp_directory_path() / "tictactics-frame-bench-XXXXXX").string();
    // mkdtemp writes the unique name over the X's in place, so it needs the string's own buffer.
    if (mkdtemp(folder.data()) == nullptr) {
        throw std::runtime_error("no temporary folder for the save");
    }
    state->dataDir = folder;
    game::GameHost::Options options;
    options.dataDir = state->dataDir;
    options.seed = run.seed;
    // A fixed language keeps the rendered texts independent of the machine's settings.
    options.systemLanguage = []() -> std::optional<std::string> { return "en"; };
    // The callback holds this, so the scene must not move while the host lives.
    options.autoplay = game::GameHost::Autoplay{.level = run.level,
                                                .matches = run.matches,
                                                .online = false,
                                                .seed = run.seed,
                                                .joinCode = {},
                                                .capture = {},
                                                .onFinished = [this] { state->finished = true; }};
    state->host.emplace(options);
}

GameScene::~GameScene() {
    // The host goes first, while its folder still exists. The error code keeps a failed removal
    // from throwing out of the destructor.
    state->host.reset();
    std::error_code ignored;
    std::filesystem::remove_all(state->dataDir, ignored);
}

engine::Engine& GameScene::GetEngine() {
    return state->host->GetEngine();
}

// The returned function refers to this scene and the backend and must not outlive either.
Frame GameScene::FrameOn(TimedBackend& backend) {
    return [this, &backend] { return state->host->Step(backend, 1.0f / 60.0f); };
}

bool GameScene::Play(TimedBackend& backend, std::vector<FrameRecord>& frames) {
    const game::GameHost& host = *state->host;
    const Frame frame = FrameOn(backend);

    using SCENE = game::MainSceneCtrl::SCENE;
    // Taken once before the first frame, so the controller must exist by then and stay the same
    // object throughout.
    const game::MainSceneCtrl& ctrl = *host.Ctrl();
    const rules::GameState* match = nullptr;
    int strength = 0;
    // Both counters start as run out, so neither label applies until its event happens.
    int sinceStart = PHASE_FRAMES, sinceAttack = PHASE_FRAMES;
    // The frames of the result panel after the last match, so that its appearance is counted.
    int tail = 60;
    for (int f = 0; f < run.maxFrames && tail > 0; ++f) {
        FrameRecord record;
        const bool running =
            run.paced ? TimePacedFrame(frame, backend, record) : TimeFrame(frame, backend, record);
        // The phase is what this frame showed: judged from the state its step left.
        if (ctrl.gameState.get() != match) {
            // The strength is taken anew with the match, so a fresh set of units isn't mistaken
            // for an attack.
            match = ctrl.gameState.get();
            strength = match != nullptr ? Strength(*match) : 0;
            sinceStart = 0;
        } else if (match != nullptr && Strength(*match) != strength) {
            strength = Strength(*match);
            sinceAttack = 0;
        }
        // The scene outranks the counters, and a match start outranks an attack. Records keep only
        // the pointer, so phases must be string literals or live as long.
        if (ctrl.scene == SCENE::TITLE) {
            record.phase = "title";
        } else if (ctrl.scene == SCENE::GAME_END) {
            record.phase = "end";
        } else if (sinceStart < PHASE_FRAMES) {
            record.phase = "match start";
        } else if (sinceAttack < PHASE_FRAMES) {
            record.phase = "attack";
        } else {
            record.phase = "turns";
        }
        // Counting after the label makes the event's own frame number 0, so exactly 60 frames, 0
        // to 59, can carry it.
        ++sinceStart, ++sinceAttack;
        frames.push_back(record);
        if (state->finished) {
            --tail;
        }
        if (!running) {
            break;
        }
    }
    return state->finished;
}

}  // namespace bench
