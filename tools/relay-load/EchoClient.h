// What the bare echo floors of both transports share: their message, a bare client's counts, the run of
// the exchange and its summing up.
#pragma once

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <thread>
#include <vector>

#include "LoadStats.h"

namespace relayload {

namespace echo {

using Clock = std::chrono::steady_clock;

constexpr uint8_t JOIN = 0;
constexpr uint8_t PING = 1;
constexpr uint8_t PONG = 2;
// About the size of a relayed ping event, so both phases move the same bytes.
constexpr size_t MESSAGE_BYTES = 32;

inline int64_t NowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

struct Message {
    uint8_t kind = 0;
    uint32_t value = 0;  // the pair for JOIN, the sequence number otherwise
    int64_t sentNs = 0;

    std::array<uint8_t, MESSAGE_BYTES> Bytes() const {
        std::array<uint8_t, MESSAGE_BYTES> bytes{};
        bytes[0] = kind;
        std::memcpy(&bytes[1], &value, sizeof value);
        std::memcpy(&bytes[5], &sentNs, sizeof sentNs);
        return bytes;
    }
    static Message Read(std::span<const uint8_t> bytes) {
        Message m;
        if (bytes.size() >= 13) {
            m.kind = bytes[0];
            std::memcpy(&m.value, &bytes[1], sizeof m.value);
            std::memcpy(&m.sentNs, &bytes[5], sizeof m.sentNs);
        }
        return m;
    }
};

struct Shared {
    std::atomic<bool> exchange{false};
    std::atomic<bool> done{false};
    std::atomic<int> finishedHosts{0};
    Clock::time_point exchangeStart;
    int pingsPerHost = 0;
    double pingsPerSecond = 10;
    int window = 0;  // pings in flight per host instead of the rate, as in the relay phase
};

// A bare client's side of its pair, whatever carries its messages: pair index/2, the even one pings.
class Client {
  public:
    Client(int index, Shared& shared) : index_(index), shared_(shared) {}

    bool Host() const { return index_ % 2 == 0; }
    uint64_t Sent() const { return pingsSent_ + pongsSent_; }
    const SequenceCheck& Received() const { return received_; }
    std::vector<uint32_t>& RoundTrips() { return roundTrips_; }
    Clock::time_point LastReceive() const { return lastReceive_; }

  protected:
    Message JoinMessage() const { return {JOIN, static_cast<uint32_t>(index_ / 2), 0}; }
    // The pings due by now, each counted as sent: the caller sends them.
    std::vector<Message> DuePings(Clock::time_point now) {
        std::vector<Message> due;
        if (!Host() || !shared_.exchange.load()) {
            return due;
        }
        uint64_t count = 0;
        if (shared_.window > 0) {
            // Refilled on the thread's pass, as the relay phase's players do: a new ping per pong.
            count = now >= shared_.exchangeStart ? received_.Unique() + shared_.window : 0;
        } else {
            auto elapsed = std::chrono::duration<double>(now - shared_.exchangeStart).count();
            count = static_cast<uint64_t>(std::max(0.0, elapsed * shared_.pingsPerSecond + phase_));
        }
        count = std::min<uint64_t>(count, shared_.pingsPerHost);
        while (pingsSent_ < count) {
            due.push_back({PING, static_cast<uint32_t>(pingsSent_++), NowNs()});
        }
        return due;
    }
    // Counts what arrived; the pong to send back for a ping, none otherwise.
    std::optional<Message> Receive(const Message& m) {
        lastReceive_ = Clock::now();
        received_.Receive(m.value);
        if (m.kind == PING) {
            ++pongsSent_;
            return Message{PONG, m.value, m.sentNs};
        }
        if (m.kind == PONG) {
            roundTrips_.push_back(static_cast<uint32_t>((NowNs() - m.sentNs) / 1000));
            if (received_.Unique() == static_cast<uint64_t>(shared_.pingsPerHost)) {
                shared_.finishedHosts.fetch_add(1);
            }
        }
        return std::nullopt;
    }

  private:
    int index_;
    // Each pair pings at its own offset within the period, so the load is steady rather than in bursts.
    double phase_ = 1.0 - std::fmod(index_ * 0.6180339887, 1.0);
    Shared& shared_;
    uint64_t pingsSent_ = 0;
    uint64_t pongsSent_ = 0;
    SequenceCheck received_;
    std::vector<uint32_t> roundTrips_;
    Clock::time_point lastReceive_;
};

// Waits for the pairs to link, lets them exchange until every host has its pongs or the time is up, then
// tells the clients they are done.
inline void RunExchange(Shared& shared, const std::atomic<int>& linkedPairs, const PhaseSettings& settings,
                        Clock::time_point hardStop) {
    using namespace std::chrono_literals;
    shared.pingsPerHost = settings.eventsPerPair / 2;
    shared.pingsPerSecond = settings.pingsPerSecond;
    shared.window = settings.window;
    auto waitFor = [&](auto done, Clock::time_point deadline) {
        while (!done() && Clock::now() < std::min(deadline, hardStop)) {
            std::this_thread::sleep_for(5ms);
        }
    };
    waitFor([&] { return linkedPairs.load() == settings.clients / 2; }, Clock::now() + 30s);
    shared.exchangeStart = Clock::now() + 100ms;
    shared.exchange = true;
    double seconds =
        settings.window > 0 ? settings.timeLimitSeconds : shared.pingsPerHost / settings.pingsPerSecond;
    waitFor([&] { return shared.finishedHosts.load() >= settings.clients / 2; },
            shared.exchangeStart +
                std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds + 10)));
    std::this_thread::sleep_for(100ms);
    shared.done = true;
}

// Adds one client's counts to the result; lastReceive keeps the latest arrival.
inline void Add(PhaseResult& result, Client& client, Clock::time_point& lastReceive) {
    result.sent += client.Sent();
    result.delivered += client.Received().Unique();
    result.duplicated += client.Received().duplicated;
    result.reordered += client.Received().reordered;
    auto& rtts = client.RoundTrips();
    result.roundTripsUs.insert(result.roundTripsUs.end(), rtts.begin(), rtts.end());
    lastReceive = std::max(lastReceive, client.LastReceive());
}

// The figures that follow from the counts, once every client is added.
inline void Finish(PhaseResult& result, int linkedPairs, Clock::time_point exchangeStart,
                   Clock::time_point lastReceive) {
    result.pairs = linkedPairs;
    result.unmatched = result.clients - 2 * result.pairs;
    result.lost = result.sent - std::min(result.sent, result.delivered);
    result.exchangeSeconds = std::chrono::duration<double>(lastReceive - exchangeStart).count();
}

}  // namespace echo
}  // namespace relayload
