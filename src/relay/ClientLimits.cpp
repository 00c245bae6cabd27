// The client layer's guards against cheap resource attacks: the Hello deadline, rate judgement after the
// server's own stalls, and the info summary.
#include <spdlog/spdlog.h>

#include "relay/Clients.h"

namespace relay {
namespace {

// A pass that starts this much later than the previous one ended is a stall of the server's own.
constexpr auto STALL_THRESHOLD = std::chrono::milliseconds(50);
// How long after a stall its allowance lasts: the backlog it built up takes a few passes to read.
constexpr auto STALL_DRAIN_TIME = std::chrono::seconds(1);
constexpr auto MAX_STALL_ALLOWANCE = std::chrono::seconds(30);

}  // namespace

void Clients::NoteReadStart(Clock::time_point start) {
    const auto gap = start - lastServiceEnd_;
    if (gap > STALL_THRESHOLD) {
        // The clients' messages of that time arrive together now: let their buckets hold the refill of
        // the gap, for as long as it takes to read them.
        stallAllowance_ = std::min<Clock::duration>(stallAllowance_ + gap, MAX_STALL_ALLOWANCE);
        stallAllowanceUntil_ = start + gap + STALL_DRAIN_TIME;
    } else if (stallAllowance_ != Clock::duration{} && start >= stallAllowanceUntil_) {
        stallAllowance_ = {};
    }
}

void Clients::CheckHellos(Clock::time_point now) {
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
        transport_.Drop(client->connection, net::DisconnectReason::Kicked);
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

void Clients::StartIdle(Client& client, Clock::time_point now) {
    client.idleSince = now;
    idleDeadlines_.emplace_back(client.actor, now + std::chrono::milliseconds(options_.idleTimeoutMs));
}

void Clients::CheckIdle(Clock::time_point now) {
    const auto limit = std::chrono::milliseconds(options_.idleTimeoutMs);
    uint64_t dropped = 0;
    while (!idleDeadlines_.empty() && idleDeadlines_.front().second <= now) {
        const ActorId actor = idleDeadlines_.front().first;
        idleDeadlines_.pop_front();
        Client* client = Find(actor);
        // A later entry stands for a client that has been in a room since this one was set.
        if (client == nullptr || client->kicked || !client->room.empty() || client->joinPending ||
            now - client->idleSince < limit) {
            continue;
        }
        // Told why, gracefully: the game shows it as a failed connection and connects again to search.
        client->kicked = true;
        transport_.Disconnect(client->connection, net::DisconnectReason::Idle);
        ++dropped;
    }
    counters_.idleTimeouts += dropped;
    if (dropped > 0 && guardLog_.Allow(now)) {
        spdlog::info("relay: disconnected {} clients that were in no room for {} ms{}", dropped,
                     options_.idleTimeoutMs, guardLog_.Note());
    }
}

bool Clients::SlotFor(const std::string& host) const {
    const uint64_t reserved = uint64_t{options_.maxClients} * options_.reservedPercent / 100;
    if (clients_.size() + reserved < options_.maxClients) {
        return true;
    }
    const auto it = perHost_.find(host);
    return it == perHost_.end() || it->second < options_.fewPerAddress;
}

void Clients::GiveBackSeat(Client& client) {
    if (!client.keptSeat.empty()) {
        lobby_.GiveBackSeat(client.keptSeat);
        client.keptSeat.clear();
    }
}

void Clients::RefuseAfterRedirect(Client& client, net::MessageType operation) {
    // An honest client leaves for the relay it was sent to. One that stays and joins again would hold a
    // waiting player's seat away from the searches of others: its seat goes back, this join is refused,
    // and it earns a strike, so it holds a seat at most every other join and not for long.
    GiveBackSeat(client);
    ++counters_.refusedMessages;
    ++client.strikes;
    Send(client, net::Failed{operation, net::ErrorCode::RateLimited,
                             "joined again after a redirect: follow it instead"});
    if (client.strikes >= options_.maxStrikes) {
        Kick(client, net::DisconnectReason::Kicked,
             "joins again and again instead of following its redirects");
    }
}

void Clients::LogSummary(Clock::time_point now) {
    nextSummary_ = now + std::chrono::milliseconds(options_.summaryIntervalMs);
    const ServerCounters& c = counters_;
    const ServerCounters& was = summarized_;
    if (c.connections == was.connections && c.messagesIn == was.messagesIn && c.drops == was.drops) {
        return;  // an idle server stays quiet
    }
    spdlog::info(
        "relay: {} clients, {} rooms; in the last {} s: {} connected, {} left, {} dropped, {} kicked, {} "
        "messages, {} events relayed, {} refused, {} rate-limited, {} handshakes expired, {} without Hello",
        clients_.size(), lobby_.RoomCount(), options_.summaryIntervalMs / 1000,
        c.connections - was.connections, c.departures - was.departures, c.drops - was.drops,
        c.kicked - was.kicked, c.messagesIn - was.messagesIn, c.eventsRelayed - was.eventsRelayed,
        c.refusedMessages - was.refusedMessages, c.rateLimited - was.rateLimited,
        c.handshakesExpired - was.handshakesExpired, c.helloTimeouts - was.helloTimeouts);
    summarized_ = counters_;
}

}  // namespace relay
