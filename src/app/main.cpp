// The game program: options, then the game. Until the game exists it shows one
// computer-vs-computer match in text, or the engine's demo scene in a window.
#include <fmt/core.h>
#include <CLI/CLI.hpp>

#include <iostream>
#include <optional>
#include <random>

#include "Match.h"
#include "MatchPrinter.h"
#include "Version.h"
#include "engine/sdl/EngineDemo.h"

// Parses the command line, then runs one of two modes. With --engine-demo it hands the filled
// DemoOptions to the engine's scene and returns that run's exit code. Otherwise it plays a text
// match whether or not --selfplay was given; that flag only drops the version line printed first.
int main(int argc, char** argv) {
    CLI::App app{"tictactics: a turn-based tactics board game on a 3 by 3 grid"};
    app.set_version_flag("--version", TICTACTICS_VERSION);
    bool selfplay = false;
    std::optional<uint64_t> seed;
    app.add_flag("--selfplay", selfplay,
                 "Show one computer-vs-computer match (depth 3 against depth 1) in text");
    app.add_option("--seed", seed, "Seed of the match (default: random)");
    bool engineDemo = false;
    engine::sdl::DemoOptions demo;
    app.add_flag("--engine-demo", engineDemo, "open a window with a scene that shows the engine at work");
    // The leading ! makes this a negative flag: giving --no-vsync stores false in demo.vsync.
    app.add_flag("!--no-vsync", demo.vsync, "with --engine-demo: draw without waiting for vertical sync");
    app.add_option("--frames", demo.frames, "with --engine-demo: stop after this many frames");
    app.add_option("--capture", demo.capture, "with --engine-demo and --frames: write the last frame as PNG");
    // On a parse error, --help or --version this macro returns from main with CLI11's exit code.
    CLI11_PARSE(app, argc, argv);
    if (engineDemo) {
        return engine::sdl::RunEngineDemo(demo);
    }

    if (!selfplay) {
        fmt::print("tictactics {}\n", TICTACTICS_VERSION);
    }
    // The optional tells --seed 0 from no seed at all. Printing the chosen value lets a random
    // match be repeated with --seed.
    const uint64_t matchSeed = seed ? *seed : std::random_device{}();
    fmt::print("seed {}, PLAYER: depth 3, ENEMY: depth 1\n", matchSeed);
    arena::MatchPrinter printer(std::cout);
    arena::PlayMatch(arena::MatchSetup{3, 1, matchSeed, 1000}, printer);
    return 0;
}
