// What a load phase measures: delivery checks, counts, round-trip samples, and the summary of them.
#pragma once

#include <fmt/format.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace relayload {

// The relay's rate limit in a window run, where each host sends as fast as its pongs return: lifted far
// above anything a pair can send, so the ceiling measured is the relay's and not the limiter's.
constexpr uint32_t WINDOW_RATE = 1000000;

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

enum class LoadTransport { Enet, Ws, Mixed };

struct PhaseSettings {
    LoadTransport transport = LoadTransport::Enet;
    int clients = 2000;
    int eventsPerPair = 200;  // pings plus their pongs
    double pingsPerSecond = 10;
    int threads = 4;
    double timeLimitSeconds = 120;
    // Each search one JoinOrCreate, as the game does, instead of joins widening over round trips.
    bool oneStep = false;
    // Pings each host keeps in flight (a new one per pong) instead of --rate: the relay's ceiling.
    int window = 0;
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
    std::vector<uint32_t> enetRoundTripsUs;  // those of the pings sent over ENet
    std::vector<uint32_t> webRoundTripsUs;   // and over WebSocket
    std::vector<uint32_t> matchUs;           // per player, from its first search to its room joined

    double EventsPerSecond() const { return exchangeSeconds > 0 ? delivered / exchangeSeconds : 0; }
    // Nothing lost, duplicated or out of order: only then is a rate a figure of the transport.
    bool Clean() const { return unmatched == 0 && lost == 0 && duplicated == 0 && reordered == 0; }
    // The rate as the summary prints it: "none" when events were lost or mixed up, since a rate of what
    // got through would flatter a relay that refused or dropped the rest.
    std::string RateText() const { return Clean() ? fmt::format("{:.0f}", EventsPerSecond()) : "none"; }
    // The q-quantile (0..1) of the round trips, in microseconds; 0 without samples.
    uint32_t RoundTripQuantile(double q) { return Quantile(roundTripsUs, q); }
    uint32_t MatchQuantile(double q) { return Quantile(matchUs, q); }

    static uint32_t Quantile(std::vector<uint32_t>& samples, double q) {
        if (samples.empty()) {
            return 0;
        }
        std::sort(samples.begin(), samples.end());
        size_t index = std::min(samples.size() - 1, static_cast<size_t>(q * samples.size()));
        return samples[index];
    }
};

// One line of a phase's figures.
inline void PrintPhase(const char* name, PhaseResult& r) {
    fmt::print(
        "{}: clients={} pairs={} unmatched={} sent={} delivered={} lost={} duplicated={} reordered={} "
        "exchange_s={:.2f} events_per_s={} rtt_p50_us={} rtt_p99_us={} rtt_max_us={}\n",
        name, r.clients, r.pairs, r.unmatched, r.sent, r.delivered, r.lost, r.duplicated, r.reordered,
        r.exchangeSeconds, r.RateText(), r.RoundTripQuantile(0.5), r.RoundTripQuantile(0.99),
        r.RoundTripQuantile(1.0));
    if (!r.Clean()) {
        fmt::print("{}: no rate: {} events lost, {} duplicated, {} out of order, {} players unmatched\n",
                   name, r.lost, r.duplicated, r.reordered, r.unmatched);
    }
}

}  // namespace relayload
