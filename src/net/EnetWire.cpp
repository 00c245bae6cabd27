// The relay client's wire on the desktop: an ENet peer, serviced without blocking.
#include <enet/enet.h>

#include <algorithm>

#include "net/EnetLibrary.h"
#include "net/RelaySettings.h"
#include "net/RelayWire.h"

namespace net {
namespace {

// Sends and receives nothing when handed to enet_host_service: only what is queued is dispatched.
constexpr enet_uint32 NO_WAIT = 0;

// The lower bound is half the limit, so 10000 ms lets ENet give up from 5000 ms on and at the
// latest around 10000 ms. Both are kept at 1 or more because ENet reads 0 as a request for its own
// default.
void SetTimeouts(ENetPeer* peer, uint32_t timeoutMs) {
    // Limit 0 keeps ENet's default round-trip multiplier; the maximum bounds the wait whatever the RTT.
    enet_peer_timeout(peer, 0, std::max<uint32_t>(timeoutMs / 2, 1), std::max<uint32_t>(timeoutMs, 1));
}

// The number comes from the other side and may be any 32-bit value, so only the listed reasons are
// cast through. A 7, which no enumerator has, becomes Unknown, as does the 0 of a lost connection.
DisconnectReason ReasonOf(enet_uint32 data) {
    switch (static_cast<DisconnectReason>(data)) {
        case DisconnectReason::ClientLeaving:
        case DisconnectReason::ServerShutdown:
        case DisconnectReason::Kicked:
        case DisconnectReason::ProtocolMismatch:
        case DisconnectReason::ServerFull:
        case DisconnectReason::Idle:
            return static_cast<DisconnectReason>(data);
        case DisconnectReason::Unknown:
            break;
    }
    return DisconnectReason::Unknown;
}

class EnetWire : public RelayWire {
  public:
    // The peer goes first, because destroying the host frees the memory peer_ points into and
    // would not tell the relay that this client leaves.
    ~EnetWire() override {
        Drop();
        if (host_ != nullptr) {
            enet_host_destroy(host_);
        }
    }

    // Any connection held is dropped before the address is even parsed, so a failed Open leaves
    // none. Started means that the attempt is under way; its outcome arrives through Poll as
    // Opened or Closed.
    WireOpen Open(const std::string& address, uint32_t timeoutMs) override {
        Drop();
        auto endpoint = ParseServerAddress(address);
        if (!endpoint) {
            return WireOpen::InvalidAddress;
        }
        // The host is made on the first Open and reused by later ones; if creation failed, the
        // next Open tries again. The null address makes it a client that does not listen, with one
        // peer slot and no bandwidth limits.
        if (host_ == nullptr && library_.Ok()) {
            host_ = enet_host_create(nullptr, 1, CHANNEL_COUNT, 0, 0);
            if (host_ != nullptr) {
                host_->maximumPacketSize = ENET_PACKET_LIMIT;
                host_->maximumWaitingData = ENET_WAITING_DATA_LIMIT;
            }
        }
        ENetAddress enetAddress{};
        // This call takes numeric addresses, so no name lookup can block the caller.
        if (host_ == nullptr || enet_address_set_host_ip(&enetAddress, endpoint->host.c_str()) != 0) {
            return WireOpen::Failed;
        }
        enetAddress.port = endpoint->port;
        // The version travels as the connect request's data. The host's one slot is free here
        // because Drop resets its peer at once.
        peer_ = enet_host_connect(host_, &enetAddress, CHANNEL_COUNT, PROTOCOL_VERSION);
        if (peer_ == nullptr) {
            return WireOpen::Failed;
        }
        timeoutMs_ = timeoutMs;
        SetTimeouts(peer_, timeoutMs_);
        return WireOpen::Started;
    }

    // peer_ stays set, so Poll must go on being called: it sends what is queued and clears peer_
    // when the disconnect completes.
    void Close() override {
        if (peer_ != nullptr) {
            // "Later": after everything queued has been sent and acknowledged, so the last event raised
            // before leaving still reaches the room (a plain disconnect throws the queue away).
            enet_peer_disconnect_later(peer_, static_cast<enet_uint32>(DisconnectReason::ClientLeaving));
        }
    }

    // The notice is sent at once without waiting for an answer. ENet raises no disconnect event
    // for this call, so peer_ is cleared here and Poll reports no Closed.
    void Drop() override {
        if (peer_ != nullptr) {
            enet_peer_disconnect_now(peer_, static_cast<enet_uint32>(DisconnectReason::ClientLeaving));
            peer_ = nullptr;
        }
    }

    void Vanish() override {
        if (peer_ != nullptr) {
            enet_peer_reset(peer_);  // sends nothing: the relay's peer time-out finds it gone
            peer_ = nullptr;
        }
    }

    bool Send(std::span<const uint8_t> bytes) override {
        if (peer_ == nullptr) {
            return false;
        }
        // ENet copies the bytes into the packet, so the caller may reuse its buffer on return.
        ENetPacket* packet = enet_packet_create(bytes.data(), bytes.size(), ENET_PACKET_FLAG_RELIABLE);
        if (packet == nullptr) {
            return false;
        }
        if (enet_peer_send(peer_, CHANNEL, packet) != 0) {
            // ENet takes the packet over only when the send succeeds; after a failure it is still
            // ours to free.
            enet_packet_destroy(packet);
            return false;
        }
        return true;
    }

    void Flush() override {
        if (host_ != nullptr) {
            enet_host_flush(host_);
        }
    }

    // Gives at most one event a call, so callers repeat it until it returns nothing.
    std::optional<WireEvent> Poll() override {
        ENetEvent event;
        while (host_ != nullptr && enet_host_service(host_, &event, NO_WAIT) > 0) {
            if (event.peer != peer_) {
                // A peer dropped earlier still finishing; nothing of it concerns the connection now.
                if (event.type == ENET_EVENT_TYPE_RECEIVE) {
                    enet_packet_destroy(event.packet);
                }
                continue;
            }
            switch (event.type) {
                case ENET_EVENT_TYPE_CONNECT:
                    SetTimeouts(peer_, timeoutMs_);
                    return WireEvent{WireEvent::Type::Opened, {}, DisconnectReason::Unknown};
                case ENET_EVENT_TYPE_RECEIVE: {
                    WireEvent received{
                        WireEvent::Type::Received,
                        Bytes(event.packet->data, event.packet->data + event.packet->dataLength),
                        DisconnectReason::Unknown};
                    enet_packet_destroy(event.packet);
                    return received;
                }
                case ENET_EVENT_TYPE_DISCONNECT:
                    // ENet has already reset this peer, and a later Send must find no connection.
                    peer_ = nullptr;
                    return WireEvent{WireEvent::Type::Closed, {}, ReasonOf(event.data)};
                case ENET_EVENT_TYPE_NONE:
                    break;
            }
        }
        return std::nullopt;
    }

    int NativeSocket() const override { return host_ != nullptr ? static_cast<int>(host_->socket) : -1; }

    std::string AddressOf(const std::string& host, uint16_t port, uint16_t) const override {
        return host + ":" + std::to_string(port);
    }

  private:
    // Declared before the host and destroyed after the destructor's body has run, so ENet is still
    // initialised while the host is destroyed.
    EnetLibrary library_;
    ENetHost* host_ = nullptr;
    ENetPeer* peer_ = nullptr;
    uint32_t timeoutMs_ = DEFAULT_PEER_TIMEOUT_MS;
};

}  // namespace

std::unique_ptr<RelayWire> MakeRelayWire() {
    return std::make_unique<EnetWire>();
}

}  // namespace net
