// Sessions: resume tokens and the numbered messages a session holds.
#include "relay/Session.h"

#include <fmt/format.h>
#include <sys/random.h>

#include <array>
#include <cerrno>
#include <charconv>

#include "core/Expects.h"

namespace relay {

// Keeps what a player needs to take up its session on a new connection: a random secret, the token
// carrying it, and a queue of numbered messages. Hold numbers messages in rising order,
// Acknowledged trims the queue from the front, and CanResumeAfter judges from what remains whether
// a resend would leave a gap.
std::string NewSessionSecret() {
    std::array<uint8_t, 16> bytes{};
    size_t filled = 0;
    while (filled < bytes.size()) {
        const ssize_t got = getrandom(bytes.data() + filled, bytes.size() - filled, 0);
        if (got < 0) {
            INVARIANT(errno == EINTR, "the kernel's random source answers");
            continue;
        }
        filled += static_cast<size_t>(got);
    }
    std::string hex;
    for (uint8_t b : bytes) {
        hex += fmt::format("{:02x}", b);
    }
    return hex;
}

std::string TokenOf(uint32_t actor, const std::string& secret) {
    return fmt::format("{}.{}", actor, secret);
}

std::optional<ParsedToken> ParseToken(std::string_view token) {
    const size_t dot = token.find('.');
    if (dot == std::string_view::npos || dot == 0) {
        return std::nullopt;
    }
    ParsedToken parsed;
    const auto [end, error] = std::from_chars(token.data(), token.data() + dot, parsed.actor);
    // The digits must reach the dot, so "12x.ab" fails, as does a number past 32 bits; 0 is
    // refused because connections are numbered from 1.
    if (error != std::errc{} || end != token.data() + dot || parsed.actor == 0) {
        return std::nullopt;
    }
    // A view into the caller's text, valid only as long as that text is.
    parsed.secret = token.substr(dot + 1);
    return parsed;
}

bool SameSecret(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    unsigned char difference = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        difference |= static_cast<unsigned char>(a[i] ^ b[i]);
    }
    return difference == 0;
}

void Session::Hold(std::shared_ptr<const net::ServerMessage> message, size_t max) {
    if (overflowed) {
        return;
    }
    if (held.size() >= max) {
        if (away) {
            overflowed = true;  // its absence costs more than a session may hold: it ends
            return;
        }
        // Connected and not acknowledging: only a resume right after this could miss the oldest.
        held.pop_front();
    }
    held.emplace_back(++sent, std::move(message));
}

void Session::Acknowledged(uint32_t last) {
    while (!held.empty() && held.front().first <= last) {
        held.pop_front();
    }
}

bool Session::CanResumeAfter(uint32_t last) const {
    // With nothing held, only last == sent passes. With 5 to 7 held and sent at 7, last may be 4
    // to 7: after 3, message 4 is gone, and 8 was never sent.
    const uint32_t oldest = held.empty() ? sent + 1 : held.front().first;
    return last <= sent && last + 1 >= oldest;
}

}  // namespace relay
