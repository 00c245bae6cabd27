// Two phases on the same machine one after the other: the single process's figures (its share of the
// players: settings.clients / N) and the cluster's (all of them over N processes sharing a Redis).
#include "ClusterRun.h"

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include <sched.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "Processes.h"
#include "RelayLoad.h"

namespace relayload {
namespace {

std::vector<std::string> RelayArgs(const std::string& executable, uint16_t port, int clients,
                                   const PhaseSettings& settings) {
    // In a window run each host sends as fast as its pongs come back: no rate limit should bite.
    const auto rate = settings.window > 0
                          ? WINDOW_RATE
                          : std::max<uint32_t>(50, static_cast<uint32_t>(settings.pingsPerSecond * 2 + 10));
    return {executable, "--port", std::to_string(port), "--log-level", "warn", "--max-clients",
            std::to_string(std::min(clients + 10, 4079)), "--max-rooms",
            std::to_string(std::min(clients, 4079)), "--rate-per-second", std::to_string(rate),
            "--rate-credits", std::to_string(std::max(rate, 100u)),
            // Every player comes from 127.0.0.1, and thousands connect at once.
            "--max-per-address", "4095", "--handshake-timeout-ms", "10000",
            // The players wait in no room until all of them are welcomed.
            "--idle-timeout-ms", "3600000", "--reserved-percent", "0"};
}

// Runs argv on one core when `core` is not negative (through taskset, so the program's own pid is kept).
std::vector<std::string> OnCore(std::vector<std::string> argv, int core) {
    if (core >= 0) {
        argv.insert(argv.begin(), {"taskset", "-c", std::to_string(core)});
    }
    return argv;
}

// This process and the threads it starts from now on: on cores `first` to the last.
bool PinSelf(int first) {
    cpu_set_t cores;
    CPU_ZERO(&cores);
    const int count = static_cast<int>(std::thread::hardware_concurrency());
    for (int c = first; c < count; ++c) {
        CPU_SET(c, &cores);
    }
    return first < count && sched_setaffinity(0, sizeof cores, &cores) == 0;
}

}  // namespace

int RunCluster(const PhaseSettings& settings, int processes, const std::string& relayExecutable, bool pin) {
    spdlog::set_level(spdlog::level::info);  // the phases' progress
    if (pin) {
        const int cores = static_cast<int>(std::thread::hardware_concurrency());
        if (cores < processes + 2 || !PinSelf(processes + 1)) {
            fmt::print(stderr, "--pin: {} relays, Redis and the players need more than {} cores\n", processes,
                       cores);
            return 2;
        }
        fmt::print("pinned: relays on cores 0-{}, Redis on {}, the players on {}-{}\n", processes - 1,
                   processes, processes + 1, cores - 1);
    }
    if (settings.window > 0) {
        fmt::print("window run: the relays' rate limit is lifted for it (--rate-per-second {})\n",
                   WINDOW_RATE);
    }
    PhaseSettings all = settings;
    all.oneStep = true;  // the game's atomic search, the one a cluster makes atomic across processes
    PhaseSettings share = all;
    share.clients = std::max(2, settings.clients / processes / 2 * 2);

    const uint16_t singlePort = FreePort();
    pid_t single = Spawn(OnCore(RelayArgs(relayExecutable, singlePort, share.clients, share), pin ? 0 : -1));
    if (singlePort == 0 || single < 0) {
        fmt::print(stderr, "cannot start {}\n", relayExecutable);
        return 2;
    }
    fmt::print("single: one relay (pid {}) with {} players\n", single, share.clients);
    auto alone = RunRelayPhase({singlePort}, 0, share);
    const double aloneRss = MemoryMb(single);
    const double aloneCpu = CpuSeconds(single);
    Stop(single);

    const uint16_t redisPort = FreeTcpPort();
    pid_t redis =
        Spawn(OnCore({"redis-server", "--port", std::to_string(redisPort), "--bind", "127.0.0.1", "--save",
                      "", "--appendonly", "no", "--daemonize", "no", "--loglevel", "warning"},
                     pin ? processes : -1),
              true);
    if (redis < 0 || !WaitForTcp(redisPort, 10)) {
        fmt::print(stderr, "cannot start redis-server\n");
        Stop(redis);
        return 2;
    }
    std::vector<uint16_t> ports;
    std::vector<pid_t> relays;
    const int perProcess = (settings.clients + processes - 1) / processes;
    for (int i = 0; i < processes; ++i) {
        ports.push_back(FreePort());
        auto args = RelayArgs(relayExecutable, ports.back(), 2 * perProcess, all);
        args.insert(args.end(), {"--redis", fmt::format("127.0.0.1:{}", redisPort)});
        relays.push_back(Spawn(OnCore(args, pin ? i : -1)));
    }
    fmt::print("cluster: redis-server on 127.0.0.1:{}, {} relays with {} players\n", redisPort, processes,
               settings.clients);
    auto cluster = RunRelayPhase(ports, 0, all);
    double clusterRss = 0;
    double clusterCpu = 0;
    for (pid_t relay : relays) {
        clusterRss = std::max(clusterRss, MemoryMb(relay));
        clusterCpu += CpuSeconds(relay);
        Stop(relay);
    }
    Stop(redis);

    PrintPhase("single ", alone);
    PrintPhase("cluster", cluster);
    const double ceiling = alone.EventsPerSecond();
    // A ratio only of two clean phases: a rate of what got through says nothing of a ceiling.
    const bool rated = alone.Clean() && cluster.Clean() && ceiling > 0;
    const double scaling = rated ? cluster.EventsPerSecond() / ceiling : 0;
    fmt::print(
        "processes={} clients={} rooms={} unmatched={} lost={} duplicated={} reordered={} "
        "events_per_s={} "
        "single_events_per_s={} scaling={} per_process={} match_p50_ms={:.1f} "
        "match_p99_ms={:.1f} "
        "relay_p50_us={} relay_p99_us={} server_rss_mb={:.1f} single_rss_mb={:.1f} relays_cpu_s={:.1f} "
        "single_cpu_s={:.1f}\n",
        processes, cluster.clients, cluster.pairs, cluster.unmatched, cluster.lost, cluster.duplicated,
        cluster.reordered, cluster.RateText(), alone.RateText(),
        rated ? fmt::format("{:.2f}", scaling) : "none",
        rated ? fmt::format("{:.2f}", scaling / processes) : "none", cluster.MatchQuantile(0.5) / 1000.0,
        cluster.MatchQuantile(0.99) / 1000.0, cluster.RoundTripQuantile(0.5), cluster.RoundTripQuantile(0.99),
        clusterRss, aloneRss, clusterCpu, aloneCpu);
    const bool clean = cluster.unmatched == 0 && cluster.lost == 0 && cluster.duplicated == 0 &&
                       cluster.reordered == 0 && alone.unmatched == 0 && alone.lost == 0;
    return clean ? 0 : 1;
}

}  // namespace relayload
