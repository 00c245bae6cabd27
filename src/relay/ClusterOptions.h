// How a relay process joins a cluster: the Redis that holds the shared lobby, the address other relays
// send clients to, and the heartbeat and kept-seat times.
#pragma once

#include <cstdint>
#include <string>

namespace relay {

struct ClusterOptions {
    std::string redis;               // HOST:PORT of Redis; empty: a single process with its lobby in memory
    std::string redisPassword;       // sent with AUTH when not empty (from the environment, never a flag)
    std::string advertise;           // the numeric IPv4 address clients reach this process at; empty: --bind
    uint32_t heartbeatTtlMs = 3000;  // a process silent this long leaves the lobby with its rooms
    uint32_t seatTtlMs = 5000;       // a seat kept for a redirected client is given up after this
    uint32_t redisTimeoutMs = 200;   // the longest a call to Redis may hold the relay's loop
};

}  // namespace relay
