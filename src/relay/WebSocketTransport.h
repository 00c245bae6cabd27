// The relay's WebSocket transport, for the browser: TCP connections on the web port, upgraded at "/relay"
// to WebSocket (one protocol message per binary message), and, with a web directory, the web build's
// files over HTTP on the same port. Its guards: the upgrade deadline, connections per address and in all,
// the message size, the bytes queued for a slow reader, and ping/pong within the peer time-out. With a
// certificate the port speaks TLS: HTTPS and wss://.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "net/RelaySettings.h"
#include "relay/Transport.h"
#include "relay/WebFiles.h"

namespace relay {

// The WebSocket close code a disconnect with this reason sends (4000 + the reason's number); a client
// closing with the code of ClientLeaving, or 1000, leaves gracefully.
constexpr uint16_t CloseCodeOf(net::DisconnectReason reason) {
    return static_cast<uint16_t>(4000 + static_cast<uint32_t>(reason));
}

struct WebSocketLimits {
    uint32_t peerTimeoutMs = net::DEFAULT_PEER_TIMEOUT_MS;  // silent this long (pings unanswered): gone
    uint32_t maxPerAddress = 128;                           // TCP connections one address may hold
    uint32_t handshakeTimeoutMs = 3000;                     // to send an HTTP request or finish the upgrade
    size_t maxQueuedBytes = 64 * 1024;                      // waiting to be sent to one connection
    uint32_t maxConnections = 0;  // TCP connections in all; 0: as many as the file limit leaves room for
};

class WebSocketTransport : public Transport {
  public:
    // `numbers` numbers the connections, shared with the server's other transports; `handshakesExpired`
    // counts the connections closed before completing their upgrade.
    WebSocketTransport(WebSocketLimits limits, ConnectionNumbers& numbers, uint64_t& handshakesExpired);
    ~WebSocketTransport() override;
    WebSocketTransport(const WebSocketTransport&) = delete;
    WebSocketTransport& operator=(const WebSocketTransport&) = delete;

    // Listens on the TCP port (0 picks a free one); false (logged) when the address is bad or taken.
    // Raises the process's soft limit of open files to its hard limit first.
    bool Listen(const std::string& bind, uint16_t port);
    bool Listening() const;
    uint16_t Port() const;
    // Speaks TLS (HTTPS and wss://) with this certificate chain and key, both PEM files; before Listen.
    // False (logged) when the files cannot be read, do not match, or the key is open to others.
    bool UseTls(const std::string& certificateFile, const std::string& keyFile);
    // Reads the certificate and key again (renewed, say): the next connections get the new ones, open
    // connections keep theirs. On failure (logged) the ones in use stay. True without TLS.
    bool ReloadTls();
    bool Secure() const;
    // Bytes of messages waiting to be sent, over every connection.
    size_t QueuedBytes() const;
    // TCP connections closed as they came, past the cap of all connections or of their address.
    uint64_t RefusedConnections() const;
    // Serves these files over HTTP GET and HEAD beside the WebSocket endpoint.
    void ServeFiles(WebFiles files);
    // Poll's wait also ends when this descriptor (another transport's socket) becomes readable, so one
    // thread waits on both at once.
    void WakeOn(int descriptor);
    // Whether the connection is one of this transport's.
    bool Owns(ConnectionId connection) const;
    // TCP connections open now, upgraded or not.
    size_t OpenSockets() const;

    Clock::time_point Poll(uint32_t timeoutMs, TransportEvents& events) override;
    void Send(ConnectionId connection, const net::ServerMessage& message) override;
    void SendToEach(std::span<const ConnectionId> connections, const net::ServerMessage& message) override;
    void Disconnect(ConnectionId connection, net::DisconnectReason reason) override;
    void Drop(ConnectionId connection, net::DisconnectReason reason) override;
    void Shutdown(net::DisconnectReason reason, uint32_t graceMs) override;

    struct State;

  private:
    std::unique_ptr<State> state_;  // keeps Asio and Beast out of this header
};

}  // namespace relay
