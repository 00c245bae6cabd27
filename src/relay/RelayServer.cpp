// The relay server's service loop: connections, validation and rate limits, rooms, relaying, shutdown.
#include "relay/RelayServer.h"

#include <enet/enet.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <array>

namespace relay {
namespace {

using net::ErrorCode;

// Refusals logged per client before the log stays quiet about it (the counters keep counting).
constexpr uint32_t LOGGED_REFUSALS = 3;
// ENet peers beyond maxClients, so a client over the limit can still be told the server is full.
constexpr uint32_t SPARE_PEERS = 16;
constexpr uint32_t ENET_MAX_PEERS = 4095;
// Statistics sent per pass. A change of the counts concerns every client of a game version; sent to all
// of them in one pass it becomes thousands of datagrams (and as many acknowledgements back) that every
// event of that moment waits behind, tens of milliseconds with 2,000 clients.
constexpr size_t STATS_PER_PASS = 32;
// The wait of a pass while a round of statistics is under way, so an idle server still ends it soon.
constexpr uint32_t STATS_ROUND_WAIT_MS = 1;
// Matchmaking a pass may do before it returns to relaying; a join costs at most one walk of its lobby.
constexpr auto MATCHMAKING_BUDGET = std::chrono::microseconds(500);
// Messages a client may send while its join waits; they are handled, in order, after it.
constexpr size_t MAX_DEFERRED = 64;
// How often the handshake and Hello deadlines are checked.
constexpr auto GUARD_INTERVAL = std::chrono::milliseconds(100);

ActorId ActorOf(const ENetPeer* peer) {
    return static_cast<ActorId>(reinterpret_cast<uintptr_t>(peer->data));
}

std::string AddressOf(const ENetPeer* peer) {
    std::array<char, 64> ip{};
    if (enet_address_get_host_ip(&peer->address, ip.data(), ip.size()) != 0) {
        return "?";
    }
    return fmt::format("{}:{}", ip.data(), peer->address.port);
}

// Texts from clients go to the log with control characters replaced, so no client can forge log lines.
std::string Printable(std::string_view text) {
    std::string result(text);
    for (char& c : result) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
            c = '?';
        }
    }
    return result;
}

void SetTimeouts(ENetPeer* peer, uint32_t timeoutMs) {
    enet_peer_timeout(peer, 0, std::max<uint32_t>(timeoutMs / 2, 1), std::max<uint32_t>(timeoutMs, 1));
}

ENetPacket* PacketOf(const net::ServerMessage& message) {
    net::Bytes bytes = net::Encode(message);
    return enet_packet_create(bytes.data(), bytes.size(), ENET_PACKET_FLAG_RELIABLE);
}

}  // namespace

RelayServer::RelayServer(ServerOptions options)
    : options_(std::move(options)), rooms_(options_.maxRooms, options_.seed) {
    options_.maxClients = std::min(options_.maxClients, ENET_MAX_PEERS - SPARE_PEERS);
}

RelayServer::~RelayServer() {
    if (host_ != nullptr) {
        enet_host_destroy(host_);
    }
}

bool RelayServer::Start() {
    if (!library_.Ok()) {
        spdlog::error("relay: ENet could not be initialised");
        return false;
    }
    ENetAddress address{};
    if (enet_address_set_host_ip(&address, options_.bind.c_str()) != 0) {
        spdlog::error("relay: bind address '{}' is not a numeric IPv4 address", options_.bind);
        return false;
    }
    address.port = options_.port;
    host_ = enet_host_create(&address, options_.maxClients + SPARE_PEERS, net::CHANNEL_COUNT, 0, 0);
    if (host_ == nullptr) {
        spdlog::error("relay: cannot listen on {}:{} (in use or not permitted)", options_.bind,
                      options_.port);
        return false;
    }
    host_->maximumPacketSize = net::ENET_PACKET_LIMIT;
    host_->maximumWaitingData = net::ENET_WAITING_DATA_LIMIT;
    // ENet itself ignores connects from an address holding this many peers, before any slot is taken.
    host_->duplicatePeers = options_.maxPerAddress;
    ENetAddress bound{};
    enet_socket_get_address(host_->socket, &bound);
    port_ = bound.port;
    const auto now = Clock::now();
    nextStats_ = now + std::chrono::milliseconds(options_.statsIntervalMs);
    nextSummary_ = now + std::chrono::milliseconds(options_.summaryIntervalMs);
    lastServiceEnd_ = now;
    spdlog::info("relay: listening on {}:{} (protocol {}, at most {} clients and {} rooms, {} per address)",
                 options_.bind, port_, net::PROTOCOL_VERSION, options_.maxClients, options_.maxRooms,
                 options_.maxPerAddress);
    return true;
}

void RelayServer::Run(const std::function<bool()>& stopRequested) {
    while (!stopRequested()) {
        Poll(10);
    }
    Shutdown();
}

void RelayServer::Poll(uint32_t timeoutMs) {
    if (host_ == nullptr) {
        return;
    }
    // enet_host_service sends to and reads for every peer, so it runs once per pass: a pass takes every
    // datagram that has arrived (the events of the batch come from enet_host_check_events), and a call
    // that would find nothing costs as much as one that finds a batch.
    ENetEvent event;
    uint32_t wait = !joins_.empty() ? 0 : statsRound_ ? std::min(timeoutMs, STATS_ROUND_WAIT_MS) : timeoutMs;
    NoteServiceGap(Clock::now());
    int serviced = enet_host_service(host_, &event, wait);
    lastServiceEnd_ = Clock::now();
    if (serviced > 0) {
        do {
            Dispatch(event);
        } while (enet_host_check_events(host_, &event) > 0);
    }
    RunMatchmaking();
    auto now = Clock::now();
    if (now >= nextGuardCheck_) {
        CheckHandshakes(now);
        CheckHellos(now);
        nextGuardCheck_ = now + GUARD_INTERVAL;
    }
    if (now >= nextSummary_) {
        LogSummary(now);
    }
    if (!statsRound_ && now >= nextStats_) {
        statsRound_ = true;
        statsBucket_ = 0;
        statsBuckets_ = clients_.bucket_count();
        nextStats_ = now + std::chrono::milliseconds(options_.statsIntervalMs);
    }
    if (statsRound_) {
        statsRound_ = SendStats();
    }
}

void RelayServer::Dispatch(ENetEvent& event) {
    switch (event.type) {
        case ENET_EVENT_TYPE_CONNECT:
            OnConnect(event.peer);
            break;
        case ENET_EVENT_TYPE_RECEIVE: {
            Client* client = Find(ActorOf(event.peer));
            if (client != nullptr) {
                OnReceive(*client, event.channelID, event.packet->flags,
                          {event.packet->data, event.packet->dataLength});
            }
            enet_packet_destroy(event.packet);
            break;
        }
        case ENET_EVENT_TYPE_DISCONNECT:
            OnDisconnect(event.peer, event.data);
            break;
        case ENET_EVENT_TYPE_NONE:
            break;
    }
}

void RelayServer::Shutdown() {
    if (host_ == nullptr) {
        return;
    }
    spdlog::info("relay: shutting down, telling {} clients", clients_.size());
    for (auto& [actor, client] : clients_) {
        enet_peer_disconnect(client.peer, static_cast<enet_uint32>(net::DisconnectReason::ServerShutdown));
    }
    auto deadline = Clock::now() + std::chrono::milliseconds(options_.shutdownGraceMs);
    ENetEvent event;
    while (!clients_.empty() && Clock::now() < deadline) {
        if (enet_host_service(host_, &event, 10) > 0) {
            if (event.type == ENET_EVENT_TYPE_DISCONNECT) {
                clients_.erase(ActorOf(event.peer));
            } else if (event.type == ENET_EVENT_TYPE_CONNECT) {
                event.peer->data = nullptr;  // arrived too late: told at once
                enet_peer_disconnect(event.peer,
                                     static_cast<enet_uint32>(net::DisconnectReason::ServerShutdown));
            } else if (event.type == ENET_EVENT_TYPE_RECEIVE) {
                enet_packet_destroy(event.packet);
            }
        }
    }
    enet_host_flush(host_);
    enet_host_destroy(host_);
    host_ = nullptr;
    const auto& c = counters_;
    spdlog::info(
        "relay: stopped; connections={} departures={} drops={} messages_in={} events_relayed={} refused={} "
        "rate_limited={} kicked={} server_full={} rooms_created={} rooms_removed={} handshakes_expired={} "
        "hello_timeouts={}",
        c.connections, c.departures, c.drops, c.messagesIn, c.eventsRelayed, c.refusedMessages, c.rateLimited,
        c.kicked, c.serverFull, c.roomsCreated, c.roomsRemoved, c.handshakesExpired, c.helloTimeouts);
}

void RelayServer::OnConnect(ENetPeer* peer) {
    SetTimeouts(peer, options_.peerTimeoutMs);
    if (clients_.size() >= options_.maxClients) {
        ++counters_.serverFull;
        peer->data = nullptr;
        if (guardLog_.Allow(Clock::now())) {
            spdlog::warn("relay: refused {}: server full ({} clients){}", AddressOf(peer), clients_.size(),
                         guardLog_.Note());
        }
        enet_peer_disconnect_later(peer, static_cast<enet_uint32>(net::DisconnectReason::ServerFull));
        return;
    }
    ActorId actor = nextActor_++;
    if (nextActor_ > static_cast<ActorId>(INT32_MAX)) {
        nextActor_ = 1;  // after two billion connections; the old numbers are long gone
    }
    peer->data = reinterpret_cast<void*>(static_cast<uintptr_t>(actor));
    const auto now = Clock::now();
    Client client{actor, peer, AddressOf(peer),
                  CreditBucket(options_.rateCredits, options_.rateCreditsPerSecond, now), now};
    ++counters_.connections;
    spdlog::debug("relay: client #{} connected from {}", actor, client.address);
    clients_.insert_or_assign(actor, std::move(client));
    helloDeadlines_.emplace_back(actor, now + std::chrono::milliseconds(options_.helloTimeoutMs));
}

void RelayServer::OnReceive(Client& client, uint8_t channel, uint32_t flags, std::span<const uint8_t> bytes) {
    ++counters_.messagesIn;
    if (client.kicked) {
        return;
    }
    const auto now = Clock::now();
    if (!client.credits.Take(now, stallAllowance_)) {
        ++counters_.rateLimited;
        // Judged over a window: a flood paced to win back a credit now and then is still a flood.
        if (now - client.floodWindowStart >= std::chrono::milliseconds(options_.floodWindowMs)) {
            client.floodWindowStart = now;
            client.refusedInWindow = 0;
        }
        if (client.refusedInWindow++ == 0) {
            Send(client, net::Error{ErrorCode::RateLimited, "too many messages: slow down"});
            if (rateLog_.Allow(now)) {
                spdlog::warn("relay: client #{} ({}) is over its message rate{}", client.actor,
                             client.address, rateLog_.Note());
            }
        }
        if (client.refusedInWindow >= options_.floodKickAfter) {
            Kick(client, net::DisconnectReason::Kicked, "flooding");
        }
        return;
    }
    if (channel != net::CHANNEL || (flags & ENET_PACKET_FLAG_RELIABLE) == 0) {
        Refuse(client, ErrorCode::Malformed, "messages must be reliable on channel 0", true);
        return;
    }
    auto decoded = net::DecodeClientMessage(bytes);
    if (auto* error = std::get_if<net::DecodeError>(&decoded)) {
        Refuse(client, error->code, error->message, true);
        if (!client.ready) {
            // Most likely a bad Hello (nickname, version, properties): the client cannot go on.
            Kick(client, net::DisconnectReason::Kicked, "refused before its Hello was accepted");
        }
        return;
    }
    Handle(client, std::move(std::get<net::ClientMessage>(decoded)));
}

void RelayServer::OnDisconnect(ENetPeer* peer, uint32_t data) {
    ActorId actor = ActorOf(peer);
    peer->data = nullptr;
    Client* client = Find(actor);
    if (client == nullptr) {
        return;
    }
    bool graceful = data == static_cast<uint32_t>(net::DisconnectReason::ClientLeaving);
    ++(graceful ? counters_.departures : counters_.drops);
    spdlog::debug("relay: client #{} '{}' {}", actor, Printable(client->nickname),
                  client->kicked ? "disconnected after a kick"
                  : graceful     ? "disconnected"
                                 : "dropped (timeout)");
    Forget(actor);
}

void RelayServer::Forget(ActorId actor) {
    Client* client = Find(actor);
    if (client == nullptr) {
        return;
    }
    LeaveRoom(*client);
    if (client->ready) {
        auto it = versionStats_.find(client->gameVersion);
        if (it != versionStats_.end() && --it->second.online == 0) {
            versionStats_.erase(it);
        }
    }
    clients_.erase(actor);
}

void RelayServer::Handle(Client& client, net::ClientMessage message) {
    if (client.joinPending) {
        // Kept in order behind the join, so nothing acts on a room the client is about to enter or not.
        if (client.deferred.size() >= MAX_DEFERRED) {
            Refuse(client, ErrorCode::RateLimited, "too many messages while a join is under way", false);
        } else {
            client.deferred.push_back(std::move(message));
        }
        return;
    }
    if (auto* hello = std::get_if<net::Hello>(&message)) {
        HandleHello(client, std::move(*hello));
        return;
    }
    if (!client.ready) {
        Refuse(client, ErrorCode::NotReady, "say Hello first", true);
        return;
    }
    if (auto* join = std::get_if<net::JoinRandom>(&message)) {
        QueueJoin(client, std::move(*join));
    } else if (auto* create = std::get_if<net::CreateRoom>(&message)) {
        HandleCreateRoom(client, *create);
    } else if (auto* joinOrCreate = std::get_if<net::JoinOrCreate>(&message)) {
        QueueJoin(client, std::move(*joinOrCreate));
    } else if (std::holds_alternative<net::LeaveRoom>(message)) {
        if (client.room.empty()) {
            Refuse(client, ErrorCode::NotInRoom, "LeaveRoom outside a room", false);
        } else {
            LeaveRoom(client);
        }
    } else if (auto* setOpen = std::get_if<net::SetRoomOpen>(&message)) {
        Room* room = client.room.empty() ? nullptr : rooms_.Find(client.room);
        if (room == nullptr) {
            Refuse(client, ErrorCode::NotInRoom, "SetRoomOpen outside a room", false);
            return;
        }
        if (room->master != client.actor) {
            // Only the master decides who may still come in.
            Refuse(client, ErrorCode::NotMaster, "only the room's master opens or closes it", false);
            return;
        }
        rooms_.SetOpen(*room, setOpen->isOpen);
        spdlog::debug("relay: room '{}' {} by #{}", Printable(room->name), room->isOpen ? "opened" : "closed",
                      client.actor);
        SendToMembers(*room, 0, net::RoomUpdated{room->isOpen});
    } else if (auto* raise = std::get_if<net::RaiseEvent>(&message)) {
        HandleRaiseEvent(client, std::move(*raise));
    }
}

void RelayServer::HandleHello(Client& client, net::Hello hello) {
    if (client.ready) {
        Refuse(client, ErrorCode::NotReady, "Hello was already received", true);
        return;
    }
    if (hello.version != net::PROTOCOL_VERSION) {
        ++counters_.refusedMessages;
        Send(client,
             net::Error{ErrorCode::ProtocolMismatch, fmt::format("this server speaks protocol {}, not {}",
                                                                 net::PROTOCOL_VERSION, hello.version)});
        Kick(client, net::DisconnectReason::ProtocolMismatch, "protocol mismatch");
        return;
    }
    client.ready = true;
    client.gameVersion = std::move(hello.gameVersion);
    client.nickname = std::move(hello.nickname);
    client.properties = std::move(hello.properties);
    ++versionStats_[client.gameVersion].online;
    client.lastStats = StatsFor(client.gameVersion);
    spdlog::debug("relay: client #{} ready as '{}' (game version '{}')", client.actor,
                  Printable(client.nickname), Printable(client.gameVersion));
    Send(client, net::Welcome{net::PROTOCOL_VERSION, client.actor, client.lastStats.playersInRooms,
                              client.lastStats.playersOnline});
}

void RelayServer::QueueJoin(Client& client, std::variant<net::JoinRandom, net::JoinOrCreate> request) {
    if (!client.room.empty()) {
        const auto operation = std::holds_alternative<net::JoinRandom>(request)
                                   ? net::MessageType::JoinRandom
                                   : net::MessageType::JoinOrCreate;
        Send(client, net::Failed{operation, ErrorCode::AlreadyInRoom, "already in a room"});
        return;
    }
    client.joinPending = true;
    joins_.push_back({client.actor, std::move(request)});
}

void RelayServer::RunMatchmaking() {
    const auto deadline = Clock::now() + MATCHMAKING_BUDGET;
    bool first = true;
    while (!joins_.empty() && (first || Clock::now() < deadline)) {
        first = false;
        PendingJoin join = std::move(joins_.front());
        joins_.pop_front();
        Client* client = Find(join.actor);
        if (client == nullptr || client->kicked) {
            continue;
        }
        client->joinPending = false;
        if (const auto* random = std::get_if<net::JoinRandom>(&join.request)) {
            Join(*client, *random);
        } else {
            JoinOrCreate(*client, std::get<net::JoinOrCreate>(join.request));
        }
        while (!client->joinPending && !client->kicked && !client->deferred.empty()) {
            net::ClientMessage next = std::move(client->deferred.front());
            client->deferred.erase(client->deferred.begin());
            Handle(*client, std::move(next));
        }
    }
    counters_.joinsDeferred += joins_.size();
}

void RelayServer::Join(Client& client, const net::JoinRandom& request) {
    if (!client.room.empty()) {
        Send(client,
             net::Failed{net::MessageType::JoinRandom, ErrorCode::AlreadyInRoom, "already in a room"});
        return;
    }
    auto result = rooms_.JoinRandom(client.actor, client.gameVersion, request);
    if (auto* refusal = std::get_if<Refusal>(&result)) {
        spdlog::debug("relay: join of #{} failed: {}", client.actor, refusal->message);
        Send(client, net::Failed{net::MessageType::JoinRandom, refusal->code, refusal->message});
        return;
    }
    const Room& room = *std::get<const Room*>(result);
    spdlog::debug("relay: #{} joined room '{}' ({}/{})", client.actor, Printable(room.name),
                  room.members.size(), room.maxPlayers);
    EnterRoom(client, room);
    SendToMembers(room, client.actor, net::PlayerEntered{InfoOf(client)});
}

void RelayServer::HandleCreateRoom(Client& client, const net::CreateRoom& request) {
    if (!client.room.empty()) {
        Send(client,
             net::Failed{net::MessageType::CreateRoom, ErrorCode::AlreadyInRoom, "already in a room"});
        return;
    }
    auto result = rooms_.Create(client.actor, client.gameVersion, request);
    if (auto* refusal = std::get_if<Refusal>(&result)) {
        spdlog::debug("relay: room creation by #{} refused: {}", client.actor, refusal->message);
        Send(client, net::Failed{net::MessageType::CreateRoom, refusal->code, refusal->message});
        return;
    }
    const Room& room = *std::get<const Room*>(result);
    ++counters_.roomsCreated;
    spdlog::debug("relay: #{} created room '{}' (max {}, {}, {})", client.actor, Printable(room.name),
                  room.maxPlayers, room.isVisible ? "visible" : "invisible", room.isOpen ? "open" : "closed");
    EnterRoom(client, room);
}

void RelayServer::JoinOrCreate(Client& client, const net::JoinOrCreate& request) {
    if (!client.room.empty()) {
        Send(client,
             net::Failed{net::MessageType::JoinOrCreate, ErrorCode::AlreadyInRoom, "already in a room"});
        return;
    }
    auto result = rooms_.JoinOrCreate(client.actor, client.gameVersion, request);
    if (auto* refusal = std::get_if<Refusal>(&result)) {
        spdlog::debug("relay: join-or-create of #{} refused: {}", client.actor, refusal->message);
        Send(client, net::Failed{net::MessageType::JoinOrCreate, refusal->code, refusal->message});
        return;
    }
    const Placement placement = std::get<Placement>(result);
    const Room& room = *placement.room;
    if (placement.created) {
        ++counters_.roomsCreated;
        spdlog::debug("relay: #{} created room '{}' to wait in", client.actor, Printable(room.name));
        EnterRoom(client, room);
        return;
    }
    spdlog::debug("relay: #{} joined room '{}' ({}/{})", client.actor, Printable(room.name),
                  room.members.size(), room.maxPlayers);
    EnterRoom(client, room);
    SendToMembers(room, client.actor, net::PlayerEntered{InfoOf(client)});
}

void RelayServer::HandleRaiseEvent(Client& client, net::RaiseEvent request) {
    Room* room = client.room.empty() ? nullptr : rooms_.Find(client.room);
    if (room == nullptr) {
        Refuse(client, ErrorCode::NotInRoom, "RaiseEvent outside a room", false);
        return;
    }
    SendToMembers(*room, client.actor, net::Event{request.code, std::move(request.content), client.actor});
    counters_.eventsRelayed += room->members.size() - 1;
}

void RelayServer::EnterRoom(Client& client, const Room& room) {
    client.room = room.name;
    ++versionStats_[client.gameVersion].inRooms;
    net::RoomJoined joined{room.name, room.maxPlayers, room.isOpen, room.isVisible, room.master, {}, {}};
    for (const auto& name : room.lobbyPropertyNames) {
        if (auto it = room.properties.find(name); it != room.properties.end()) {
            joined.properties.insert(*it);
        }
    }
    for (ActorId member : room.members) {
        if (member == client.actor) {
            continue;
        }
        if (const Client* other = Find(member)) {
            joined.players.push_back(InfoOf(*other));
        }
    }
    Send(client, joined);
}

void RelayServer::LeaveRoom(Client& client) {
    if (client.room.empty()) {
        return;
    }
    std::string roomName = std::move(client.room);
    client.room.clear();
    --versionStats_[client.gameVersion].inRooms;
    Departure departure = rooms_.Leave(client.actor, roomName);
    if (departure.room == nullptr) {
        ++counters_.roomsRemoved;
        spdlog::debug("relay: room '{}' removed (empty)", Printable(roomName));
        return;
    }
    SendToMembers(*departure.room, 0, net::PlayerLeft{client.actor, departure.master});
}

void RelayServer::Refuse(Client& client, ErrorCode code, const std::string& message, bool strike) {
    ++counters_.refusedMessages;
    if (strike) {
        ++client.strikes;
    }
    if (client.loggedRefusals < LOGGED_REFUSALS && refusalLog_.Allow(Clock::now())) {
        ++client.loggedRefusals;
        spdlog::warn("relay: refused a message of #{} ({}): {}{}", client.actor, client.address, message,
                     refusalLog_.Note());
    }
    Send(client, net::Error{code, message});
    if (client.strikes >= options_.maxStrikes) {
        Kick(client, net::DisconnectReason::Kicked, "too many bad messages");
    }
}

void RelayServer::Kick(Client& client, net::DisconnectReason reason, const std::string& why) {
    if (client.kicked) {
        return;
    }
    ++counters_.kicked;
    client.kicked = true;
    if (kickLog_.Allow(Clock::now())) {
        spdlog::warn("relay: disconnecting #{} ({}): {}{}", client.actor, client.address, why,
                     kickLog_.Note());
    }
    // Leave at once, so the others of the room hear of it without waiting for the peer to confirm.
    LeaveRoom(client);
    enet_peer_disconnect_later(client.peer, static_cast<enet_uint32>(reason));
}

bool RelayServer::SendStats() {
    if (clients_.bucket_count() != statsBuckets_) {
        // Rehashed since the last pass: start over, so nobody is skipped (the up to date cost no sending).
        statsBucket_ = 0;
        statsBuckets_ = clients_.bucket_count();
    }
    size_t sent = 0;
    while (statsBucket_ < statsBuckets_ && sent < STATS_PER_PASS) {
        for (auto it = clients_.begin(statsBucket_); it != clients_.end(statsBucket_); ++it) {
            Client& client = it->second;
            if (!client.ready || client.kicked) {
                continue;
            }
            net::Stats stats = StatsFor(client.gameVersion);
            if (stats.playersInRooms != client.lastStats.playersInRooms ||
                stats.playersOnline != client.lastStats.playersOnline) {
                client.lastStats = stats;
                Send(client, stats);
                ++sent;
            }
        }
        ++statsBucket_;
    }
    return statsBucket_ < statsBuckets_;
}

void RelayServer::Send(Client& client, const net::ServerMessage& message) {
    ENetPacket* packet = PacketOf(message);
    if (packet != nullptr && enet_peer_send(client.peer, net::CHANNEL, packet) != 0) {
        enet_packet_destroy(packet);
    }
}

void RelayServer::SendToMembers(const Room& room, ActorId except, const net::ServerMessage& message) {
    // One packet shared by every receiver; ENet frees it after the last has sent it.
    ENetPacket* packet = PacketOf(message);
    if (packet == nullptr) {
        return;
    }
    for (ActorId member : room.members) {
        Client* receiver = member == except ? nullptr : Find(member);
        if (receiver != nullptr && !receiver->kicked) {
            enet_peer_send(receiver->peer, net::CHANNEL, packet);
        }
    }
    if (packet->referenceCount == 0) {
        enet_packet_destroy(packet);
    }
}

RelayServer::Client* RelayServer::Find(ActorId actor) {
    auto it = clients_.find(actor);
    return it == clients_.end() ? nullptr : &it->second;
}

net::PlayerInfo RelayServer::InfoOf(const Client& client) const {
    return {client.actor, client.nickname, client.properties};
}

net::Stats RelayServer::StatsFor(const std::string& gameVersion) const {
    auto it = versionStats_.find(gameVersion);
    if (it == versionStats_.end()) {
        return {};
    }
    return {it->second.inRooms, it->second.online};
}

}  // namespace relay
