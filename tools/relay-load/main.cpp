// tictactics-relay-load: starts the relay server and a crowd of simulated players on 127.0.0.1, and
// measures matchmaking, delivery, throughput, round trips against a bare floor of each transport, and
// server memory.
#include <fmt/format.h>
#include <signal.h>
#include <spawn.h>
#include <spdlog/spdlog.h>
#include <sys/wait.h>
#include <CLI/CLI.hpp>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <thread>

#include <enet/enet.h>

#include "Scrape.h"

#include "Churn.h"
#include "ClusterRun.h"
#include "EchoBaseline.h"
#include "Processes.h"
#include "RelayLoad.h"
#include "ResumeRun.h"
#include "WsEchoBaseline.h"
#include "net/EnetLibrary.h"
#include "net/Protocol.h"

namespace {

using relayload::MemoryMb;
using relayload::WINDOW_RATE;

// Installed, the relay lies beside this tool; in the build tree it is where the build put it.
std::string DefaultRelayExecutable() {
    // Parses the options, starts the relay as a child process on free local ports, runs one mode
    // against it and prints the figures as key=value pairs. The plain run measures the relay,
    // stops it, then measures a bare forwarder for each transport in use. --churn uses the same
    // child, --resume starts one with limits of its own, and --cluster is handed to RunCluster
    // whole. In each path here the child's memory is read before SIGTERM, and waitpid follows it.
    // These paths return 0 for clean counts, 1 for others and 2 when a check or the start fails.
    std::error_code error;
    // The link names the running program itself, whatever the working directory or the way it was
    // called.
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    const std::filesystem::path beside = self.parent_path() / "tictactics-relay";
    // When the link could not be read, !error is false and exists is skipped, so the path set by
    // the build is used; the same path serves when no relay lies beside the tool.
    return !error && std::filesystem::exists(beside, error) ? beside.string() : TICTACTICS_RELAY_EXECUTABLE;
}

// Stops the relay itself before it returns, so the caller must not use the pid afterwards.
int RunChurn(pid_t relay, uint16_t port, uint64_t cycles, const relayload::PhaseSettings& settings) {
    // A first round brings the server to its working size; the figures are after it and after all.
    const int concurrency = std::min(settings.clients, 400);
    auto warm =
        relayload::RunChurn(port, static_cast<uint64_t>(concurrency), concurrency, settings.timeLimitSeconds);
    // The base line for rssEnd: memory that keeps growing over the cycles shows as the gap between
    // the two.
    const double rssWarm = MemoryMb(relay, "VmRSS:");
    auto result = relayload::RunChurn(port, cycles, concurrency, settings.timeLimitSeconds);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));  // the last departures reach the server
    const double rssEnd = MemoryMb(relay, "VmRSS:");
    const double rssPeak = MemoryMb(relay);
    kill(relay, SIGTERM);
    // Waits until the relay has really exited and reaps it, so no zombie is left.
    waitpid(relay, nullptr, 0);
    fmt::print(
        "churn: cycles={} failed={} concurrency={} seconds={:.1f} cycles_per_s={:.0f} "
        "server_rss_mb_after_warmup={:.1f} "
        "server_rss_mb_end={:.1f} server_peak_rss_mb={:.1f}\n",
        result.cycles, result.failed + warm.failed, concurrency, result.seconds,
        result.cycles / result.seconds, rssWarm, rssEnd, rssPeak);
    // Failures of the first round count too, and a run that ended short of the cycles asked for is
    // a failure even if none of them failed.
    return result.failed + warm.failed == 0 && result.cycles == cycles ? 0 : 1;
}

// Starts a relay of its own, as its time-outs and limits differ from those of the plain run.
int RunResumeMode(const std::string& relayExecutable, int sessions,
                  const relayload::PhaseSettings& settings) {
    if (sessions % 2 != 0) {
        fmt::print(stderr, "--resume: an even number of players\n");
        return 2;
    }
    const uint16_t port = relayload::FreePort();
    const uint16_t metricsPort = relayload::FreeTcpPort();
    // A 1 s peer time-out, so the relay sees each cut and keeps the session (the grace is the default
    // 10 s); a rate limit lifted so that what a client sends again after its cut is not what is measured.
    std::vector<std::string> args{relayExecutable,
                                  "--port",
                                  std::to_string(port),
                                  "--log-level",
                                  "warn",
                                  "--max-clients",
                                  std::to_string(sessions + 10),
                                  "--max-rooms",
                                  std::to_string(sessions),
                                  "--peer-timeout-ms",
                                  "1000",
                                  "--rate-credits",
                                  "10000",
                                  "--rate-per-second",
                                  "1000",
                                  "--max-per-address",
                                  "4095",
                                  "--reserved-percent",
                                  "0",
                                  "--idle-timeout-ms",
                                  "3600000",
                                  "--handshake-timeout-ms",
                                  "10000",
                                  "--metrics-port",
                                  std::to_string(metricsPort)};
    // posix_spawn takes a null-ended array of char*. The pointers lead into the strings of args,
    // so args must stay unchanged until the spawn.
    std::vector<char*> argvRelay;
    for (auto& a : args) {
        argvRelay.push_back(a.data());
    }
    argvRelay.push_back(nullptr);
    pid_t relay = -1;
    // posix_spawn returns the error number itself, and takes argvRelay[0] as a path without
    // searching PATH.
    if (posix_spawn(&relay, argvRelay[0], nullptr, nullptr, argvRelay.data(), environ) != 0) {
        fmt::print(stderr, "cannot start {}\n", relayExecutable);
        return 2;
    }
    // Nothing here asks whether the relay is up, so this pause is its time to open its ports.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // The option counts events per pair and RunResume per player: 200 become 100 each. An odd
    // number was refused in main, so nothing is cut off.
    const int events = settings.eventsPerPair / 2;
    // The seed is fixed at 7, so two runs with the same options start from the same one.
    const auto r =
        relayload::RunResume(relay, port, metricsPort, sessions, events, settings.pingsPerSecond, 7);
    kill(relay, SIGTERM);
    waitpid(relay, nullptr, 0);
    // Growth per session kept: from 20 MB to 30 MB with 512 held is 10 * 1024 / 512 = 20 KB. With
    // none held the result is 0 and not a division by zero.
    const double perHeldKb = r.heldAtPeak > 0 ? (r.rssHeldMb - r.rssBeforeMb) * 1024.0 / r.heldAtPeak : 0.0;
    fmt::print(
        "resume: sessions={} events_each={} cut_ms=1000..8000 resumed={} clean={} lost={} duplicated={} "
        "reordered={} held_at_peak={} server_rss_mb_before={:.1f} server_rss_mb_held={:.1f} "
        "kb_per_held_session={:.1f}\n",
        r.sessions, events, r.resumed, r.clean, r.lost, r.duplicated, r.reordered, r.heldAtPeak,
        r.rssBeforeMb, r.rssHeldMb, perHeldKb);
    // Clean sessions are a subset of the resumed ones, so a single player that did not resume
    // fails the run even if no event was lost.
    return r.clean == r.sessions ? 0 : 1;
}

}  // namespace

// The order matters: options are checked before any process starts, --resume and --cluster leave
// before the relay of the plain run is spawned, and --churn leaves just after it.
int main(int argc, char** argv) {
    relayload::PhaseSettings settings;
    // Looked up before parsing, so that --help can show it as the default and --relay can replace
    // it.
    std::string relayExecutable = DefaultRelayExecutable();
    CLI::App app{
        "tictactics-relay-load: a bounded load test of the relay server on this machine.\n"
        "Starts tictactics-relay on a free 127.0.0.1 port, connects N simulated players, matchmakes them "
        "with\n"
        "ratings spread over 1000..2000 through the game's widening filters, lets every pair exchange "
        "events\n"
        "(pings answered by pongs), then repeats the exchange through a bare forwarder of each transport "
        "used\n"
        "(ENet, WebSocket) as its floor.\n"
        "Stops by itself; the last line sums the run up."};
    // The range reaches 32000 for 8 relays of 4000 players each; the limit for the number of
    // relays chosen is checked after parsing.
    app.add_option("--clients", settings.clients, "simulated players (even; at most 4000 per relay process)")
        ->capture_default_str()
        ->check(CLI::Range(2, 32000));
    app.add_option("--events", settings.eventsPerPair, "events per pair (pings plus pongs, even)")
        ->capture_default_str()
        ->check(CLI::Range(2, 100000));
    app.add_option("--rate", settings.pingsPerSecond, "pings per second per pair (each answered by a pong)")
        ->capture_default_str()
        ->check(CLI::Range(0.1, 1000.0));
    app.add_option("--threads", settings.threads, "client threads")
        ->capture_default_str()
        ->check(CLI::Range(1, 16));
    app.add_option("--time-limit", settings.timeLimitSeconds, "seconds each phase may take at most")
        ->capture_default_str()
        ->check(CLI::Range(5.0, 600.0));
    std::string transport = "enet";
    app.add_option(
           "--transport", transport,
           "how the players reach the relay: enet (UDP), ws (WebSocket, as the browser does) or mixed "
           "(every other player by WebSocket); --cluster and --churn are ENet only")
        ->capture_default_str()
        ->check(CLI::IsMember({"enet", "ws", "mixed"}));
    bool listenWeb = false;
    app.add_flag("--listen-web", listenWeb,
                 "give the relay a WebSocket port even when no player uses it: what serving both transports "
                 "costs ENet's players");
    app.add_option("--relay", relayExecutable, "the relay server program to start")->capture_default_str();
    // 0 stands for a mode not asked for, here and for resume and cluster. The ranges start above 0
    // and apply to values given, so the marker cannot be typed in.
    uint64_t churn = 0;
    app.add_option(
           "--churn", churn,
           "soak instead: N cycles of connect, Hello, a room of one's own and disconnect (--clients at "
           "a time), then the server's memory")
        ->check(CLI::Range(uint64_t{1}, uint64_t{100000000}));
    int resume = 0;
    app.add_option("--resume", resume,
                   "resume instead: N players in pairs exchange numbered events (--events each, --rate a "
                   "second) and each one's network goes away once for a random 1-8 s mid-exchange; what "
                   "resumed with nothing lost, duplicated or reordered, and the relay's memory per held "
                   "session")
        ->check(CLI::Range(2, 4000));
    int cluster = 0;
    app.add_option("--cluster", cluster,
                   "compare instead: one relay with --clients/N players, then a redis-server and N relays "
                   "sharing its lobby with all --clients (searches in one step, as the game's)")
        ->check(CLI::Range(1, 8));
    app.add_option(
           "--window", settings.window,
           "pings each pair keeps in flight, a new one per pong, instead of --rate: the relay's ceiling")
        ->check(CLI::Range(1, 64));
    std::string metricsOut;
    app.add_option(
        "--metrics-out", metricsOut,
        "give the relay a metrics port (printed at the start) and write its /metrics, read after the "
        "relay phase, to this file: what the relay counted beside the counts here");
    bool pin = false;
    app.add_flag(
        "--pin", pin,
        "with --cluster: each relay on a core of its own (0, 1, ...), Redis on the next, the players on "
        "the rest, in both phases");
    // This macro returns from main itself, after --help as well as after a wrong option.
    CLI11_PARSE(app, argc, argv);
    if (pin && cluster == 0) {
        fmt::print(stderr, "--pin goes with --cluster\n");
        return 2;
    }
    // Without --cluster the factor is 1, so the limit is 4000; --cluster 3 allows 12000.
    if (settings.clients > 4000 * std::max(cluster, 1)) {
        fmt::print(stderr, "--clients: at most 4000 per relay process\n");
        return 2;
    }
    // Players come in pairs, and each ping has its pong, so an odd number of either would leave
    // one over.
    if (settings.clients % 2 != 0 || settings.eventsPerPair % 2 != 0) {
        fmt::print(stderr, "--clients and --events must be even\n");
        return 2;
    }
    settings.transport = transport == "ws"      ? relayload::LoadTransport::Ws
                         : transport == "mixed" ? relayload::LoadTransport::Mixed
                                                : relayload::LoadTransport::Enet;
    // Both are true for mixed. They decide which floors are run and which figures are printed
    // further down.
    const bool enet = settings.transport != relayload::LoadTransport::Ws;
    const bool web = settings.transport != relayload::LoadTransport::Enet;
    // Returns first, so --resume wins when --churn or --cluster is given as well.
    if (resume > 0) {
        spdlog::set_level(spdlog::level::warn);
        return RunResumeMode(relayExecutable, resume, settings);
    }
    if (web && (cluster > 0 || churn > 0)) {
        fmt::print(stderr, "--cluster and --churn drive ENet players only: leave --transport out\n");
        return 2;
    }
    spdlog::set_level(spdlog::level::warn);
    // RunCluster gets the program's path and not a port, so this comes before any port is picked.
    if (cluster > 0) {
        return relayload::RunCluster(settings, cluster, relayExecutable, pin);
    }

    uint16_t port = relayload::FreePort();
    // 0 means no web port: the argument is then left out and RunRelayPhase is given 0.
    const uint16_t webPort = web || listenWeb ? relayload::FreeTcpPort() : 0;
    // In a window run each host sends as fast as its pongs come back: the relay's rate limit would be
    // the ceiling measured, so it is lifted for the run.
    const uint32_t ratePerSecond =
        settings.window > 0 ? WINDOW_RATE
                            : std::max<uint32_t>(net::RATE_CREDITS_PER_SECOND,
                                                 static_cast<uint32_t>(settings.pingsPerSecond * 2 + 10));
    if (settings.window > 0) {
        fmt::print("window run: the relay's rate limit is lifted for it (--rate-per-second {})\n",
                   WINDOW_RATE);
    }
    // Room to spare over what the run needs: 200 players get 210 places and 200 rooms for their
    // 100 pairs. The credits are at least one second's worth of the rate, so a burst of that size
    // passes.
    std::vector<std::string> args{relayExecutable, "--port", std::to_string(port), "--log-level", "warn",
                                  "--max-clients", std::to_string(settings.clients + 10), "--max-rooms",
                                  std::to_string(settings.clients), "--rate-per-second",
                                  std::to_string(ratePerSecond), "--rate-credits",
                                  std::to_string(std::max(ratePerSecond, net::RATE_CREDITS)),
                                  // The players wait in no room until all of them are welcomed.
                                  "--idle-timeout-ms", "3600000", "--reserved-percent", "0",
                                  // Every simulated player comes from 127.0.0.1, and thousands of connects
                                  // at once from one machine lose datagrams on loopback.
                                  "--max-per-address", "4095", "--handshake-timeout-ms", "10000"};
    if (webPort != 0) {
        args.insert(args.end(), {"--web-port", std::to_string(webPort)});
    }
    const uint16_t metricsPort = metricsOut.empty() ? 0 : relayload::FreeTcpPort();
    if (metricsPort != 0) {
        args.insert(args.end(), {"--metrics-port", std::to_string(metricsPort)});
    }
    // Built after the optional arguments are in, because inserting into args may move the strings
    // these pointers lead to.
    std::vector<char*> argvRelay;
    for (auto& a : args) {
        argvRelay.push_back(a.data());
    }
    argvRelay.push_back(nullptr);
    pid_t relay = -1;
    // The ports are tested first, so with a port missing nothing is spawned and this return leaves
    // no child behind.
    if (port == 0 || ((web || listenWeb) && webPort == 0) ||
        posix_spawn(&relay, argvRelay[0], nullptr, nullptr, argvRelay.data(), environ) != 0) {
        fmt::print(stderr, "cannot start {}\n", relayExecutable);
        return 2;
    }
    if (webPort != 0) {
        fmt::print("relay: {} on 127.0.0.1:{} and WebSocket port {} (pid {})\n", relayExecutable, port,
                   webPort, relay);
    } else {
        fmt::print("relay: {} on 127.0.0.1:{} (pid {})\n", relayExecutable, port, relay);
    }

    if (metricsPort != 0) {
        fmt::print("metrics: http://127.0.0.1:{}/metrics\n", metricsPort);
        // Output to a pipe or file is buffered; flushed here, the address can be read while the
        // run is still going.
        std::fflush(stdout);
    }
    if (churn > 0) {
        return RunChurn(relay, port, churn, settings);
    }
    // The level was warn for the modes above; the plain run shows its progress.
    spdlog::set_level(spdlog::level::info);
    // The port goes in as a list of one, since this run has a single relay.
    auto relayResult = relayload::RunRelayPhase({port}, webPort, settings);
    if (metricsPort != 0) {
        const auto metrics = relayload::ScrapeMetrics(metricsPort);
        // The file is written even without an answer, and is then empty, so figures of an earlier
        // run do not stay in it.
        std::ofstream(metricsOut) << metrics.value_or("");
        if (!metrics) {
            fmt::print(stderr, "the relay's metrics did not answer\n");
        }
    }
    // Read while the relay still runs, right after its phase and before SIGTERM.
    double rssMb = MemoryMb(relay);
    kill(relay, SIGTERM);
    // The relay is gone before the floors are measured, so it takes no processor time from them.
    waitpid(relay, nullptr, 0);
    // A floor whose transport is not in use stays as constructed; the code below reads each one
    // under the same flag that ran it.
    relayload::PhaseResult enetFloor, webFloor;
    if (enet) {
        enetFloor = relayload::RunEchoPhase(settings);
    }
    if (web) {
        webFloor = relayload::RunWsEchoPhase(settings);
    }

    fmt::print("relay phase searched again after crossed searches: {}\n", relayResult.retries);
    // The labels are padded to five characters so that the lines stand under each other.
    relayload::PrintPhase("relay", relayResult);
    if (enet) {
        relayload::PrintPhase("enet ", enetFloor);
    }
    if (web) {
        relayload::PrintPhase("ws   ", webFloor);
    }
    // Each transport's round trips through the relay beside its own floor.
    using relayload::PhaseResult;
    // Each piece ends in a space, as the last line puts this text directly before server_rss_mb.
    std::string byTransport;
    // Split just for a mixed run; with one transport relay_p50_us and relay_p99_us already say the
    // same.
    if (enet && web) {
        byTransport +=
            fmt::format("relay_enet_p50_us={} relay_enet_p99_us={} relay_ws_p50_us={} relay_ws_p99_us={} ",
                        PhaseResult::Quantile(relayResult.enetRoundTripsUs, 0.5),
                        PhaseResult::Quantile(relayResult.enetRoundTripsUs, 0.99),
                        PhaseResult::Quantile(relayResult.webRoundTripsUs, 0.5),
                        PhaseResult::Quantile(relayResult.webRoundTripsUs, 0.99));
    }
    if (enet) {
        byTransport += fmt::format("enet_p50_us={} enet_p99_us={} ", enetFloor.RoundTripQuantile(0.5),
                                   enetFloor.RoundTripQuantile(0.99));
        // 90000 events per second through the relay against 120000 bare gives 0.75. If either
        // phase was not clean, or the floor carried nothing, the ratio would mislead or divide by
        // zero, so "none" is printed.
        if (settings.window > 0) {
            // Both ceilings of this run side by side: what the relay carries of what bare ENet carries.
            byTransport += fmt::format(
                "enet_events_per_s={} relay_of_enet_ceiling={} ", enetFloor.RateText(),
                relayResult.Clean() && enetFloor.Clean() && enetFloor.EventsPerSecond() > 0
                    ? fmt::format("{:.2f}", relayResult.EventsPerSecond() / enetFloor.EventsPerSecond())
                    : "none");
        }
    }
    if (web) {
        byTransport += fmt::format("ws_p50_us={} ws_p99_us={} ", webFloor.RoundTripQuantile(0.5),
                                   webFloor.RoundTripQuantile(0.99));
    }
    // The enet line keeps its old form, so that scripts reading it still do.
    fmt::print(
        "{}clients={} rooms={} unmatched={} lost={} duplicated={} reordered={} events_per_s={} "
        "relay_p50_us={} relay_p99_us={} {}server_rss_mb={:.1f}\n",
        enet && !web ? "" : fmt::format("transport={} ", transport), relayResult.clients, relayResult.pairs,
        relayResult.unmatched, relayResult.lost, relayResult.duplicated, relayResult.reordered,
        relayResult.RateText(), relayResult.RoundTripQuantile(0.5), relayResult.RoundTripQuantile(0.99),
        byTransport, rssMb);
    // Just the relay's counts decide the exit code; losses in a floor show in its own line but do
    // not fail the run.
    bool clean = relayResult.unmatched == 0 && relayResult.lost == 0 && relayResult.duplicated == 0 &&
                 relayResult.reordered == 0;
    return clean ? 0 : 1;
}
