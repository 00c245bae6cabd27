// The relay server's settings: where it listens and the limits it enforces.
#pragma once

#include <cstdint>
#include <string>

#include "net/Protocol.h"
#include "net/RelaySettings.h"

namespace relay {

struct ServerOptions {
    std::string bind = "127.0.0.1";  // numeric IPv4 address
    uint16_t port = 5055;            // 0 picks a free port (see RelayServer::Port)
    uint32_t maxClients = 4000;      // ENet allows at most 4095 peers per host
    uint32_t maxRooms = 4000;
    uint32_t peerTimeoutMs = net::DEFAULT_PEER_TIMEOUT_MS;
    uint32_t rateCredits = net::RATE_CREDITS;
    uint32_t rateCreditsPerSecond = net::RATE_CREDITS_PER_SECOND;
    uint32_t maxStrikes = 5;        // malformed messages before the sender is disconnected
    uint32_t floodKickAfter = 200;  // messages refused for lack of credit, in a row, before a disconnect
    uint32_t statsIntervalMs = 1000;
    uint32_t shutdownGraceMs = 1000;  // how long shutdown waits for clients to acknowledge
    uint64_t seed = 0;                // random room choice; 0 seeds from the clock
};

}  // namespace relay
