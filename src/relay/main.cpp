// tictactics-relay: the relay server program. Options, logging and signals; the work is RelayServer's.
#include <fmt/core.h>
#include <spdlog/spdlog.h>
#include <CLI/CLI.hpp>

#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "relay/JsonLogFormatter.h"
#include "relay/RelayServer.h"

namespace {

// Turns the command line into a set of server options, then runs the server from one loop on the
// main thread until a signal asks it to stop. The signal handlers only set these two flags; the
// loop looks at them between polls, so reloading and shutting down run as ordinary code and never
// inside a handler. The order is parse, check options against each other, set up logging, install
// signals, start, poll, shut down. The exit code is 2 for options that do not fit together, 1 when
// the server cannot start and 0 after a requested stop.
volatile std::sig_atomic_t stopSignal = 0;
// Set by the handler and cleared by the loop. It holds no count, so several SIGHUPs between two
// passes of the loop cause one reload.
volatile std::sig_atomic_t reloadSignal = 0;

// Keeps the signal's number, which is never 0, so the loop's test against 0 is enough to see it.
// Storing to a volatile sig_atomic_t is one of the few things a handler may do; logging or calling
// the server here could deadlock or corrupt state.
void OnStopSignal(int signal) {
    stopSignal = signal;
}

void OnReloadSignal(int) {
    reloadSignal = 1;
}

}  // namespace

int main(int argc, char** argv) {
    // The values these start with are the defaults: capture_default_str copies the current value
    // into the help text as each option is added, so a default changed after that would show
    // wrongly. The parser keeps references to these variables and writes them during the parse.
    relay::ServerOptions options;
    std::string logLevel = "info";
    std::string logFormat = "text";
    CLI::App app{
        "tictactics-relay: the relay server for tictactics online play.\n"
        "Players connect to it (the game's relay address setting, default 127.0.0.1:5055), meet in rooms\n"
        "of a lobby and exchange their moves through it. Stop it with Ctrl-C (SIGINT) or SIGTERM: connected\n"
        "players are told the server is shutting down. SIGHUP reads the TLS certificate and key again."};
    app.add_option("--bind", options.bind, "IPv4 address to listen on; 0.0.0.0 for every interface")
        ->capture_default_str();
    app.add_option("--port", options.port, "UDP port to listen on; 0 picks a free one")
        ->capture_default_str();
    app.add_option("--web-port", options.webPort,
                   "TCP port of WebSocket for the browser (ws://HOST:PORT/relay); none: ENet only")
        ->check(CLI::Range(0, 65535));
    auto* certificate =
        app.add_option("--tls-cert", options.tlsCertificate,
                       "PEM certificate chain (full chain): --web-port speaks HTTPS and wss:// "
                       "instead of HTTP and ws://; read again on SIGHUP")
            ->check(CLI::ExistingFile);
    auto* key = app.add_option("--tls-key", options.tlsKey,
                               "PEM private key of --tls-cert; refused unless only its owner may read it")
                    ->check(CLI::ExistingFile);
    // Each option needs the other, so giving one alone fails the parse. Code after the parse can
    // therefore test the certificate and take the key as given.
    certificate->needs(key);
    key->needs(certificate);
    app.add_option("--metrics-port", options.metricsPort,
                   "TCP port of GET /metrics (Prometheus text format) and GET /healthz; none: not served")
        ->check(CLI::Range(0, 65535));
    app.add_option("--metrics-bind", options.metricsBind,
                   "IPv4 address the metrics port listens on; keep it off the internet")
        ->capture_default_str()
        ->check(CLI::ValidIPV4);
    app.add_option("--web", options.webDirectory,
                   "serve this directory's files (the web build, make web's build/web) on --web-port")
        ->check(CLI::ExistingDirectory);
    // Both ends of a range are accepted: 4079 passes and 4080 ends the parse with an error.
    app.add_option("--max-clients", options.maxClients, "most players connected at once (at most 4079)")
        ->capture_default_str()
        ->check(CLI::Range(1u, 4079u));
    app.add_option("--max-rooms", options.maxRooms, "most rooms at once")
        ->capture_default_str()
        ->check(CLI::PositiveNumber);
    app.add_option("--peer-timeout-ms", options.peerTimeoutMs,
                   "a player silent this long is dropped and the room told (default gives under 10 s)")
        ->capture_default_str()
        ->check(CLI::Range(200u, 60000u));
    // PositiveNumber refuses 0, so 0 cannot be used to switch this limit off.
    app.add_option("--rate-credits", options.rateCredits, "burst of messages a player may send at once")
        ->capture_default_str()
        ->check(CLI::PositiveNumber);
    app.add_option("--rate-per-second", options.rateCreditsPerSecond, "steady messages per second per player")
        ->capture_default_str()
        ->check(CLI::PositiveNumber);
    app.add_option("--max-strikes", options.maxStrikes, "malformed messages before a player is disconnected")
        ->capture_default_str()
        ->check(CLI::PositiveNumber);
    app.add_option(
           "--flood-kick-after", options.floodKickAfter,
           "messages refused for lack of credit within --flood-window-ms before a player is disconnected")
        ->capture_default_str()
        ->check(CLI::PositiveNumber);
    app.add_option("--flood-window-ms", options.floodWindowMs, "the window --flood-kick-after counts in")
        ->capture_default_str()
        ->check(CLI::Range(100u, 60000u));
    app.add_option(
           "--max-per-address", options.maxPerAddress,
           "most connections one IPv4 address may hold, finished or not (players behind one NAT count "
           "together)")
        ->capture_default_str()
        ->check(CLI::Range(1u, 4095u));
    app.add_option("--handshake-timeout-ms", options.handshakeTimeoutMs,
                   "a connection that has not completed its handshake within this is dropped")
        ->capture_default_str()
        ->check(CLI::Range(200u, 30000u));
    app.add_option("--hello-timeout-ms", options.helloTimeoutMs,
                   "a connection that has not said Hello within this is dropped")
        ->capture_default_str()
        ->check(CLI::Range(200u, 60000u));
    app.add_option("--idle-timeout-ms", options.idleTimeoutMs,
                   "a player welcomed and then in no room this long is disconnected (the game connects to "
                   "search or play)")
        ->capture_default_str()
        ->check(CLI::Range(1000u, 3600000u));
    app.add_option("--resume-grace-ms", options.resumeGraceMs,
                   "a player in a room whose connection broke keeps its seat this long to come back "
                   "before the room hears it left (0: at once)")
        ->capture_default_str()
        ->check(CLI::Range(0u, 120000u));
    // The upper bound is one day: 24 * 60 * 60 * 1000 = 86400000 ms.
    app.add_option("--code-ttl-ms", options.codeTtlMs,
                   "a private room's code that nobody used within this is freed and its creator told")
        ->capture_default_str()
        ->check(CLI::Range(1000u, 86400000u));
    app.add_option("--code-tries", options.codeTriesPerMinute,
                   "joins by code one player may try per minute (each wrong code is also a strike)")
        ->capture_default_str()
        ->check(CLI::Range(1u, 600u));
    app.add_option("--code-tries-per-address", options.codeTriesPerAddressPerMinute,
                   "joins by code one IPv4 address may try per minute, over all its players")
        ->capture_default_str()
        ->check(CLI::Range(1u, 6000u));
    app.add_option("--reserved-percent", options.reservedPercent,
                   "the last of --max-clients, in percent, kept for addresses holding fewer than "
                   "--few-per-address players")
        ->capture_default_str()
        ->check(CLI::Range(0u, 90u));
    app.add_option("--few-per-address", options.fewPerAddress,
                   "players an address may hold and still take a reserved slot (a household behind one NAT)")
        ->capture_default_str()
        ->check(CLI::Range(1u, 4095u));
    app.add_option("--summary-interval-ms", options.summaryIntervalMs,
                   "how often the info log sums up what happened (per-connection lines are at debug)")
        ->capture_default_str()
        ->check(CLI::Range(1000u, 3600000u));
    app.add_option("--stats-interval-ms", options.statsIntervalMs,
                   "how often players get the counts of players online and in rooms")
        ->capture_default_str()
        ->check(CLI::Range(50u, 60000u));
    // A check returns an empty string to accept the text and an error message to refuse it. The
    // parsed address is used only for this test; the option keeps the text as typed.
    app.add_option(
           "--redis", options.cluster.redis,
           "HOST:PORT of the Redis whose lobby this process shares with the other relays of a cluster; "
           "without it the lobby is this process's own")
        ->check([](const std::string& text) {
            return net::ParseServerAddress(text) ? std::string() : "expected a numeric IPv4 address:port";
        });
    app.add_option("--advertise", options.cluster.advertise,
                   "in a cluster, the IPv4 address other relays send this one's players to (default: --bind)")
        ->check(CLI::ValidIPV4);
    app.add_option("--heartbeat-ttl-ms", options.cluster.heartbeatTtlMs,
                   "in a cluster, how long after its last heartbeat a silent process leaves the lobby")
        ->capture_default_str()
        ->check(CLI::Range(300u, 60000u));
    app.add_option("--seat-ttl-ms", options.cluster.seatTtlMs,
                   "in a cluster, how long a seat is kept for a player sent here by another relay")
        ->capture_default_str()
        ->check(CLI::Range(300u, 60000u));
    // The check matters because spdlog turns a level name it does not know into "off", so a
    // misspelt level would silence the log without a word. The match is case-sensitive: "INFO" is
    // refused.
    app.add_option("--log-level", logLevel, "trace, debug, info, warn, error or off")
        ->capture_default_str()
        ->check(CLI::IsMember({"trace", "debug", "info", "warn", "error", "off"}));
    app.add_option("--log-format", logFormat, "text, or json: one JSON object per line for log collectors")
        ->capture_default_str()
        ->check(CLI::IsMember({"text", "json"}));
    // Options are filled and checked here. On a bad option, and also on --help, the macro prints
    // the text and returns from main, so nothing below runs.
    CLI11_PARSE(app, argc, argv);
    // A secret stays out of the command line, which every user of the machine can read.
    if (const char* password = std::getenv("TICTACTICS_REDIS_PASSWORD")) {
        // Only an unset variable skips this; one that is set but empty still assigns an empty
        // password.
        options.cluster.redisPassword = password;
    }
    // Checked after the parse, when both values are known. The message goes straight to stderr
    // because logging is not set up yet.
    if (!options.webDirectory.empty() && !options.webPort) {
        fmt::print(stderr, "--web needs --web-port: the files are served on that port\n");
        return 2;
    }
    if (!options.tlsCertificate.empty() && !options.webPort) {
        fmt::print(stderr, "--tls-cert needs --web-port: TLS is spoken on that port\n");
        return 2;
    }

    // Done before the server exists, so its first log line already has the chosen format. With
    // "text", spdlog's own format stays.
    if (logFormat == "json") {
        spdlog::set_formatter(std::make_unique<relay::JsonLogFormatter>());
    }
    spdlog::set_level(spdlog::level::from_str(logLevel));
    // Installed before the server starts: a stop that arrives during Start only sets the flag, the
    // loop then makes no pass and Shutdown still runs.
    std::signal(SIGINT, OnStopSignal);
    std::signal(SIGTERM, OnStopSignal);
    // Needed without TLS too, since SIGHUP ends a process that does not handle it.
    std::signal(SIGHUP, OnReloadSignal);
    // Writing to a socket whose peer has gone raises SIGPIPE, which by default would end the whole
    // relay. Ignored, the write fails with an error for that connection alone.
    std::signal(SIGPIPE, SIG_IGN);

    relay::RelayServer server(options);
    if (!server.Start()) {
        return 1;
    }
    while (stopSignal == 0) {
        if (reloadSignal != 0) {
            // Cleared before the reload, not after: a SIGHUP that comes while the files are being
            // read sets it again and gets its own reload on the next pass. Clearing afterwards
            // would lose it.
            reloadSignal = 0;
            server.ReloadTls();
        }
        // Flags are looked at only between these calls, so a larger wait would delay the answer to
        // a signal.
        server.Poll(10);
    }
    // A further SIGINT or SIGTERM during this call only overwrites the flag and does not cut the
    // shutdown short.
    server.Shutdown();
    return 0;
}
