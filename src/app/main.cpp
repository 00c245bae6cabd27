// The game program: options, then the game.
#include <CLI/CLI.hpp>
#include <fmt/core.h>

#include "Version.h"

int main(int argc, char** argv) {
    CLI::App app{"tictactics: a turn-based tactics board game on a 3 by 3 grid"};
    app.set_version_flag("--version", TICTACTICS_VERSION);
    CLI11_PARSE(app, argc, argv);

    fmt::print("tictactics {}\n", TICTACTICS_VERSION);
    return 0;
}
