// Routing to the transport of a connection, and one wait over both.
#include "relay/Transports.h"

#include <algorithm>

namespace relay {

Transports::Transports(EnetLimits enet, WebSocketLimits web, uint64_t& handshakesExpired)
    : enet_(enet, numbers_, handshakesExpired), web_(web, numbers_, handshakesExpired) {}

bool Transports::ListenWeb(const std::string& bind, uint16_t port) {
    if (!web_.Listen(bind, port)) {
        return false;
    }
    web_.WakeOn(enet_.Socket());
    return true;
}

Transport::Clock::time_point Transports::Poll(uint32_t timeoutMs, TransportEvents& events) {
    if (!web_.Listening()) {
        return enet_.Poll(timeoutMs, events);
    }
    // The WebSocket side does the waiting, and stops as soon as a datagram reaches ENet's socket. What
    // the pass queued for ENet goes out before the next wait (WebSocket sends start as they are queued).
    const auto webRead = web_.Poll(timeoutMs, events);
    const auto enetRead = enet_.Poll(0, events);
    enet_.Flush();
    return std::max(webRead, enetRead);
}

Transport& Transports::Of(ConnectionId connection) {
    if (web_.Owns(connection)) {
        return web_;
    }
    return enet_;
}

void Transports::Send(ConnectionId connection, const net::ServerMessage& message) {
    Of(connection).Send(connection, message);
}

void Transports::SendToEach(std::span<const ConnectionId> connections, const net::ServerMessage& message) {
    enetReceivers_.clear();
    webReceivers_.clear();
    for (ConnectionId connection : connections) {
        (web_.Owns(connection) ? webReceivers_ : enetReceivers_).push_back(connection);
    }
    if (!enetReceivers_.empty()) {
        enet_.SendToEach(enetReceivers_, message);
    }
    if (!webReceivers_.empty()) {
        web_.SendToEach(webReceivers_, message);
    }
}

void Transports::Disconnect(ConnectionId connection, net::DisconnectReason reason) {
    Of(connection).Disconnect(connection, reason);
}

void Transports::Drop(ConnectionId connection, net::DisconnectReason reason) {
    Of(connection).Drop(connection, reason);
}

void Transports::Shutdown(net::DisconnectReason reason, uint32_t graceMs) {
    web_.Shutdown(reason, graceMs);
    enet_.Shutdown(reason, graceMs);
}

}  // namespace relay
