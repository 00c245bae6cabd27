// The game program: options, then the game.
#include <fmt/core.h>
#include <CLI/CLI.hpp>

#include "Version.h"
#include "engine/sdl/EngineDemo.h"

int main(int argc, char** argv) {
    CLI::App app{"tictactics: a turn-based tactics board game on a 3 by 3 grid"};
    app.set_version_flag("--version", TICTACTICS_VERSION);
    bool engineDemo = false;
    engine::sdl::DemoOptions demo;
    app.add_flag("--engine-demo", engineDemo, "open a window with a scene that shows the engine at work");
    app.add_flag("!--no-vsync", demo.vsync, "with --engine-demo: draw without waiting for vertical sync");
    app.add_option("--frames", demo.frames, "with --engine-demo: stop after this many frames");
    app.add_option("--capture", demo.capture, "with --engine-demo and --frames: write the last frame as PNG");
    CLI11_PARSE(app, argc, argv);
    if (engineDemo) {
        return engine::sdl::RunEngineDemo(demo);
    }

    fmt::print("tictactics {}\n", TICTACTICS_VERSION);
    return 0;
}
