// A player's session beyond its connection: the secret of its Resume, the numbering of the messages each
// way, and the numbered messages it may still need to be sent again. The relay keeps a session in a room
// for a grace window when its connection breaks without a goodbye.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "net/Protocol.h"

namespace relay {

// 128 bits from the kernel's random source, as 32 hex digits.
std::string NewSessionSecret();
// The token a client presents: "<actor>.<secret>", so the relay finds the session without comparing the
// secret against anyone else's.
std::string TokenOf(uint32_t actor, const std::string& secret);
struct ParsedToken {
    uint32_t actor = 0;
    std::string_view secret;
};
std::optional<ParsedToken> ParseToken(std::string_view token);
// Equal, in a time that depends on the lengths only.
bool SameSecret(std::string_view a, std::string_view b);

struct Session {
    using Clock = std::chrono::steady_clock;
    using Held = std::pair<uint32_t, std::shared_ptr<const net::ServerMessage>>;

    std::string secret;         // empty: no resume token was given
    uint32_t sent = 0;          // numbered messages sent to it (or held while away)
    uint32_t taken = 0;         // its messages the relay took
    uint32_t takenTold = 0;     // the last Taken sent to it
    uint32_t acknowledged = 0;  // the last count its client acknowledged
    std::deque<Held> held;      // numbered messages after the last its client acknowledged
    bool away = false;          // its connection broke: it holds what it is sent
    bool overflowed = false;
    Clock::time_point graceEnd;

    // Numbers and keeps a message; while away past `max` nothing more is kept and it overflows.
    void Hold(std::shared_ptr<const net::ServerMessage> message, size_t max);
    // Forgets what the client confirmed it received.
    void Acknowledged(uint32_t last);
    // Whether the messages after `last` can be sent again: none is missing, none is invented.
    bool CanResumeAfter(uint32_t last) const;
};

}  // namespace relay
