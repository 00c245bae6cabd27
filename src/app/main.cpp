// The game program: options, then the game in a window (or the board preview, the engine's demo scene,
// or one computer-vs-computer match in text).
#include <fmt/core.h>
#include <CLI/CLI.hpp>

#include <cstdio>
#include <iostream>
#include <optional>
#include <random>

#include "GameProgram.h"
#include "Match.h"
#include "MatchPrinter.h"
#include "Preview.h"
#include "Version.h"
#include "engine/sdl/EngineDemo.h"

int main(int argc, char** argv) {
    CLI::App app{"tictactics: a turn-based tactics board game on a 3 by 3 grid"};
    app.set_version_flag("--version", TICTACTICS_VERSION);
    bool selfplay = false;
    std::optional<uint64_t> seed;
    app.add_flag("--selfplay", selfplay,
                 "Show one computer-vs-computer match (depth 3 against depth 1) in text");
    app.add_option("--seed", seed, "Seed of the match (default: random)");
    bool preview = false;
    std::optional<std::string> screenshots;
    app.add_flag("--preview", preview,
                 "Show the title menu, then the board, the units' animations, highlights and effects");
    app.add_option("--screenshots", screenshots,
                   "With --preview: write a PNG per step to this folder, then end");
    app::GameOptions game;
    std::optional<std::string> windowed;
    app.add_option("--data-dir", game.dataDir,
                   "Folder of the saved settings (default: the user's data folder)");
    app.add_option("--lang", game.lang, "Language to start in: en or ja (default: the system's)")
        ->check(CLI::IsMember({"en", "ja"}));
    app.add_option("--windowed", windowed, "Window size WxH (default: 540x960)");
    app.add_option("--autoplay", game.autoplayLevel, "Let the computer play the person's side at LEVEL (0-2)")
        ->check(CLI::Range(0, 2));
    app.add_option("--matches", game.matches, "With --autoplay: matches to play before exiting (default: 1)")
        ->check(CLI::PositiveNumber);
    std::optional<std::string> capture;
    app.add_option("--capture", capture,
                   "With --autoplay, or --engine-demo and --frames: write the last frame as PNG");
    bool engineDemo = false;
    engine::sdl::DemoOptions demo;
    app.add_flag("--engine-demo", engineDemo, "open a window with a scene that shows the engine at work");
    app.add_flag("!--no-vsync", demo.vsync, "with --engine-demo: draw without waiting for vertical sync");
    app.add_option("--frames", demo.frames, "with --engine-demo: stop after this many frames");
    CLI11_PARSE(app, argc, argv);
    if (capture) {
        demo.capture = *capture;
        game.capture = *capture;
    }
    if (engineDemo) {
        return engine::sdl::RunEngineDemo(demo);
    }

    if (preview) {
        app::PreviewOptions options;
        options.assets = TICTACTICS_ASSET_DIR;
        if (screenshots) {
            options.screenshots = *screenshots;
        }
        return app::RunPreview(options);
    }

    if (!selfplay) {
        if (windowed && (std::sscanf(windowed->c_str(), "%dx%d", &game.width, &game.height) != 2 ||
                         game.width <= 0 || game.height <= 0)) {
            fmt::print(stderr, "--windowed: expected WxH, for example 540x960\n");
            return 2;
        }
        game.seed = seed;
        return app::RunGame(game);
    }
    const uint64_t matchSeed = seed ? *seed : std::random_device{}();
    fmt::print("seed {}, PLAYER: depth 3, ENEMY: depth 1\n", matchSeed);
    arena::MatchPrinter printer(std::cout);
    arena::PlayMatch(arena::MatchSetup{3, 1, matchSeed, 1000}, printer);
    return 0;
}
