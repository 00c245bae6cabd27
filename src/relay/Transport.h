// The seam between the relay's clients and the wire: a transport carries whole protocol messages to and
// from connections it numbers, and reports what happens to them. ENet is one; the client layer knows none.
#pragma once

#include <chrono>
#include <cstdint>
#include <span>
#include <string>

#include "net/Protocol.h"

namespace relay {

// A connection's number, unique within the server; the client layer uses it as the player's actor number.
using ConnectionId = uint32_t;

// Numbers the connections of every transport of one server from one count, so no two connections (and
// so no two players) ever share a number.
class ConnectionNumbers {
  public:
    ConnectionId Next() {
        const ConnectionId number = next_++;
        if (next_ > static_cast<ConnectionId>(INT32_MAX)) {
            next_ = 1;  // after two billion connections; the old numbers are long gone
        }
        return number;
    }

  private:
    ConnectionId next_ = 1;
};

// What a transport reports, from inside its Poll.
class TransportEvents {
  public:
    virtual ~TransportEvents() = default;
    // A connection completed its handshake; `address` is printable ("1.2.3.4:5678").
    virtual void OnConnected(ConnectionId connection, const std::string& address) = 0;
    // One message's bytes, not yet decoded; `wellFramed` is false when the message came in a way the
    // protocol does not allow (on ENet: unreliable, or on another channel than the protocol's).
    virtual void OnMessage(ConnectionId connection, std::span<const uint8_t> bytes, bool wellFramed) = 0;
    // The connection is gone: `graceful` when the peer said it was leaving, false otherwise (it went
    // silent, or acknowledged a Disconnect). Not reported after a Drop.
    virtual void OnDisconnected(ConnectionId connection, bool graceful) = 0;
};

class Transport {
  public:
    using Clock = std::chrono::steady_clock;

    virtual ~Transport() = default;

    // Waits up to timeoutMs for traffic, reads it, sends what is queued, then reports what arrived to
    // `events`. Returns when it finished reading (before reporting), so the caller can tell how long it
    // went without reading.
    virtual Clock::time_point Poll(uint32_t timeoutMs, TransportEvents& events) = 0;
    // Queues one message to the connection, reliable and in order.
    virtual void Send(ConnectionId connection, const net::ServerMessage& message) = 0;
    // The same message to each of the connections, encoded once.
    virtual void SendToEach(std::span<const ConnectionId> connections, const net::ServerMessage& message) = 0;
    // Asks the connection to close with the reason once what is queued for it has gone; OnDisconnected
    // follows when it has.
    virtual void Disconnect(ConnectionId connection, net::DisconnectReason reason) = 0;
    // Closes the connection at once (a silent peer would not acknowledge); no OnDisconnected follows.
    virtual void Drop(ConnectionId connection, net::DisconnectReason reason) = 0;
    // Tells every connection the reason, waits up to graceMs for them to acknowledge, and closes.
    virtual void Shutdown(net::DisconnectReason reason, uint32_t graceMs) = 0;
};

}  // namespace relay
