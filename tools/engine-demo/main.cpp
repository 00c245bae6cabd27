// tictactics-engine-demo: opens a window with a scene that shows the engine at work.
#include <CLI/CLI.hpp>

#include "EngineDemo.h"

int main(int argc, char** argv) {
    CLI::App app{"tictactics-engine-demo: a scene that shows the engine and its desktop backend at work"};
    demo::DemoOptions options;
    app.add_flag("!--no-vsync", options.vsync, "Draw without waiting for vertical sync");
    app.add_option("--frames", options.frames, "Stop after this many frames")->check(CLI::NonNegativeNumber);
    app.add_option("--capture", options.capture, "With --frames: write the last frame as PNG");
    CLI11_PARSE(app, argc, argv);
    return demo::RunEngineDemo(options);
}
