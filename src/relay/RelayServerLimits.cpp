// The relay server's guards against cheap resource attacks: handshake and Hello deadlines, the
// connection limit per address, rate judgement after the server's own stalls, and the info summary.
#include <enet/enet.h>
#include <spdlog/spdlog.h>

#include <array>
#include <unordered_map>

#include "relay/RelayServer.h"

namespace relay {
namespace {

// A pass that starts this much later than the previous one ended is a stall of the server's own.
constexpr auto STALL_THRESHOLD = std::chrono::milliseconds(50);
// How long after a stall its allowance lasts: the backlog it built up takes a few passes to read.
constexpr auto STALL_DRAIN_TIME = std::chrono::seconds(1);
constexpr auto MAX_STALL_ALLOWANCE = std::chrono::seconds(30);

std::string HostOf(enet_uint32 host) {
    ENetAddress address{host, 0};
    std::array<char, 64> ip{};
    return enet_address_get_host_ip(&address, ip.data(), ip.size()) == 0 ? ip.data() : "?";
}

}  // namespace

void RelayServer::NoteServiceGap(Clock::time_point serviceStart) {
    const auto gap = serviceStart - lastServiceEnd_;
    if (gap > STALL_THRESHOLD) {
        // The clients' messages of that time arrive together now: let their buckets hold the refill of
        // the gap, for as long as it takes to read them.
        stallAllowance_ = std::min<Clock::duration>(stallAllowance_ + gap, MAX_STALL_ALLOWANCE);
        stallAllowanceUntil_ = serviceStart + gap + STALL_DRAIN_TIME;
    } else if (stallAllowance_ != Clock::duration{} && serviceStart >= stallAllowanceUntil_) {
        stallAllowance_ = {};
    }
}

void RelayServer::CheckHandshakes(Clock::time_point now) {
    // ENet holds a half-open connection for up to 30 s; the relay's own timeouts start only when it
    // completes, so the deadline of a handshake is kept here, per peer slot.
    handshakes_.resize(host_->peerCount);
    std::unordered_map<enet_uint32, uint32_t> perAddress;
    uint64_t expired = 0;
    const auto deadline = std::chrono::milliseconds(options_.handshakeTimeoutMs);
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
    counters_.handshakesExpired += expired;
    if (expired > 0 && guardLog_.Allow(now)) {
        spdlog::warn("relay: dropped {} connections that did not complete their handshake within {} ms{}",
                     expired, options_.handshakeTimeoutMs, guardLog_.Note());
    }
    for (const auto& [host, count] : perAddress) {
        if (count >= options_.maxPerAddress && guardLog_.Allow(now)) {
            spdlog::warn("relay: {} holds {} connections, its limit: further connects from it are ignored{}",
                         HostOf(host), count, guardLog_.Note());
        }
    }
}

void RelayServer::CheckHellos(Clock::time_point now) {
    uint64_t dropped = 0;
    while (!helloDeadlines_.empty() && helloDeadlines_.front().second <= now) {
        const ActorId actor = helloDeadlines_.front().first;
        helloDeadlines_.pop_front();
        Client* client = Find(actor);
        if (client == nullptr || client->ready || client->kicked) {
            continue;
        }
        // Dropped at once: a silent peer would not acknowledge a graceful disconnect, and its slot is
        // what it is after.
        client->peer->data = nullptr;
        enet_peer_disconnect_now(client->peer, static_cast<enet_uint32>(net::DisconnectReason::Kicked));
        Forget(actor);
        ++dropped;
    }
    counters_.helloTimeouts += dropped;
    counters_.kicked += dropped;
    if (dropped > 0 && guardLog_.Allow(now)) {
        spdlog::warn("relay: dropped {} connections that sent no Hello within {} ms{}", dropped,
                     options_.helloTimeoutMs, guardLog_.Note());
    }
}

void RelayServer::LogSummary(Clock::time_point now) {
    nextSummary_ = now + std::chrono::milliseconds(options_.summaryIntervalMs);
    const ServerCounters& c = counters_;
    const ServerCounters& was = summarized_;
    if (c.connections == was.connections && c.messagesIn == was.messagesIn && c.drops == was.drops) {
        return;  // an idle server stays quiet
    }
    spdlog::info(
        "relay: {} clients, {} rooms; in the last {} s: {} connected, {} left, {} dropped, {} kicked, {} "
        "messages, {} events relayed, {} refused, {} rate-limited, {} handshakes expired, {} without Hello",
        clients_.size(), rooms_.RoomCount(), options_.summaryIntervalMs / 1000,
        c.connections - was.connections, c.departures - was.departures, c.drops - was.drops,
        c.kicked - was.kicked, c.messagesIn - was.messagesIn, c.eventsRelayed - was.eventsRelayed,
        c.refusedMessages - was.refusedMessages, c.rateLimited - was.rateLimited,
        c.handshakesExpired - was.handshakesExpired, c.helloTimeouts - was.helloTimeouts);
    summarized_ = counters_;
}

}  // namespace relay
