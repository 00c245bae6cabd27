// Where a client finds the relay server and how quickly it gives up on a silent one.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace net {

constexpr const char* DEFAULT_SERVER_ADDRESS = "127.0.0.1:5055";
// A peer silent this long is dropped; with ENet's 0.5 s ping the loss is seen within about 8.5 s.
constexpr uint32_t DEFAULT_PEER_TIMEOUT_MS = 8000;
// How long a client whose connection broke in a room keeps trying to resume its session: the relay's
// default grace.
constexpr uint32_t DEFAULT_RESUME_WINDOW_MS = 10000;

struct RelaySettings {
    // "IPv4:port" or "localhost:port" for ENet; a ws:// or wss:// URL in a browser
    std::string serverAddress = DEFAULT_SERVER_ADDRESS;
    uint32_t peerTimeoutMs = DEFAULT_PEER_TIMEOUT_MS;
    uint32_t resumeWindowMs = DEFAULT_RESUME_WINDOW_MS;  // 0: a broken connection is lost at once
};

struct Endpoint {
    std::string host;  // a numeric IPv4 address
    uint16_t port = 0;
};

// Parses "a.b.c.d:port" or "localhost:port"; names needing a lookup are refused, since resolving them
// would block the frame loop.
std::optional<Endpoint> ParseServerAddress(std::string_view address);

}  // namespace net
