// tictactics-arena: computer-vs-computer series, one match shown move by move, position analysis, and
// match replay.
#include <fmt/core.h>
#include <unistd.h>
#include <CLI/CLI.hpp>

#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <random>
#include <thread>

#include "Analysis.h"
#include "Match.h"
#include "MatchPrinter.h"
#include "MatchRecord.h"
#include "Positions.h"
#include "Tournament.h"
#include "rules/RecordJson.h"

// Without a subcommand it runs a series; each subcommand has its own branch that returns before
// that. The exit code is 0 on success, 1 when an analysis or a replay reports failure, and 2 when
// a file cannot be opened or written.
int main(int argc, char** argv) {
    CLI::App app{
        "tictactics-arena: the computer opponents play each other, analyse positions, replay matches"};
    app.require_subcommand(0, 1);

    arena::TournamentSetup setup;
    // Shared by the main command and the subcommands that take a seed. Left empty it means that
    // none was given, so 0 stays usable as a seed.
    std::optional<uint64_t> seed;
    std::string recordPath;
    // A side is a fixed search depth or the Master level.
    const auto side = CLI::Validator(
        [](std::string& text) -> std::string {
            // The validator is used as a transform: it rewrites the text before it is converted to
            // a number, so the marker for Master gets through without meeting the range check. An
            // empty return means accepted; other text is the error message.
            if (text == "master") {
                text = std::to_string(arena::MASTER);
                return {};
            }
            return CLI::Range(1, 8)(text);
        },
        "1..8 or master");
    app.add_option("--a", setup.depthA, "Search depth of side A (1 to 8), or master")->transform(side);
    app.add_option("--b", setup.depthB, "Search depth of side B (1 to 8), or master")->transform(side);
    app.add_option("--games", setup.games, "Number of matches; A plays PLAYER in odd-numbered ones")
        ->check(CLI::Range(1, 1000000));
    app.add_option("--seed", seed, "Seed of the set-ups and opening shuffles (default: random)");
    app.add_option("--max-turns", setup.maxTurns, "Stop a match unfinished after this many turns")
        ->check(CLI::Range(1, 1000000));
    app.add_option("--record", recordPath, "Write every match to this file as JSON lines");

    CLI::App* analyze =
        app.add_subcommand("analyze", "For each game-state record (one per line), the search's action");
    int32_t depth = 3;
    std::string input;
    // hardware_concurrency may return 0 when the number is unknown, so at least one thread is
    // used.
    int32_t threads = static_cast<int32_t>(std::max(1u, std::thread::hardware_concurrency()));
    analyze->add_option("--depth", depth, "Search depth (1 and up)")->check(CLI::PositiveNumber);
    analyze->add_option("--seed", seed, "Seed of the opening shuffle (default: random)");
    analyze->add_option("--threads", threads, "Worker threads (default: all cores)")
        ->check(CLI::Range(1, 256));
    analyze->add_option("file", input, "Records to analyse (default: standard input)");
    ai::SearchKind searchKind = ai::SearchKind::FAST;
    analyze
        ->add_option("--search", searchKind,
                     "fast (the game's search) or literal (the reference, same answers)")
        ->transform(CLI::CheckedTransformer(std::map<std::string, ai::SearchKind>{
            {"fast", ai::SearchKind::FAST}, {"literal", ai::SearchKind::LITERAL}}));

    CLI::App* positions = app.add_subcommand(
        "positions", "Write generated positions of every kind as game-state records, one per line");
    int32_t positionCount = 60;
    positions->add_option("--count", positionCount, "How many (the kinds take turns)")
        ->check(CLI::Range(1, 1000000));
    positions->add_option("--seed", seed, "Seed of the positions (default: random)");

    CLI::App* show = app.add_subcommand("show", "Show one match move by move, side A playing PLAYER");
    // These write to the same setup as the main options, so the defaults 3 and 1 hold here too.
    // Only the plain range check is attached, so master is not accepted.
    show->add_option("--a", setup.depthA, "Search depth of PLAYER")->check(CLI::Range(1, 8));
    show->add_option("--b", setup.depthB, "Search depth of ENEMY")->check(CLI::Range(1, 8));
    show->add_option("--seed", seed, "Seed of the set-up and opening shuffles (default: random)");

    CLI::App* replay =
        app.add_subcommand("replay", "Play a recorded match again through the rules and check it");
    std::string replayPath;
    replay->add_option("file", replayPath, "A file written with --record")->required();

    // The macro returns from main by itself on a bad argument or after printing help, so the code
    // below sees only valid options.
    CLI11_PARSE(app, argc, argv);
    // Chosen once and used for the whole run. The series and show print it, so a run with a random
    // seed can be repeated with --seed.
    const uint64_t runSeed = seed ? *seed : std::random_device{}();

    if (analyze->parsed()) {
        std::ifstream file;
        if (!input.empty()) {
            file.open(input);
            if (!file) {
                fmt::print(stderr, "cannot open {}\n", input);
                return 2;
            }
        }
        // Speeds up the standard streams for many records. It has to come before the first input
        // or output on them, and C output must not be mixed with std::cout in this branch
        // afterwards.
        std::ios::sync_with_stdio(false);
        return arena::Analyze(input.empty() ? std::cin : file, std::cout, depth, runSeed, threads, searchKind)
                   ? 0
                   : 1;
    }
    if (positions->parsed()) {
        for (int32_t i = 0; i < positionCount; ++i) {
            // The kinds come round in turn: records 0 to 5 hold one of each and record 6 is an
            // opening again. The seed depends only on the run seed and the index, so a larger
            // count keeps the earlier records and adds more.
            const auto kind =
                arena::ALL_POSITION_KINDS[static_cast<size_t>(i) % arena::ALL_POSITION_KINDS.size()];
            std::cout << rules::ToText(
                             arena::GeneratePosition(arena::MixSeed(runSeed, static_cast<uint64_t>(i)), kind))
                      << "\n";
        }
        return 0;
    }
    if (show->parsed()) {
        // This line goes through C stdout and the printer through std::cout. They appear in the
        // right order because the streams are still synchronised in this branch.
        fmt::print("seed {}, PLAYER: depth {}, ENEMY: depth {}\n", runSeed, setup.depthA, setup.depthB);
        arena::MatchPrinter printer(std::cout);
        // The run seed is passed on unmixed, whereas the series mixes it with the match index.
        arena::PlayMatch(arena::MatchSetup{setup.depthA, setup.depthB, runSeed, setup.maxTurns}, printer);
        return 0;
    }
    if (replay->parsed()) {
        std::ifstream file(replayPath);
        if (!file) {
            fmt::print(stderr, "cannot open {}\n", replayPath);
            return 2;
        }
        return arena::Replay(file, std::cout, std::cerr) ? 0 : 1;
    }

    std::ofstream record;
    // The file is opened before the first match, so a bad path fails at once and not after a long
    // series. An existing file is emptied.
    if (!recordPath.empty()) {
        record.open(recordPath);
        if (!record) {
            fmt::print(stderr, "cannot write {}\n", recordPath);
            return 2;
        }
    }
    setup.seed = runSeed;
    fmt::print("seed {}\n", runSeed);
    // The bar is drawn only when stderr is a terminal, so redirected logs do not fill with redrawn
    // lines, and stdout holds just the seed and the tally.
    const arena::TournamentTally tally = arena::RunTournament(setup, recordPath.empty() ? nullptr : &record,
                                                              isatty(fileno(stderr)) ? stderr : nullptr);
    fmt::print("{}", arena::TallyText(tally));
    // A failed write leaves its mark on the stream, so one check here covers the series. The tally
    // is printed first and is not lost when the recording fails.
    if (record.is_open() && !record.good()) {
        fmt::print(stderr, "writing {} failed\n", recordPath);
        return 2;
    }
    return 0;
}
