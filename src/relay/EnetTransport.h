// The relay's ENet transport: one ENet host, its peers as connections, and the guards that belong to
// ENet itself (the peer limit, connections per address, the handshake deadline, packet and queue sizes).
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "net/EnetLibrary.h"
#include "net/RelaySettings.h"
#include "relay/LogLimiter.h"
#include "relay/Transport.h"

struct _ENetHost;
struct _ENetPeer;
struct _ENetEvent;

namespace relay {

struct EnetLimits {
    uint32_t peers = 4095;  // ENet allows at most 4095 per host
    uint32_t peerTimeoutMs = net::DEFAULT_PEER_TIMEOUT_MS;
    uint32_t maxPerAddress = 128;
    uint32_t handshakeTimeoutMs = 3000;
};

class EnetTransport : public Transport {
  public:
    // `handshakesExpired` counts the connections dropped before completing their handshake; `numbers`
    // numbers the connections, shared with the server's other transports.
    EnetTransport(EnetLimits limits, ConnectionNumbers& numbers, uint64_t& handshakesExpired);
    ~EnetTransport() override;
    EnetTransport(const EnetTransport&) = delete;
    EnetTransport& operator=(const EnetTransport&) = delete;

    // Binds the host; false (logged) when the address is bad or taken.
    bool Listen(const std::string& bind, uint16_t port);
    bool Listening() const { return host_ != nullptr; }
    // The bound port, the chosen one when port 0 was asked for.
    uint16_t Port() const { return port_; }
    // The host's UDP socket, readable when datagrams wait; -1 before Listen.
    int Socket() const;
    // Whether the connection is one of this transport's.
    bool Owns(ConnectionId connection) const { return connections_.contains(connection); }

    Clock::time_point Poll(uint32_t timeoutMs, TransportEvents& events) override;
    // Sends what is queued now rather than at the next Poll.
    void Flush();
    void Send(ConnectionId connection, const net::ServerMessage& message) override;
    void SendToEach(std::span<const ConnectionId> connections, const net::ServerMessage& message) override;
    void Disconnect(ConnectionId connection, net::DisconnectReason reason) override;
    void Drop(ConnectionId connection, net::DisconnectReason reason) override;
    void Shutdown(net::DisconnectReason reason, uint32_t graceMs) override;

  private:
    static constexpr int SOCKET_BUFFER_BYTES = 4 << 20;  // asked of the kernel for each direction
    // A peer slot seen in the middle of its handshake, and since when.
    struct Handshake {
        bool open = false;
        uint32_t connectId = 0;
        Clock::time_point since;
    };

    void Report(_ENetEvent& event, TransportEvents& events);
    // Drops handshakes past their deadline and logs addresses at their connection limit.
    void CheckHandshakes(Clock::time_point now);
    _ENetPeer* PeerOf(ConnectionId connection) const;

    EnetLimits limits_;
    ConnectionNumbers& numbers_;
    uint64_t& handshakesExpired_;
    net::EnetLibrary library_;
    _ENetHost* host_ = nullptr;
    uint16_t port_ = 0;
    std::unordered_map<ConnectionId, _ENetPeer*> connections_;  // connected, neither gone nor dropped
    std::vector<Handshake> handshakes_;                         // by peer slot
    Clock::time_point nextGuardCheck_;
    LogLimiter guardLog_{20};
};

}  // namespace relay
