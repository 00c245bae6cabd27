// The game program: options, then the game in a window.
#include <fmt/core.h>
#include <CLI/CLI.hpp>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "GameProgram.h"
#include "Version.h"
#include "game/ConnectionCutter.h"
#include "net/RelaySettings.h"

// Fills one `GameOptions` from the environment and the command line, checks what the option parser
// cannot, and hands it to `app::RunGame`, whose result becomes the exit status. Options write
// straight into the struct, so a field whose option is not given keeps the value it had before
// parsing. The checks after parsing cover formats and options that depend on each other; each
// prints its reason to stderr and exits with 2 before a window is opened.
int main(int argc, char** argv) {
    CLI::App app{"tictactics: a turn-based tactics board game on a 3 by 3 grid"};
    app.set_version_flag("--version", TICTACTICS_VERSION);
    app::GameOptions game;
    // Stored before the command line is parsed, so --relay overrides it. An empty variable counts
    // as unset and leaves the built-in address in place.
    if (const char* relay = std::getenv("TICTACTICS_RELAY"); relay != nullptr && *relay != '\0') {
        game.relay = relay;
    }
    // Held as text because it fills two fields after parsing, and because its presence alone
    // decides `fitDisplay`.
    std::optional<std::string> windowed;
    app.add_option("--seed", game.seed, "Seed of the set-ups and the computer's shuffles (default: random)");
    app.add_option("--data-dir", game.dataDir,
                   "Folder of the saved settings (default: the user's data folder)");
    app.add_option("--lang", game.lang, "Language to start in: en or ja (default: the system's)")
        ->check(CLI::IsMember({"en", "ja"}));
    app.add_option("--windowed", windowed,
                   "Window size WxH (default: 540x960, smaller in its shape on a smaller screen)");
    app.add_option("--autoplay", game.autoplayLevel,
                   "Let the computer play the person's side at LEVEL (0-3, 3 is Master)")
        ->check(CLI::Range(0, 3));
    app.add_option("--matches", game.matches, "With --autoplay: matches to play before exiting (default: 1)")
        ->check(CLI::PositiveNumber);
    app.add_option("--capture", game.capture, "With --autoplay: write the last frame as PNG");
    app.add_flag("--online", game.online, "With --autoplay: play online matches through the relay");
    app.add_option(
        "--join", game.joinCode,
        "With --autoplay --online: join the friend's room of this code, as if typed under Play a friend");
    app.add_option("--match-log", game.matchLog,
                   "Append a JSON line for every online match's start and end, with the saved record");
    app.add_option("--cut-connection", game.cutConnection,
                   "Fault tests: in an online match, the network goes away once for MS ms in the phase "
                   "named, own:MS (own turn), other:MS (the opponent's) or attack:MS (an attack shown)");
    app.add_option("--relay", game.relay,
                   "Relay server of online play, HOST:PORT with a numeric IPv4 host or localhost "
                   "(default: $TICTACTICS_RELAY, else 127.0.0.1:5055)");
    // The leading "!" makes this a negative flag: giving --no-vsync stores false in `vsync`, and
    // leaving it out keeps the default true.
    app.add_flag("!--no-vsync", game.vsync, "Draw without waiting for vertical sync (paced to 60 fps)");
    app.add_flag("--draw-every-frame", game.drawEveryFrame,
                 "Draw every frame, also those that change nothing on screen (left out by default)");
    app.add_option("--msaa", game.msaa,
                   "Multisampling samples, 0 for none, kept for the next starts; auto: the game's choice "
                   "(none on a software renderer, 4 otherwise)")
        ->check(CLI::IsMember({"auto"}) | CLI::Range(0, 16));
    app.add_option("--review", game.review,
                   "Open the review of a shared match: its code, as the game's Copy button gives it");
    // Returns from `main` on a parse error and also for --help and --version, so the lines below
    // see only options that passed their own checks.
    CLI11_PARSE(app, argc, argv);
    // Runs whether the address came from the option, the environment or the default.
    if (!net::ParseServerAddress(game.relay)) {
        fmt::print(stderr, "--relay: expected HOST:PORT with a numeric IPv4 host or localhost, not '{}'\n",
                   game.relay);
        return 2;
    }
    // Asks only for --online, since the check further down makes --online require --autoplay in
    // turn.
    if (game.joinCode && !game.online) {
        fmt::print(stderr, "--join: give --autoplay LEVEL --online too\n");
        return 2;
    }
    if (game.cutConnection && !game::ConnectionCutter::Parse(*game.cutConnection)) {
        fmt::print(stderr, "--cut-connection: expected own:MS, other:MS or attack:MS, not '{}'\n",
                   *game.cutConnection);
        return 2;
    }
    if (game.online && !game.autoplayLevel) {
        fmt::print(stderr, "--online: give --autoplay LEVEL too\n");
        return 2;
    }
    // The scan must fill both numbers: "800x600" gives 800 and 600, "800" fills only one and is
    // refused, and "0x600" fills two but fails the test for positive sizes.
    if (windowed && (std::sscanf(windowed->c_str(), "%dx%d", &game.width, &game.height) != 2 ||
                     game.width <= 0 || game.height <= 0)) {
        fmt::print(stderr, "--windowed: expected WxH, for example 540x960\n");
        return 2;
    }
    // A size asked for is kept as given; only the default size may shrink to the display.
    game.fitDisplay = !windowed;
    return app::RunGame(game);
}
