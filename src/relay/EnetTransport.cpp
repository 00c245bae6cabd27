// The ENet transport: servicing the host, peers as numbered connections, and ENet's own guards.
#include "relay/EnetTransport.h"

#include <enet/enet.h>
#include <spdlog/spdlog.h>
#include <sys/socket.h>

#include <algorithm>
#include <array>

namespace relay {
namespace {

// How often the handshake deadlines are checked.
constexpr auto GUARD_INTERVAL = std::chrono::milliseconds(100);

ConnectionId ConnectionOf(const ENetPeer* peer) {
    return static_cast<ConnectionId>(reinterpret_cast<uintptr_t>(peer->data));
}

std::string AddressOf(const ENetPeer* peer) {
    std::array<char, 64> ip{};
    if (enet_address_get_host_ip(&peer->address, ip.data(), ip.size()) != 0) {
        return "?";
    }
    return fmt::format("{}:{}", ip.data(), peer->address.port);
}

std::string HostOf(enet_uint32 host) {
    ENetAddress address{host, 0};
    std::array<char, 64> ip{};
    return enet_address_get_host_ip(&address, ip.data(), ip.size()) == 0 ? ip.data() : "?";
}

void SetTimeouts(ENetPeer* peer, uint32_t timeoutMs) {
    enet_peer_timeout(peer, 0, std::max<uint32_t>(timeoutMs / 2, 1), std::max<uint32_t>(timeoutMs, 1));
}

ENetPacket* PacketOf(const net::ServerMessage& message) {
    net::Bytes bytes = net::Encode(message);
    return enet_packet_create(bytes.data(), bytes.size(), ENET_PACKET_FLAG_RELIABLE);
}

}  // namespace

EnetTransport::EnetTransport(EnetLimits limits, ConnectionNumbers& numbers, uint64_t& handshakesExpired)
    : limits_(limits), numbers_(numbers), handshakesExpired_(handshakesExpired) {}

EnetTransport::~EnetTransport() {
    if (host_ != nullptr) {
        enet_host_destroy(host_);
    }
}

bool EnetTransport::Listen(const std::string& bind, uint16_t port) {
    if (!library_.Ok()) {
        spdlog::error("relay: ENet could not be initialised");
        return false;
    }
    ENetAddress address{};
    if (enet_address_set_host_ip(&address, bind.c_str()) != 0) {
        spdlog::error("relay: bind address '{}' is not a numeric IPv4 address", bind);
        return false;
    }
    address.port = port;
    host_ = enet_host_create(&address, limits_.peers, net::CHANNEL_COUNT, 0, 0);
    if (host_ == nullptr) {
        spdlog::error("relay: cannot listen on {}:{} (in use or not permitted)", bind, port);
        return false;
    }
    // One socket takes the datagrams of thousands of players: ENet's 256 KiB fills within a pass when
    // many of them send at once, and the kernel then drops what comes (the peers resend, late). The
    // kernel caps the size at net.core.rmem_max / wmem_max.
    enet_socket_set_option(host_->socket, ENET_SOCKOPT_RCVBUF, SOCKET_BUFFER_BYTES);
    enet_socket_set_option(host_->socket, ENET_SOCKOPT_SNDBUF, SOCKET_BUFFER_BYTES);
    int received = 0;
    socklen_t length = sizeof received;
    // Linux reports twice what it granted; anything under the size asked means a low cap.
    if (getsockopt(host_->socket, SOL_SOCKET, SO_RCVBUF, &received, &length) == 0 &&
        received < SOCKET_BUFFER_BYTES) {
        spdlog::warn(
            "relay: the socket's receive buffer is {} KiB (net.core.rmem_max caps it); with thousands of "
            "players raise net.core.rmem_max and wmem_max to {} (bursts are dropped otherwise)",
            received / 1024, SOCKET_BUFFER_BYTES);
    }
    host_->maximumPacketSize = net::ENET_PACKET_LIMIT;
    host_->maximumWaitingData = net::ENET_WAITING_DATA_LIMIT;
    // ENet itself ignores connects from an address holding this many peers, before any slot is taken.
    host_->duplicatePeers = limits_.maxPerAddress;
    ENetAddress bound{};
    enet_socket_get_address(host_->socket, &bound);
    port_ = bound.port;
    return true;
}

int EnetTransport::Socket() const {
    return host_ == nullptr ? -1 : static_cast<int>(host_->socket);
}

Transport::Clock::time_point EnetTransport::Poll(uint32_t timeoutMs, TransportEvents& events) {
    if (host_ == nullptr) {
        return Clock::now();
    }
    // enet_host_service sends to and reads for every peer, so it runs once per pass: a pass takes every
    // datagram that has arrived (the events of the batch come from enet_host_check_events), and a call
    // that would find nothing costs as much as one that finds a batch.
    ENetEvent event;
    int serviced = enet_host_service(host_, &event, timeoutMs);
    const auto readEnd = Clock::now();
    bool timedOut = false;
    if (serviced > 0) {
        do {
            timedOut |= event.type == ENET_EVENT_TYPE_DISCONNECT && event.data == 0;
            Report(event, events);
        } while (enet_host_check_events(host_, &event) > 0);
    }
    if (timedOut) {
        // A peer that timed out is returned while sending, before the socket is read, one a call: peers
        // that went silent together (a vanished crowd of 2,200) were reported one a pass while every other
        // peer's datagrams stayed unread, stalling relaying for up to a second. Given no event, ENet
        // takes every timeout in one sweep and reads the socket in the same call. (Not every pass: that
        // way a connect's acknowledgement is queued rather than completed, and what came in its datagram
        // is dropped until resent.)
        enet_host_service(host_, nullptr, 0);
        while (enet_host_check_events(host_, &event) > 0) {
            Report(event, events);
        }
    }
    const auto now = Clock::now();
    if (now >= nextGuardCheck_) {
        CheckHandshakes(now);
        nextGuardCheck_ = now + GUARD_INTERVAL;
    }
    return readEnd;
}

void EnetTransport::Flush() {
    if (host_ != nullptr) {
        enet_host_flush(host_);
    }
}

void EnetTransport::Report(ENetEvent& event, TransportEvents& events) {
    switch (event.type) {
        case ENET_EVENT_TYPE_CONNECT: {
            SetTimeouts(event.peer, limits_.peerTimeoutMs);
            const ConnectionId connection = numbers_.Next();
            event.peer->data = reinterpret_cast<void*>(static_cast<uintptr_t>(connection));
            connections_.insert_or_assign(connection, event.peer);
            events.OnConnected(connection, AddressOf(event.peer));
            break;
        }
        case ENET_EVENT_TYPE_RECEIVE: {
            const ConnectionId connection = ConnectionOf(event.peer);
            if (connection != 0) {
                const bool wellFramed =
                    event.channelID == net::CHANNEL && (event.packet->flags & ENET_PACKET_FLAG_RELIABLE) != 0;
                events.OnMessage(connection, {event.packet->data, event.packet->dataLength}, wellFramed);
            }
            enet_packet_destroy(event.packet);
            break;
        }
        case ENET_EVENT_TYPE_DISCONNECT: {
            const ConnectionId connection = ConnectionOf(event.peer);
            event.peer->data = nullptr;
            if (connection != 0) {
                connections_.erase(connection);
                events.OnDisconnected(
                    connection, event.data == static_cast<uint32_t>(net::DisconnectReason::ClientLeaving));
            }
            break;
        }
        case ENET_EVENT_TYPE_NONE:
            break;
    }
}

void EnetTransport::Send(ConnectionId connection, const net::ServerMessage& message) {
    ENetPeer* peer = PeerOf(connection);
    if (peer == nullptr) {
        return;
    }
    ENetPacket* packet = PacketOf(message);
    if (packet != nullptr && enet_peer_send(peer, net::CHANNEL, packet) != 0) {
        enet_packet_destroy(packet);
    }
}

void EnetTransport::SendToEach(std::span<const ConnectionId> connections, const net::ServerMessage& message) {
    // One packet shared by every receiver; ENet frees it after the last has sent it.
    ENetPacket* packet = PacketOf(message);
    if (packet == nullptr) {
        return;
    }
    for (ConnectionId connection : connections) {
        if (ENetPeer* peer = PeerOf(connection)) {
            enet_peer_send(peer, net::CHANNEL, packet);
        }
    }
    if (packet->referenceCount == 0) {
        enet_packet_destroy(packet);
    }
}

void EnetTransport::Disconnect(ConnectionId connection, net::DisconnectReason reason) {
    if (ENetPeer* peer = PeerOf(connection)) {
        enet_peer_disconnect_later(peer, static_cast<enet_uint32>(reason));
    }
}

void EnetTransport::Drop(ConnectionId connection, net::DisconnectReason reason) {
    ENetPeer* peer = PeerOf(connection);
    if (peer == nullptr) {
        return;
    }
    peer->data = nullptr;
    connections_.erase(connection);
    enet_peer_disconnect_now(peer, static_cast<enet_uint32>(reason));
}

void EnetTransport::Shutdown(net::DisconnectReason reason, uint32_t graceMs) {
    if (host_ == nullptr) {
        return;
    }
    for (const auto& [connection, peer] : connections_) {
        enet_peer_disconnect(peer, static_cast<enet_uint32>(reason));
    }
    const auto deadline = Clock::now() + std::chrono::milliseconds(graceMs);
    ENetEvent event;
    while (!connections_.empty() && Clock::now() < deadline) {
        if (enet_host_service(host_, &event, 10) > 0) {
            if (event.type == ENET_EVENT_TYPE_DISCONNECT) {
                connections_.erase(ConnectionOf(event.peer));
            } else if (event.type == ENET_EVENT_TYPE_CONNECT) {
                event.peer->data = nullptr;  // arrived too late: told at once
                enet_peer_disconnect(event.peer, static_cast<enet_uint32>(reason));
            } else if (event.type == ENET_EVENT_TYPE_RECEIVE) {
                enet_packet_destroy(event.packet);
            }
        }
    }
    enet_host_flush(host_);
    enet_host_destroy(host_);
    host_ = nullptr;
    connections_.clear();
}

ENetPeer* EnetTransport::PeerOf(ConnectionId connection) const {
    auto it = connections_.find(connection);
    return it == connections_.end() ? nullptr : it->second;
}

void EnetTransport::CheckHandshakes(Clock::time_point now) {
    // ENet holds a half-open connection for up to 30 s; the relay's own timeouts start only when it
    // completes, so the deadline of a handshake is kept here, per peer slot.
    handshakes_.resize(host_->peerCount);
    std::unordered_map<enet_uint32, uint32_t> perAddress;
    uint64_t expired = 0;
    const auto deadline = std::chrono::milliseconds(limits_.handshakeTimeoutMs);
    for (size_t i = 0; i < host_->peerCount; ++i) {
        ENetPeer& peer = host_->peers[i];
        Handshake& slot = handshakes_[i];
        if (peer.state == ENET_PEER_STATE_DISCONNECTED) {
            slot.open = false;
            continue;
        }
        ++perAddress[peer.address.host];
        if (peer.state != ENET_PEER_STATE_ACKNOWLEDGING_CONNECT) {
            slot.open = false;
            continue;
        }
        if (!slot.open || slot.connectId != peer.connectID) {
            slot = {true, peer.connectID, now};
        } else if (now - slot.since >= deadline) {
            enet_peer_reset(&peer);  // nothing was ever delivered to us: no event, no client to forget
            slot.open = false;
            ++expired;
        }
    }
    handshakesExpired_ += expired;
    if (expired > 0 && guardLog_.Allow(now)) {
        spdlog::warn("relay: dropped {} connections that did not complete their handshake within {} ms{}",
                     expired, limits_.handshakeTimeoutMs, guardLog_.Note());
    }
    for (const auto& [host, count] : perAddress) {
        if (count >= limits_.maxPerAddress && guardLog_.Allow(now)) {
            spdlog::warn("relay: {} holds {} connections, its limit: further connects from it are ignored{}",
                         HostOf(host), count, guardLog_.Note());
        }
    }
}

}  // namespace relay
