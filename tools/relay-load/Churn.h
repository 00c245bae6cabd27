// The soak mode of the load tool: players that connect, create a room, and leave, over and over.
#pragma once

#include <cstdint>

namespace relayload {

struct ChurnResult {
    uint64_t cycles = 0;  // connect, Welcome, room created, disconnect: all done
    uint64_t failed = 0;  // connections that ended any other way
    double seconds = 0;
};

// Runs `cycles` connect/disconnect cycles against the relay on 127.0.0.1:port, `concurrency` players at a
// time, for at most timeLimitSeconds.
ChurnResult RunChurn(uint16_t port, uint64_t cycles, int concurrency, double timeLimitSeconds);

}  // namespace relayload
