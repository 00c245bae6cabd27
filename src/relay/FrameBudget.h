// What one WebSocket connection may send below the level of messages: the frames a client sends, read
// off the bytes as they arrive (headers only; payloads are skipped by their length), each counted
// against a budget. Beast answers pings and gathers continuation frames itself, so without this a flood
// of them never reaches the relay's message limits.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace relay {

struct FrameLimits {
    uint32_t controlPerSecond = 5;  // pings, pongs and closes, refilled at this rate ...
    uint32_t controlBurst = 10;     // ... up to this many at once
    uint32_t framesPerMessage = 64;
    std::chrono::milliseconds messageTime{5000};  // from a message's first byte to its last
};

class FrameBudget {
  public:
    using Clock = std::chrono::steady_clock;
    enum class Breach { ControlFrames, FramesPerMessage, MessageTime };

    FrameBudget(FrameLimits limits, Clock::time_point now);

    // Reads these bytes of the client's stream; the first breach of the budget, if any.
    std::optional<Breach> Feed(std::span<const uint8_t> bytes, Clock::time_point now);
    // A message left unfinished too long, though nothing more came.
    std::optional<Breach> Check(Clock::time_point now) const;
    // When the peer last showed it lives: a whole data message or a pong. Pings, empty or unfinished
    // frames do not count, so they cannot keep a connection open.
    Clock::time_point LastLife() const { return lastLife_; }

  private:
    void OnHeader(Clock::time_point now);
    void OnFrameEnd(Clock::time_point now);

    FrameLimits limits_;
    double controlCredits_;
    Clock::time_point refilled_;
    Clock::time_point lastLife_;
    std::optional<Clock::time_point> messageStart_;  // a data message begun and not finished
    uint32_t messageFrames_ = 0;
    // The frame being read: its header's bytes so far, then the payload left to skip.
    uint8_t header_[14] = {};
    size_t headerHave_ = 0;
    uint64_t payloadLeft_ = 0;
    bool inPayload_ = false;
    bool final_ = false;
    uint8_t opcode_ = 0;
    std::optional<Breach> breach_;
};

std::string_view DescribeBreach(FrameBudget::Breach breach);

}  // namespace relay
