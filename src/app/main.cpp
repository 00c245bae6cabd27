// The game program: options, then the game. Until the game exists it shows one
// computer-vs-computer match in text.
#include <fmt/core.h>
#include <CLI/CLI.hpp>

#include <iostream>
#include <optional>
#include <random>

#include "Match.h"
#include "MatchPrinter.h"
#include "Preview.h"
#include "Version.h"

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
    CLI11_PARSE(app, argc, argv);

    if (preview) {
        app::PreviewOptions options;
        options.assets = TICTACTICS_ASSET_DIR;
        if (screenshots) {
            options.screenshots = *screenshots;
        }
        return app::RunPreview(options);
    }

    if (!selfplay) {
        fmt::print("tictactics {}\n", TICTACTICS_VERSION);
    }
    const uint64_t matchSeed = seed ? *seed : std::random_device{}();
    fmt::print("seed {}, PLAYER: depth 3, ENEMY: depth 1\n", matchSeed);
    arena::MatchPrinter printer(std::cout);
    arena::PlayMatch(arena::MatchSetup{3, 1, matchSeed, 1000}, printer);
    return 0;
}
