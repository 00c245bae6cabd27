// The game program: options, then the game. Until the game exists it plays one match in text.
#include <fmt/core.h>
#include <CLI/CLI.hpp>

#include <optional>
#include <random>

#include "SelfPlay.h"
#include "Version.h"

int main(int argc, char** argv) {
    CLI::App app{"tictactics: a turn-based tactics board game on a 3 by 3 grid"};
    app.set_version_flag("--version", TICTACTICS_VERSION);
    bool selfplay = false;
    std::optional<uint64_t> seed;
    app.add_flag("--selfplay", selfplay, "Play one match without any interface and print it");
    app.add_option("--seed", seed, "Seed of the match's set-up (default: random)");
    CLI11_PARSE(app, argc, argv);

    if (!selfplay) {
        fmt::print("tictactics {}\n", TICTACTICS_VERSION);
    }
    arena::PlayRandomMatch(seed ? *seed : std::random_device{}(), stdout);
    return 0;
}
