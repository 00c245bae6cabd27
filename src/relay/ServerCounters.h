// What the server has seen since it started; logged at shutdown, summed up in the info log and
// served as metrics.
#pragma once

#include <cstdint>

#include "relay/LatencyHistogram.h"

namespace relay {

struct ServerCounters {
    uint64_t connections = 0;
    uint64_t departures = 0;  // graceful disconnects
    uint64_t drops = 0;       // peers that went silent past the timeout
    uint64_t messagesIn = 0;
    uint64_t eventsRelayed = 0;    // events delivered to a receiver (one per receiver)
    uint64_t refusedMessages = 0;  // malformed, out of range, in the wrong state
    uint64_t rateLimited = 0;      // refused for lack of credit
    uint64_t kicked = 0;
    uint64_t serverFull = 0;
    uint64_t roomsCreated = 0;
    uint64_t roomsRemoved = 0;
    uint64_t handshakesExpired = 0;  // connections dropped before completing their handshake
    uint64_t helloTimeouts = 0;      // connections dropped for not saying Hello in time
    uint64_t idleTimeouts = 0;       // welcomed clients disconnected for sitting in no room too long
    uint64_t reservedRefusals = 0;   // refused a slot kept for addresses holding few (counted in serverFull)
    uint64_t joinsDeferred = 0;      // joins left to a later pass by the matchmaking budget
    uint64_t redirects = 0;          // joins sent to the cluster's relay holding their room
    uint64_t sessionsHeld = 0;       // players in a room whose connection broke, their seat kept
    uint64_t resumes = 0;            // sessions taken up again on a new connection
    uint64_t sessionsExpired = 0;    // held sessions that ended as departures (grace over, or overflow)
    // From an event's arrival in the client layer to its hand-over to the receivers' transport.
    LatencyHistogram relayHop;
};

}  // namespace relay
