// What a load phase measures: delivery checks, counts, round-trip samples, and the summary of them.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

namespace relayload {

// Tracks the sequence numbers one sender's events arrive with, in the order they arrive.
struct SequenceCheck {
    uint32_t next = 0;
    uint64_t received = 0;
    uint64_t duplicated = 0;
    uint64_t reordered = 0;

    void Receive(uint32_t sequence) {
        ++received;
        if (sequence == next) {
            ++next;
        } else if (sequence < next) {
            ++duplicated;
        } else {
            ++reordered;  // something before it is missing or late
            next = sequence + 1;
        }
    }
    // Distinct events seen.
    uint64_t Unique() const { return received - duplicated; }
};

struct PhaseSettings {
    int clients = 2000;
    int eventsPerPair = 200;  // pings plus their pongs
    double pingsPerSecond = 10;
    int threads = 4;
    double timeLimitSeconds = 120;
};

struct PhaseResult {
    int clients = 0;
    int pairs = 0;  // rooms formed
    int unmatched = 0;
    int retries = 0;  // lonely creators that searched again
    uint64_t sent = 0;
    uint64_t lost = 0;
    uint64_t duplicated = 0;
    uint64_t reordered = 0;
    uint64_t delivered = 0;
    double exchangeSeconds = 0;
    std::vector<uint32_t> roundTripsUs;

    double EventsPerSecond() const { return exchangeSeconds > 0 ? delivered / exchangeSeconds : 0; }
    // The q-quantile (0..1) of the round trips, in microseconds; 0 without samples.
    uint32_t RoundTripQuantile(double q) {
        if (roundTripsUs.empty()) {
            return 0;
        }
        std::sort(roundTripsUs.begin(), roundTripsUs.end());
        size_t index = std::min(roundTripsUs.size() - 1, static_cast<size_t>(q * roundTripsUs.size()));
        return roundTripsUs[index];
    }
};

}  // namespace relayload
