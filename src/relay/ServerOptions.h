// The relay server's settings: where it listens and the limits it enforces.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "net/Protocol.h"
#include "net/RelaySettings.h"
#include "relay/ClusterOptions.h"

namespace relay {

struct ServerOptions {
    std::string bind = "127.0.0.1";   // numeric IPv4 address
    uint16_t port = 5055;             // 0 picks a free port (see RelayServer::Port)
    std::optional<uint16_t> webPort;  // TCP port of WebSocket (and the web files); none: ENet only
    std::string webDirectory;         // files served over HTTP on the web port; empty: none
    uint32_t maxClients = 4000;       // ENet allows at most 4095 peers per host
    uint32_t maxRooms = 4000;
    uint32_t peerTimeoutMs = net::DEFAULT_PEER_TIMEOUT_MS;
    uint32_t rateCredits = net::RATE_CREDITS;
    uint32_t rateCreditsPerSecond = net::RATE_CREDITS_PER_SECOND;
    uint32_t maxStrikes = 5;        // malformed messages before the sender is disconnected
    uint32_t floodKickAfter = 200;  // messages refused for lack of credit within the window: a disconnect
    uint32_t floodWindowMs = 2000;  // the window floodKickAfter counts in
    uint32_t maxPerAddress = 128;   // connections (finished or not) one IPv4 address may hold
    uint32_t handshakeTimeoutMs = 3000;  // a connection not completed within this is dropped
    uint32_t helloTimeoutMs = 3000;      // a connection that has not said Hello within this is dropped
    uint32_t idleTimeoutMs = 30000;      // a welcomed client in no room this long is disconnected (Idle)
    // How long a player in a room whose connection broke keeps its session (seat, actor, events) for a
    // Resume before the room hears it left; 0: no session is kept. Half a turn's time.
    uint32_t resumeGraceMs = 10000;
    // Numbered messages a session holds for its Resume; one whose player is away and would hold more
    // ends as a departure.
    uint32_t maxHeldMessages = 256;
    // Private rooms: a code nobody used in this time is freed, its creator taken out of the room; joins
    // by code one client, and one IPv4 address, may try per minute (a wrong code is also a strike).
    uint32_t codeTtlMs = 600000;
    uint32_t codeTriesPerMinute = 5;
    uint32_t codeTriesPerAddressPerMinute = 20;
    // The last of the client slots, in percent, go only to addresses holding fewer than fewPerAddress
    // clients: a crowd of idle players from many addresses cannot fill them.
    uint32_t reservedPercent = 25;
    uint32_t fewPerAddress = 4;
    uint32_t summaryIntervalMs = 10000;  // how often the info log sums up connections, rooms and refusals
    uint32_t statsIntervalMs = 1000;
    uint32_t shutdownGraceMs = 1000;  // how long shutdown waits for clients to acknowledge
    uint64_t seed = 0;                // random room choice; 0 seeds from the clock
    ClusterOptions cluster;           // with a Redis address: one process of a cluster

    // For operators: TLS on the web port, and the port of the metrics and health.
    std::string tlsCertificate;             // PEM certificate chain: the web port speaks TLS; empty: plain
    std::string tlsKey;                     // PEM private key of tlsCertificate, its owner's only
    std::optional<uint16_t> metricsPort;    // TCP port of /metrics and /healthz; none: not served
    std::string metricsBind = "127.0.0.1";  // numeric IPv4 address of the metrics port
};

}  // namespace relay
