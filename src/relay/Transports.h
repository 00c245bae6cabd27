// The server's transports as one: ENet always, WebSocket when a web port is given. Their connections are
// numbered from one count, each call goes to the transport that holds the connection, and a pass waits
// on both transports' sockets at once, so neither waits for the other.
#pragma once

#include <vector>

#include "relay/EnetTransport.h"
#include "relay/WebSocketTransport.h"

namespace relay {

class Transports : public Transport {
  public:
    Transports(EnetLimits enet, WebSocketLimits web, uint64_t& handshakesExpired);

    EnetTransport& Enet() { return enet_; }
    const EnetTransport& Enet() const { return enet_; }
    WebSocketTransport& Web() { return web_; }
    const WebSocketTransport& Web() const { return web_; }
    // Starts the WebSocket transport beside ENet's (already listening); false (logged) on failure.
    bool ListenWeb(const std::string& bind, uint16_t port);

    Clock::time_point Poll(uint32_t timeoutMs, TransportEvents& events) override;
    void Send(ConnectionId connection, const net::ServerMessage& message) override;
    void SendToEach(std::span<const ConnectionId> connections, const net::ServerMessage& message) override;
    void Disconnect(ConnectionId connection, net::DisconnectReason reason) override;
    void Drop(ConnectionId connection, net::DisconnectReason reason) override;
    void Shutdown(net::DisconnectReason reason, uint32_t graceMs) override;

  private:
    Transport& Of(ConnectionId connection);

    ConnectionNumbers numbers_;
    EnetTransport enet_;
    WebSocketTransport web_;
    std::vector<ConnectionId> enetReceivers_;  // reused by SendToEach
    std::vector<ConnectionId> webReceivers_;
};

}  // namespace relay
