// The resume mode of the load tool: pairs of players exchanging numbered events while every one's
// network goes away once, mid-exchange, for a random 1 to 8 s, and comes back to take up its session.
#pragma once

#include <sys/types.h>
#include <cstdint>

namespace relayload {

struct ResumeResult {
    int sessions = 0;
    int resumed = 0;    // cut, came back, never reported a lost connection
    int clean = 0;      // of those, received every event of its partner once, in order
    uint64_t lost = 0;  // events a receiver never got
    uint64_t duplicated = 0;
    uint64_t reordered = 0;
    int heldAtPeak = 0;  // sessions the relay kept for their return at the moment measured
    double rssBeforeMb = 0;
    double rssHeldMb = 0;
};

// Runs `sessions` players (even) against the relay (pid, 127.0.0.1:port, metrics on metricsPort); each
// raises `eventsEach` events at `rate` per second.
ResumeResult RunResume(pid_t relay, uint16_t port, uint16_t metricsPort, int sessions, int eventsEach,
                       double rate, uint64_t seed);

}  // namespace relayload
