// tictactics-frame-bench: frame times of the desktop renderer. `--scene game` (the default) builds the
// game's own scene through GameHost and plays seeded matches through the game's input; `--scene
// stand-in` runs the engine-only stand-in scene for a fixed number of frames. Prints the median and
// 99th-percentile frame times (engine step, scene walk, drawing, presenting and the renderer's work),
// the mean split of a frame into those parts for all frames and for the slowest 5%, and for the game
// the worst frame and where it fell. Uses Mesa's software renderer through SDL's offscreen driver
// unless SDL_VIDEODRIVER says otherwise.
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include <fmt/core.h>
#include <CLI/CLI.hpp>

#include "FrameTimes.h"
#include "GameScene.h"
#include "StandInScene.h"
#include "engine/DrawList.h"
#include "engine/Engine.h"
#include "engine/Mesh.h"
#include "engine/sdl/Renderer.h"
#include "engine/sdl/SdlBackend.h"

namespace {

void PrintScene(engine::sdl::SdlBackend& backend) {
    const engine::DrawList& last = backend.LastDrawList();
    size_t texts = 0, triangles = 0;
    for (const auto& item : last.overlay) {
        texts += item.kind == engine::OverlayItem::Kind::Text;
    }
    for (const auto& mesh : last.meshes) {
        triangles += mesh.mesh != nullptr ? mesh.mesh->indices.size() / 3 : 0;
    }
    fmt::print(
        "{}x{} pixels, {} samples; last frame: {} meshes ({} triangles), {} particles, {} canvases in "
        "the scene, {} overlay items ({} texts); {} draw calls\n",
        backend.ScreenSize().x, backend.ScreenSize().y, backend.GetWindow()->Samples(), last.meshes.size(),
        triangles, last.particles.size(), last.worldCanvases.size(), last.overlay.size(), texts,
        backend.GetRenderer() != nullptr ? backend.GetRenderer()->DrawCalls() : 0);
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{
        "Runs the game's frames through the engine and the desktop renderer and reports frame times"};
    std::string sceneName = "game";
    int frames = 600;
    int width = 540;
    int height = 960;
    std::optional<int> samples;
    std::string capture, framesCsv;
    bench::GameRun run;
    bool noMeshes = false, noParticles = false, noOverlay = false;
    app.add_option("--scene", sceneName, "game (the real scene, played) or stand-in")
        ->check(CLI::IsMember({"game", "stand-in"}));
    app.add_option("--frames", frames, "stand-in: frames to render")->check(CLI::Range(1, 100000));
    app.add_option("--matches", run.matches, "game: matches to play")->check(CLI::Range(1, 100));
    app.add_option("--level", run.level, "game: the computer's level on both sides (0-3)")
        ->check(CLI::Range(0, 3));
    app.add_option("--seed", run.seed, "game: seed of the set-ups and both sides' searches");
    app.add_flag("--paced", run.paced,
                 "game: pace the frames to 60 a second as the game does, without waiting for each to be "
                 "drawn; the figures are the times between frame starts");
    app.add_option("--width", width, "window width")->check(CLI::Range(16, 8192));
    app.add_option("--height", height, "window height")->check(CLI::Range(16, 8192));
    app.add_option("--msaa,--samples", samples,
                   "multisampling samples (0: none; default: the game's choice for the renderer, none for "
                   "the stand-in)")
        ->check(CLI::Range(0, 16));
    app.add_option("--capture", capture, "write the last frame to this PNG file");
    app.add_option("--frames-csv", framesCsv, "write every frame's times and phase to this CSV file");
    app.add_flag("--no-meshes", noMeshes, "stand-in: leave the board and units out");
    app.add_flag("--no-particles", noParticles, "stand-in: leave the particles out");
    app.add_flag("--no-overlay", noOverlay, "stand-in: leave the overlay out");
    CLI11_PARSE(app, argc, argv);
    const bool game = sceneName == "game";

    // SDL reads these variables when its video and audio start, so they have to be set before the
    // backend is created.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);  // keeps an explicit choice
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    // Only the chosen one is filled. Both are declared ahead of the backend, so they are destroyed
    // after it and the engine it was created on outlives it.
    std::optional<bench::GameScene> gameScene;
    std::optional<engine::Engine> standInEngine;
    if (game) {
        gameScene.emplace(run);
    } else {
        standInEngine.emplace();
    }
    engine::Engine& engine = game ? gameScene->GetEngine() : *standInEngine;
    engine::sdl::SdlBackend::Settings settings;
    settings.window.title = "tictactics-frame-bench";
    settings.window.width = width;
    settings.window.height = height;
    // With vertical sync on, presenting could wait for the display, and that wait would count as
    // frame time.
    settings.window.vsync = false;
    settings.drawEveryFrame = true;  // every frame's cost is the figure, changed or not
    settings.window.samples = game ? samples : std::optional<int>(samples.value_or(0));
    settings.window.hidden = true;
    settings.sound = false;
    engine::sdl::SdlBackend backend(settings);
    if (!backend.Create(engine)) {
        fmt::print(stderr, "tictactics-frame-bench: no window could be opened\n");
        return 1;
    }
    bench::TimedBackend timed(backend);
    std::vector<bench::FrameRecord> records;
    if (game) {
        // A false result only prints a message: the frames recorded so far are still reported and
        // the exit code stays 0.
        if (!gameScene->Play(timed, records)) {
            fmt::print(stderr, "tictactics-frame-bench: the matches did not end in {} frames\n",
                       run.maxFrames);
        }
    } else {
        bench::BuildStandInScene(engine, {!noMeshes, !noParticles, !noOverlay});
        // Sized before the loop, so each frame fills its own slot and the list never grows between
        // timed frames.
        records.resize(size_t(frames));
        for (int f = 0; f < frames; ++f) {
            // The request has to come before the frame it is meant for: with 600 frames it is made
            // at f = 599, just ahead of the last one.
            if (f == frames - 1 && !capture.empty()) {
                engine.RequestCapture(capture);
            }
            // The step is a fixed 1/60 s whatever the frame really took, so the scene advances
            // equally on slow and fast machines.
            bench::TimeFrame([&] { return engine.RunFrame(timed, 1.0f / 60.0f); }, timed, records[size_t(f)]);
        }
    }
    // Which game frame is the last isn't known until the matches are over, so the capture takes
    // one more frame. Its record is dropped and doesn't touch the figures, but the scene summary
    // below then describes this extra frame.
    if (game && !capture.empty()) {
        engine.RequestCapture(capture);
        bench::FrameRecord last;
        bench::TimeFrame(gameScene->FrameOn(timed), timed, last);
    }
    PrintScene(backend);
    if (!framesCsv.empty() && !bench::WriteFramesCsv(records, framesCsv)) {
        fmt::print(stderr, "tictactics-frame-bench: cannot write {}\n", framesCsv);
    }
    bench::PrintReport(records, game && run.paced ? bench::Target::Paced : bench::Target::Unpaced);
    backend.Shutdown();
    return 0;
}
