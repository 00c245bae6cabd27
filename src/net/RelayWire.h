// The relay client's wire: one connection to the server carrying whole protocol messages. The desktop
// build speaks ENet (UDP); a browser, which cannot send UDP, speaks WebSocket (one message per binary
// frame). The build picks one (src/net/CMakeLists.txt); RelayClient above it is the same for both.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "net/Protocol.h"

namespace net {

// What a wire reports from Poll.
struct WireEvent {
    enum class Type { Opened, Received, Closed };
    Type type = Type::Closed;
    Bytes bytes;  // Received: one message, not yet decoded
    // Closed: the reason the server gave; Unknown when the connection failed, broke or went silent.
    DisconnectReason reason = DisconnectReason::Unknown;
};

enum class WireOpen {
    Started,         // Opened or Closed follows from Poll
    InvalidAddress,  // the address is not one this wire can reach
    Failed,          // no connection could be started
};

// Not thread-safe; nothing blocks.
class RelayWire {
  public:
    virtual ~RelayWire() = default;

    // Starts connecting to `address` ("IPv4:port" for ENet, a ws:// or wss:// URL for WebSocket),
    // dropping any earlier connection without a report. A connection that has not opened within
    // timeoutMs, or that then goes silent that long, is reported Closed.
    virtual WireOpen Open(const std::string& address, uint32_t timeoutMs) = 0;
    // Closes once everything sent before has reached the server; Closed follows.
    virtual void Close() = 0;
    // Closes at once, telling the server this client leaves; nothing more is reported.
    virtual void Drop() = 0;
    // Forgets the connection at once without a goodbye, as when the network goes away: the server sees
    // it break or go silent. Nothing more is reported.
    virtual void Vanish() = 0;
    // Queues one message, reliable and in order; false when there is no open connection to carry it.
    virtual bool Send(std::span<const uint8_t> bytes) = 0;
    // Sends what is queued now rather than at the next Poll.
    virtual void Flush() = 0;
    // The next thing that happened, or none when nothing did (yet).
    virtual std::optional<WireEvent> Poll() = 0;
    // The wire's socket descriptor for a loop that sleeps until traffic comes, or -1 where there is none.
    virtual int NativeSocket() const { return -1; }
    // Where this wire reaches a relay another relay sent us to, from its host, its ENet port and its
    // WebSocket port (0: it has none); empty when this wire cannot reach it.
    virtual std::string AddressOf(const std::string& host, uint16_t port, uint16_t webPort) const = 0;
};

// The wire of this build.
std::unique_ptr<RelayWire> MakeRelayWire();

}  // namespace net
