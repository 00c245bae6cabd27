// Two phases on the same machine one after the other: the single process's figures (its share of the
// players: settings.clients / N) and the cluster's (all of them over N processes sharing a Redis).
#include "ClusterRun.h"

#include <fmt/format.h>
#include <spdlog/spdlog.h>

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
                          ? 1000000u
                          : std::max<uint32_t>(50, static_cast<uint32_t>(settings.pingsPerSecond * 2 + 10));
    return {executable, "--port", std::to_string(port), "--log-level", "warn", "--max-clients",
            std::to_string(std::min(clients + 10, 4079)), "--max-rooms",
            std::to_string(std::min(clients, 4079)), "--rate-per-second", std::to_string(rate),
            "--rate-credits", std::to_string(std::max(rate, 100u)),
            // Every player comes from 127.0.0.1, and thousands connect at once.
            "--max-per-address", "4095", "--handshake-timeout-ms", "10000"};
}

}  // namespace

int RunCluster(const PhaseSettings& settings, int processes, const std::string& relayExecutable) {
    spdlog::set_level(spdlog::level::info);  // the phases' progress
    PhaseSettings all = settings;
    all.oneStep = true;  // the game's atomic search, the one a cluster makes atomic across processes
    PhaseSettings share = all;
    share.clients = std::max(2, settings.clients / processes / 2 * 2);

    const uint16_t singlePort = FreePort();
    pid_t single = Spawn(RelayArgs(relayExecutable, singlePort, share.clients, share));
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
    pid_t redis = Spawn({"redis-server", "--port", std::to_string(redisPort), "--bind", "127.0.0.1", "--save",
                         "", "--appendonly", "no", "--daemonize", "no", "--loglevel", "warning"},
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
        relays.push_back(Spawn(args));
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
    const double scaling = ceiling > 0 ? cluster.EventsPerSecond() / ceiling : 0;
    fmt::print(
        "processes={} clients={} rooms={} unmatched={} lost={} duplicated={} reordered={} "
        "events_per_s={:.0f} "
        "single_events_per_s={:.0f} scaling={:.2f} per_process={:.2f} match_p50_ms={:.1f} "
        "match_p99_ms={:.1f} "
        "relay_p50_us={} relay_p99_us={} server_rss_mb={:.1f} single_rss_mb={:.1f} relays_cpu_s={:.1f} "
        "single_cpu_s={:.1f}\n",
        processes, cluster.clients, cluster.pairs, cluster.unmatched, cluster.lost, cluster.duplicated,
        cluster.reordered, cluster.EventsPerSecond(), ceiling, scaling, scaling / processes,
        cluster.MatchQuantile(0.5) / 1000.0, cluster.MatchQuantile(0.99) / 1000.0,
        cluster.RoundTripQuantile(0.5), cluster.RoundTripQuantile(0.99), clusterRss, aloneRss, clusterCpu,
        aloneCpu);
    const bool clean = cluster.unmatched == 0 && cluster.lost == 0 && cluster.duplicated == 0 &&
                       cluster.reordered == 0 && alone.unmatched == 0 && alone.lost == 0;
    return clean ? 0 : 1;
}

}  // namespace relayload
