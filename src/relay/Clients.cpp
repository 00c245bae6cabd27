// The relay's clients: validation and rate limits, Hello, joins, rooms, relaying and statistics.
#include "relay/Clients.h"

#include <spdlog/spdlog.h>

#include <algorithm>

#include "core/Expects.h"

namespace relay {
namespace {

using net::ErrorCode;

// Refusals logged per client before the log stays quiet about it (the counters keep counting).
constexpr uint32_t LOGGED_REFUSALS = 3;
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
// How often the Hello deadlines are checked.
constexpr auto GUARD_INTERVAL = std::chrono::milliseconds(100);

// Texts from clients go to the log with control characters replaced, so no client can forge log lines.
std::string Printable(std::string_view text) {
    std::string result(text);
    for (char& c : result) {
        // The cast matters where char is signed: a UTF-8 byte such as 0xC3 would then be negative,
        // compare below 0x20 and turn into '?'. As unsigned values, the bytes from 0x80 up pass
        // unchanged.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
            c = '?';
        }
    }
    return result;
}

// The IPv4 address of a transport's "address:port".
std::string HostOf(const std::string& address) {
    return address.substr(0, address.rfind(':'));
}

}  // namespace

Clients::Clients(const ServerOptions& options, Transport& transport, Lobby& lobby, ServerCounters& counters)
    : options_(options), transport_(transport), lobby_(lobby), counters_(counters) {}

void Clients::Begin(Clock::time_point now) {
    // The first statistics and the first summary come a full interval after the start.
    // lastServiceEnd_ needs a value here because NoteReadStart measures its gap from it, and a gap
    // from some earlier time would pass for a stall.
    nextStats_ = now + std::chrono::milliseconds(options_.statsIntervalMs);
    nextSummary_ = now + std::chrono::milliseconds(options_.summaryIntervalMs);
    lastServiceEnd_ = now;
}

uint32_t Clients::Wait(uint32_t timeoutMs) const {
    // Queued joins win over everything: with a wait of 0 the next pass goes on with them at once.
    // During a statistics round the wait is only ever shortened, so a caller's timeout of 0 stays
    // 0.
    return !joins_.empty() ? 0 : statsRound_ ? std::min(timeoutMs, STATS_ROUND_WAIT_MS) : timeoutMs;
}

void Clients::Tick() {
    // Runs before the clock is read, so the deadlines below are judged by the time after the
    // joins, not before them.
    RunMatchmaking();
    const auto now = Clock::now();
    // Not tied to the guard interval: Number only lists a session that overflowed, and it is this
    // call that ends it, in the next pass.
    CheckSessions(now);
    if (now >= nextGuardCheck_) {
        CheckHellos(now);
        CheckIdle(now);
        CheckCodes(now);
        nextGuardCheck_ = now + GUARD_INTERVAL;
    }
    if (now >= nextSummary_) {
        LogSummary(now);
    }
    // A new round starts only when the last one has reached its end. Its progress is a bucket
    // number rather than an iterator, because clients come and go between passes. The next round
    // is due an interval after this one starts, so a round longer than that is followed by another
    // without a pause.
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

void Clients::OnConnected(ConnectionId connection, const std::string& address) {
    const std::string host = HostOf(address);
    // SlotFor keeps a share of the slots for addresses with few clients. With maxClients 100 and
    // reservedPercent 10, the 90th client still enters freely (89 + 10 < 100), but with 90 inside
    // the address must hold fewer than fewPerAddress. The plain size test is still needed, since
    // SlotFor lets such an address in however full the server is.
    if (clients_.size() >= options_.maxClients || !SlotFor(host)) {
        ++counters_.serverFull;
        // True when slots were left but kept back for other addresses; added to the counter below
        // it counts as 1 or 0.
        const bool reserved = clients_.size() < options_.maxClients;
        counters_.reservedRefusals += reserved;
        if (guardLog_.Allow(Clock::now())) {
            spdlog::warn("relay: refused {}: server full ({} clients{}){}", address, clients_.size(),
                         reserved ? ", the rest kept for addresses holding few" : "", guardLog_.Note());
        }
        transport_.Disconnect(connection, net::DisconnectReason::ServerFull);
        return;
    }
    // Counted only once the connection is accepted. Forget takes it back, or HandleResume when a
    // session moves to another connection; a path that removes a client without doing so would
    // leave its address looking fuller than it is.
    ++perHost_[host];
    // A new client's actor number is its connection's number, which is why ActorOf can answer with
    // the connection itself when links_ has no entry. After a resume the two differ: the actor
    // stays and the connection changes.
    const ActorId actor = connection;
    const auto now = Clock::now();
    Client client{actor, address, CreditBucket(options_.rateCredits, options_.rateCreditsPerSecond, now),
                  now};
    ++counters_.connections;
    spdlog::debug("relay: client #{} connected from {}", actor, client.address);
    clients_.insert_or_assign(actor, std::move(client));
    // Each entry gets the same timeout, so the queue is in order of time and CheckHellos can stop
    // at the first one not yet due. Entries are not removed when a Hello arrives; CheckHellos
    // skips them.
    helloDeadlines_.emplace_back(actor, now + std::chrono::milliseconds(options_.helloTimeoutMs));
}

void Clients::OnMessage(ConnectionId connection, std::span<const uint8_t> bytes, bool wellFramed) {
    Client* found = Find(ActorOf(connection));
    // The second test drops late messages of a connection that lost its session. If client 7
    // resumed on connection 12, a message still arriving from connection 7 finds client 7, whose
    // connection is now 12, and is ignored.
    if (found == nullptr || found->connection != connection) {
        return;
    }
    Client& client = *found;
    ++counters_.messagesIn;
    messageArrived_ = Clock::now();
    if (client.kicked) {
        return;
    }
    // Counted ahead of the refusals below, so the number told to the client follows what arrived,
    // not what was accepted. Hello and a valid Resume come before the client is ready and are not
    // part of the count.
    if (client.ready) {
        NoteTaken(client);
    }
    const auto now = Clock::now();
    if (!client.credits.Take(now, stallAllowance_)) {
        ++counters_.rateLimited;
        // Judged over a window: a flood paced to win back a credit now and then is still a flood.
        if (now - client.floodWindowStart >= std::chrono::milliseconds(options_.floodWindowMs)) {
            // The window starts over only on a refusal that comes at least floodWindowMs after its
            // start. Messages accepted in between do not reset the count.
            client.floodWindowStart = now;
            client.refusedInWindow = 0;
        }
        // Only the first refusal of a window is answered and logged, so a flood does not earn a
        // reply for each of its messages.
        if (client.refusedInWindow++ == 0) {
            Send(client, net::Error{ErrorCode::RateLimited, "too many messages: slow down"});
            if (rateLog_.Allow(now)) {
                spdlog::warn("relay: client #{} ({}) is over its message rate{}", client.actor,
                             client.address, rateLog_.Note());
            }
        }
        // The count already includes this message: with floodKickAfter at 50, the 50th refusal
        // within one window is the one that disconnects.
        if (client.refusedInWindow >= options_.floodKickAfter) {
            Kick(client, net::DisconnectReason::Kicked, "flooding");
        }
        return;
    }
    if (!wellFramed) {
        Refuse(client, ErrorCode::Malformed, "messages must be binary, reliable and on channel 0", true);
        return;
    }
    auto decoded = net::DecodeClientMessage(bytes);
    if (auto* error = std::get_if<net::DecodeError>(&decoded)) {
        Refuse(client, error->code, error->message, true);
        // Refuse may already have kicked the client for its strikes; Kick then returns at once, so
        // nothing is counted twice.
        if (!client.ready) {
            // Most likely a bad Hello (nickname, version, properties): the client cannot go on.
            Kick(client, net::DisconnectReason::Kicked, "refused before its Hello was accepted");
        }
        return;
    }
    auto& message = std::get<net::ClientMessage>(decoded);
    // Taken out before Handle because a successful resume erases this connection's own client.
    // Handle and RunMatchmaking go on using their client after a message, so neither may ever be
    // given a Resume.
    if (auto* resume = std::get_if<net::Resume>(&message)) {
        HandleResume(connection, client, *resume);  // may replace `client` by the session it takes up
        return;
    }
    Handle(client, std::move(message));
}

void Clients::OnDisconnected(ConnectionId connection, bool graceful) {
    // The actor must be looked up before its link is erased: without the link, a resumed
    // connection would be taken for an actor of its own number.
    const ActorId actor = ActorOf(connection);
    links_.erase(connection);
    Client* client = Find(actor);
    if (client == nullptr || client->connection != connection) {
        return;  // a connection whose session another has taken up
    }
    ++(graceful ? counters_.departures : counters_.drops);
    spdlog::debug("relay: client #{} '{}' {}", actor, Printable(client->nickname),
                  client->kicked ? "disconnected after a kick"
                  : graceful     ? "disconnected"
                                 : "dropped (timeout)");
    // A held client stays in clients_, in its room and in perHost_, so it still takes up a slot.
    // CheckSessions calls Forget for it later if it does not resume. A graceful goodbye, or a
    // client outside a room, goes straight to Forget.
    if (!graceful && MayHold(*client)) {
        HoldSession(*client);
        return;
    }
    Forget(actor);
}

void Clients::Forget(ActorId actor) {
    Client* client = Find(actor);
    if (client == nullptr) {
        return;
    }
    // The erase comes last because each step before it reads the client. For a kicked client
    // LeaveRoom finds no room any more and does nothing.
    LeaveRoom(*client);
    // Balances the PlayerOnline of HandleHello; a client that never completed its Hello was not
    // counted there and must not be subtracted.
    if (client->ready) {
        lobby_.PlayerOffline(client->gameVersion);
    }
    // An address is removed when its last client goes, so the map holds only addresses that have
    // clients now.
    if (auto it = perHost_.find(HostOf(client->address)); it != perHost_.end() && --it->second == 0) {
        perHost_.erase(it);
    }
    clients_.erase(actor);
}

void Clients::Handle(Client& client, net::ClientMessage message) {
    if (client.joinPending) {
        // Kept in order behind the join, so nothing acts on a room the client is about to enter or not.
        if (client.deferred.size() >= MAX_DEFERRED) {
            Refuse(client, ErrorCode::RateLimited, "too many messages while a join is under way", false);
        } else {
            client.deferred.push_back(std::move(message));
        }
        return;
    }
    // Tested ahead of the ready check below, which would otherwise refuse the very message that
    // makes a client ready.
    if (auto* hello = std::get_if<net::Hello>(&message)) {
        HandleHello(client, std::move(*hello));
        return;
    }
    if (!client.ready) {
        Refuse(client, ErrorCode::NotReady, "say Hello first", true);
        return;
    }
    // Joins are only queued here and run by RunMatchmaking within its time budget. Creating a
    // room, leaving one, opening it and events act at once.
    if (auto* join = std::get_if<net::JoinRandom>(&message)) {
        QueueJoin(client, std::move(*join));
    } else if (auto* create = std::get_if<net::CreateRoom>(&message)) {
        HandleCreateRoom(client, *create);
    } else if (auto* joinOrCreate = std::get_if<net::JoinOrCreate>(&message)) {
        QueueJoin(client, std::move(*joinOrCreate));
    } else if (auto* claim = std::get_if<net::ClaimSeat>(&message)) {
        QueueJoin(client, std::move(*claim));
    } else if (auto* createPrivate = std::get_if<net::CreatePrivate>(&message)) {
        HandleCreatePrivate(client, *createPrivate);
    } else if (auto* byCode = std::get_if<net::JoinByCode>(&message)) {
        QueueJoin(client, std::move(*byCode));
    } else if (std::holds_alternative<net::LeaveRoom>(message)) {
        if (client.room.empty()) {
            Refuse(client, ErrorCode::NotInRoom, "LeaveRoom outside a room", false);
        } else {
            LeaveRoom(client);
        }
    } else if (auto* setOpen = std::get_if<net::SetRoomOpen>(&message)) {
        HandleSetRoomOpen(client, *setOpen);
    } else if (auto* raise = std::get_if<net::RaiseEvent>(&message)) {
        HandleRaiseEvent(client, std::move(*raise));
    } else if (auto* ack = std::get_if<net::Ack>(&message)) {
        // An Ack that confirms something new is free: there is one per few messages the relay sent, so
        // it cannot outrun the relay, and it must not crowd out the client's own events.
        if (ack->last > client.session.acknowledged && ack->last <= client.session.sent) {
            // Moving this mark is what makes a repeat cost a credit. With 40 sent and 24
            // acknowledged, an Ack of 32 is refunded; a second Ack of 32, or one of 41, is not.
            client.session.acknowledged = ack->last;
            client.credits.Refund();
        }
        client.session.Acknowledged(ack->last);
    }
}

void Clients::HandleHello(Client& client, net::Hello hello) {
    if (client.ready) {
        Refuse(client, ErrorCode::NotReady, "Hello was already received", true);
        return;
    }
    if (hello.version != net::PROTOCOL_VERSION) {
        // Does not go through Refuse, so there is no strike and no refusal line in the log. The
        // error is sent before Kick so that it precedes the disconnect.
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
    lobby_.PlayerOnline(client.gameVersion);
    // Read after this player is reported online, and the same figures go into the Welcome.
    // SendStats compares with them, so it sends only what has changed since.
    client.lastStats = lobby_.StatsFor(client.gameVersion);
    spdlog::debug("relay: client #{} ready as '{}' (game version '{}')", client.actor,
                  Printable(client.nickname), Printable(client.gameVersion));
    // Must come before the Welcome, which carries the session's token. With a resumeGraceMs of 0
    // no secret is made, the token is left out and the client cannot be held after a break.
    OpenSession(client);
    Send(client, net::Welcome{net::PROTOCOL_VERSION, client.actor, client.lastStats.playersInRooms,
                              client.lastStats.playersOnline,
                              client.session.secret.empty()
                                  ? std::nullopt
                                  : std::optional(TokenOf(client.actor, client.session.secret))});
    // The client is welcome but in no room, so its idle time starts now; CheckIdle disconnects it
    // if it neither enters a room nor has a join waiting when the time is up.
    StartIdle(client, Clock::now());
}

void Clients::QueueJoin(Client& client, JoinRequest request) {
    // Indexed by the position of the alternative in JoinRequest, so both must keep the same order;
    // otherwise a Failed would name the wrong operation.
    static constexpr net::MessageType operations[] = {
        net::MessageType::JoinRandom, net::MessageType::JoinOrCreate, net::MessageType::ClaimSeat,
        net::MessageType::JoinByCode};
    const auto operation = operations[request.index()];
    if (!client.room.empty()) {
        Send(client, net::Failed{operation, ErrorCode::AlreadyInRoom, "already in a room"});
        return;
    }
    // Handle holds back whatever a client sends while its join waits, so a second join never gets here.
    INVARIANT(!client.joinPending, "a client has at most one join under way");
    // Still set only when the client was redirected and stayed. RefuseAfterRedirect clears it, so
    // the join after this one is queued again, unless the strike got the client kicked.
    if (!client.keptSeat.empty()) {
        RefuseAfterRedirect(client, operation);
        return;
    }
    // Goes together with the queue entry: from here on Handle defers the client's messages until
    // RunMatchmaking takes the entry and clears the flag.
    client.joinPending = true;
    joins_.push_back({client.actor, std::move(request)});
}

void Clients::RunMatchmaking() {
    const auto deadline = Clock::now() + MATCHMAKING_BUDGET;
    // At least one join runs in each pass, whatever the clock says, so the queue always moves. The
    // time is checked only between joins, so the last one may run past the budget.
    bool first = true;
    while (!joins_.empty() && (first || Clock::now() < deadline)) {
        first = false;
        PendingJoin join = std::move(joins_.front());
        joins_.pop_front();
        Client* client = Find(join.actor);
        if (client == nullptr || client->kicked) {
            continue;
        }
        INVARIANT(client->joinPending, "a queued join is its client's one join under way");
        // Cleared before the deferred messages are handled; with the flag still set, Handle would
        // put each of them back into the queue it came from.
        client->joinPending = false;
        if (const auto* random = std::get_if<net::JoinRandom>(&join.request)) {
            Join(*client, *random);
        } else if (const auto* claim = std::get_if<net::ClaimSeat>(&join.request)) {
            Claim(*client, *claim);
        } else if (const auto* byCode = std::get_if<net::JoinByCode>(&join.request)) {
            JoinCode(*client, *byCode);
        } else {
            JoinOrCreate(*client, std::get<net::JoinOrCreate>(join.request));
        }
        // Stops as soon as a deferred message is itself a join. From LeaveRoom, JoinRandom,
        // RaiseEvent the first two are handled, and the event stays deferred until that new join
        // has run, so it reaches the room it was meant for.
        while (!client->joinPending && !client->kicked && !client->deferred.empty()) {
            net::ClientMessage next = std::move(client->deferred.front());
            client->deferred.erase(client->deferred.begin());
            Handle(*client, std::move(next));
        }
    }
    // Adds what is left over after each pass, so a join that waits through three passes counts
    // three times.
    counters_.joinsDeferred += joins_.size();
}

void Clients::Join(Client& client, const net::JoinRandom& request) {
    if (!client.room.empty()) {
        Send(client,
             net::Failed{net::MessageType::JoinRandom, ErrorCode::AlreadyInRoom, "already in a room"});
        return;
    }
    auto result = lobby_.JoinRandom(client.actor, client.gameVersion, request);
    if (auto* refusal = std::get_if<Refusal>(&result)) {
        spdlog::debug("relay: join of #{} failed: {}", client.actor, refusal->message);
        Send(client, net::Failed{net::MessageType::JoinRandom, refusal->code, refusal->message});
        return;
    }
    if (auto* redirect = std::get_if<net::Redirect>(&result)) {
        SendAway(client, *redirect);
        return;
    }
    const Room& room = *std::get<const Room*>(result);
    spdlog::debug("relay: #{} joined room '{}' ({}/{})", client.actor, Printable(room.name),
                  room.members.size(), room.maxPlayers);
    // The lobby has already added the client to the members, as EnterRoom checks. The newcomer
    // first gets RoomJoined with the players present, then those players hear of it; excepting its
    // own actor keeps it from being told of itself.
    EnterRoom(client, room);
    SendToMembers(room, client.actor, net::PlayerEntered{InfoOf(client)});
}

void Clients::HandleCreateRoom(Client& client, const net::CreateRoom& request) {
    if (!client.room.empty()) {
        Send(client,
             net::Failed{net::MessageType::CreateRoom, ErrorCode::AlreadyInRoom, "already in a room"});
        return;
    }
    auto result = lobby_.Create(client.actor, client.gameVersion, request);
    if (auto* refusal = std::get_if<Refusal>(&result)) {
        spdlog::debug("relay: room creation by #{} refused: {}", client.actor, refusal->message);
        Send(client, net::Failed{net::MessageType::CreateRoom, refusal->code, refusal->message});
        return;
    }
    const Room& room = *std::get<const Room*>(result);
    ++counters_.roomsCreated;
    spdlog::debug("relay: #{} created room '{}' (max {}, {}, {})", client.actor, Printable(room.name),
                  room.maxPlayers, room.isVisible ? "visible" : "invisible", room.isOpen ? "open" : "closed");
    // Its creator is alone in a new room, so there is nobody to send PlayerEntered to.
    EnterRoom(client, room);
}

void Clients::JoinOrCreate(Client& client, const net::JoinOrCreate& request) {
    if (!client.room.empty()) {
        Send(client,
             net::Failed{net::MessageType::JoinOrCreate, ErrorCode::AlreadyInRoom, "already in a room"});
        return;
    }
    auto result = lobby_.JoinOrCreate(client.actor, client.gameVersion, request);
    if (auto* refusal = std::get_if<Refusal>(&result)) {
        spdlog::debug("relay: join-or-create of #{} refused: {}", client.actor, refusal->message);
        Send(client, net::Failed{net::MessageType::JoinOrCreate, refusal->code, refusal->message});
        return;
    }
    if (auto* redirect = std::get_if<net::Redirect>(&result)) {
        SendAway(client, *redirect);
        return;
    }
    const Placement placement = std::get<Placement>(result);
    const Room& room = *placement.room;
    // The lobby either found a room or made one, and only this flag tells which. It decides
    // whether a room is counted as created and whether there are others to tell.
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

void Clients::Claim(Client& client, const net::ClaimSeat& request) {
    if (!client.room.empty()) {
        Send(client, net::Failed{net::MessageType::ClaimSeat, ErrorCode::AlreadyInRoom, "already in a room"});
        return;
    }
    auto result = lobby_.ClaimSeat(client.actor, client.gameVersion, request.token);
    if (auto* refusal = std::get_if<Refusal>(&result)) {
        spdlog::debug("relay: seat claim of #{} refused: {}", client.actor, refusal->message);
        Send(client, net::Failed{net::MessageType::ClaimSeat, refusal->code, refusal->message});
        return;
    }
    // A claim has no redirect to handle: whatever is not a refusal must be a room here, as
    // std::get throws on any other alternative.
    const Room& room = *std::get<const Room*>(result);
    spdlog::debug("relay: #{} took its kept seat in room '{}'", client.actor, Printable(room.name));
    EnterRoom(client, room);
    SendToMembers(room, client.actor, net::PlayerEntered{InfoOf(client)});
}

void Clients::SendAway(Client& client, const net::Redirect& redirect) {
    ++counters_.redirects;
    // Remembered so that the seat can be given back if the client joins again here or is kicked.
    // An ordinary disconnect leaves the seat kept, because that is how a client goes off to claim
    // it.
    client.keptSeat = redirect.token;
    spdlog::debug("relay: #{} sent to {}:{} for its room", client.actor, redirect.host, redirect.port);
    Send(client, redirect);
}

void Clients::HandleSetRoomOpen(Client& client, const net::SetRoomOpen& request) {
    const Room* room = client.room.empty() ? nullptr : lobby_.Find(client.room);
    if (room == nullptr) {
        Refuse(client, ErrorCode::NotInRoom, "SetRoomOpen outside a room", false);
        return;
    }
    if (room->master != client.actor) {
        // Only the master decides who may still come in.
        Refuse(client, ErrorCode::NotMaster, "only the room's master opens or closes it", false);
        return;
    }
    // The log line and RoomUpdated read room->isOpen after this call, so they report the room's
    // own state rather than the request.
    lobby_.SetOpen(room->name, request.isOpen);
    spdlog::debug("relay: room '{}' {} by #{}", Printable(room->name), room->isOpen ? "opened" : "closed",
                  client.actor);
    // An exception of 0 leaves nobody out, so the master gets the update too, as its confirmation.
    SendToMembers(*room, 0, net::RoomUpdated{room->isOpen});
}

void Clients::HandleRaiseEvent(Client& client, net::RaiseEvent request) {
    const Room* room = client.room.empty() ? nullptr : lobby_.Find(client.room);
    if (room == nullptr) {
        Refuse(client, ErrorCode::NotInRoom, "RaiseEvent outside a room", false);
        return;
    }
    SendToMembers(*room, client.actor, net::Event{request.code, std::move(request.content), client.actor});
    // The sender is taken off: in a room of 4 an event counts as 3. Members who are away count as
    // well, since they keep their place in the room.
    counters_.eventsRelayed += room->members.size() - 1;
    counters_.relayHop.Observe(Clock::now() - messageArrived_);
}

void Clients::EnterRoom(Client& client, const Room& room) {
    // Whichever lobby placed the client, a breach here would relay its events to the wrong players.
    INVARIANT(client.room.empty(), "a client is in at most one room");
    INVARIANT(room.members.size() <= room.maxPlayers, "a room never holds more than its size");
    INVARIANT(std::find(room.members.begin(), room.members.end(), client.actor) != room.members.end(),
              "a client enters a room that counts it among its members");
    // The client keeps the room's name, not a pointer; each use looks it up in the lobby again and
    // gets null if the room is gone.
    client.room = room.name;
    net::RoomJoined joined{room.name, room.maxPlayers, room.isOpen, room.isVisible, room.master, {}, {}};
    // Only properties named for the lobby are told to the newcomer, and a name without a value is
    // passed over.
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

void Clients::LeaveRoom(Client& client) {
    if (client.room.empty()) {
        return;
    }
    // Emptied before anything else happens, so a second call returns at the top; Kick leaves the
    // room and Forget calls this again later. The clear is needed because a moved-from string has
    // no guaranteed content.
    std::string roomName = std::move(client.room);
    client.room.clear();
    StartIdle(client, Clock::now());
    Departure departure = lobby_.Leave(client.actor, roomName);
    if (departure.room == nullptr) {
        ++counters_.roomsRemoved;
        spdlog::debug("relay: room '{}' removed (empty)", Printable(roomName));
        return;
    }
    // The lobby has already removed the client, so no exception is needed. The message also
    // carries the room's master as it stands after the departure.
    SendToMembers(*departure.room, 0, net::PlayerLeft{client.actor, departure.master});
}

void Clients::Refuse(Client& client, ErrorCode code, const std::string& message, bool strike) {
    ++counters_.refusedMessages;
    if (strike) {
        ++client.strikes;
    }
    // The client's own limit is tested first, so one that has used up its three lines no longer
    // takes from the allowance all clients share.
    if (client.loggedRefusals < LOGGED_REFUSALS && refusalLog_.Allow(Clock::now())) {
        ++client.loggedRefusals;
        spdlog::warn("relay: refused a message of #{} ({}): {}{}", client.actor, client.address, message,
                     refusalLog_.Note());
    }
    Send(client, net::Error{code, message});
    // Checked on refusals without a strike too, but only a strike moves the count. The error goes
    // out before the kick, so the client can read why.
    if (client.strikes >= options_.maxStrikes) {
        Kick(client, net::DisconnectReason::Kicked, "too many bad messages");
    }
}

void Clients::Kick(Client& client, net::DisconnectReason reason, const std::string& why) {
    if (client.kicked) {
        return;
    }
    ++counters_.kicked;
    // From here on its messages are ignored, broadcasts pass it by and MayHold refuses to keep its
    // session. The client itself stays in clients_ until its disconnect is reported, so callers
    // may still use their reference after a kick.
    client.kicked = true;
    if (kickLog_.Allow(Clock::now())) {
        spdlog::warn("relay: disconnecting #{} ({}): {}{}", client.actor, client.address, why,
                     kickLog_.Note());
    }
    // Leave at once, so the others of the room hear of it without waiting for the peer to confirm.
    LeaveRoom(client);
    GiveBackSeat(client);
    transport_.Disconnect(client.connection, reason);
}

bool Clients::SendStats() {
    if (clients_.bucket_count() != statsBuckets_) {
        // Rehashed since the last pass: start over, so nobody is skipped (the up to date cost no sending).
        statsBucket_ = 0;
        statsBuckets_ = clients_.bucket_count();
    }
    size_t sent = 0;
    // The limit is tested between buckets, never inside one, because the next pass can only resume
    // at the start of a bucket. A pass may therefore send slightly more than STATS_PER_PASS.
    while (statsBucket_ < statsBuckets_ && sent < STATS_PER_PASS) {
        for (auto it = clients_.begin(statsBucket_); it != clients_.end(statsBucket_); ++it) {
            Client& client = it->second;
            if (!client.ready || client.kicked) {
                continue;
            }
            net::Stats stats = lobby_.StatsFor(client.gameVersion);
            if (stats.playersInRooms != client.lastStats.playersInRooms ||
                stats.playersOnline != client.lastStats.playersOnline) {
                // Updated together with the sending, so a round that starts over after a rehash
                // finds this client up to date and skips it.
                client.lastStats = stats;
                Send(client, stats);
                ++sent;
            }
        }
        ++statsBucket_;
    }
    return statsBucket_ < statsBuckets_;
}

void Clients::Send(Client& client, const net::ServerMessage& message) {
    // A numbered message is first stored in the session, in a copy of its own since it must
    // outlive this call. Number returns false while the client is away; the message then waits
    // there for HandleResume to send it.
    if (!client.session.secret.empty() && net::IsNumbered(message) &&
        !Number(client, std::make_shared<const net::ServerMessage>(message))) {
        return;
    }
    transport_.Send(client.connection, message);
}

void Clients::SendToMembers(const Room& room, ActorId except, const net::ServerMessage& message) {
    // The list is a member kept between calls, so it starts out cleared, and nothing inside the
    // loop may call SendToMembers again or it would overwrite the list. That is why Number only
    // notes an overflowed session instead of ending it.
    receivers_.clear();
    std::shared_ptr<const net::ServerMessage> shared;  // one copy for every session that keeps it
    const bool numbered = net::IsNumbered(message);
    for (ActorId member : room.members) {
        Client* receiver = member == except ? nullptr : Find(member);
        if (receiver == nullptr || receiver->kicked) {
            continue;
        }
        if (numbered && !receiver->session.secret.empty()) {
            if (!shared) {
                shared = std::make_shared<const net::ServerMessage>(message);
            }
            // A member who is away has the message held but gets no place in the list, as it has
            // no working connection.
            if (!Number(*receiver, shared)) {
                continue;
            }
        }
        receivers_.push_back(receiver->connection);
    }
    transport_.SendToEach(receivers_, message);
}

Clients::Client* Clients::Find(ActorId actor) {
    // The pointer stays good while other clients are added or removed, since a rehash does not
    // move the elements; it ends when this actor is erased, by Forget or by a resume.
    auto it = clients_.find(actor);
    return it == clients_.end() ? nullptr : &it->second;
}

net::PlayerInfo Clients::InfoOf(const Client& client) const {
    return {client.actor, client.nickname, client.properties};
}

}  // namespace relay
