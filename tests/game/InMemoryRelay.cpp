// The in-process relay: messages queued by due time, handled on the real room registry.
#include "InMemoryRelay.h"

#include <algorithm>

namespace game::test {

// Models a relay server and its clients on one stepped clock. A client call checks its local state
// and queues a handler with Send; Process runs due handlers against the room registry, and these
// queue replies with Deliver, which the receiving client runs in its own Service. Each client
// therefore has two views of its room: `serverRoom`, changed by relay handlers, and `room`,
// changed by its own calls and arriving replies. The two differ while messages are under way.
InMemoryRelay::InMemoryRelay(std::function<double()> now, double dropDelay, size_t maxRooms)
    : now(std::move(now)), dropDelay(dropDelay), rooms(static_cast<uint32_t>(maxRooms), 7) {}

InMemoryRelay::~InMemoryRelay() = default;

std::unique_ptr<InMemoryRelay::Client> InMemoryRelay::NewClient(double upLatency, double downLatency) {
    // The client keeps a reference to this relay and uses it in its destructor, so the relay must
    // outlive it.
    return std::make_unique<Client>(*this, nextActor++, upLatency, downLatency);
}

void InMemoryRelay::Send(uint32_t actor, std::function<void()> handle) {
    const Client* client = Find(actor);
    // A client is found only once its Connect has been handled, so the connect message itself
    // travels with no up latency.
    double due = now() + (client != nullptr ? client->upLatency : 0.0);
    // One client's messages are handled in the order sent, whatever its latency does meanwhile.
    for (const Pending& p : inbound) {
        if (p.actor == actor) {
            // With 0.5 s latency a message sent at 1.0 is due at 1.5; if the latency then falls to
            // 0.1, one sent at 1.1 would be due at 1.2 and overtake it, so it is raised to 1.5.
            due = std::max(due, p.due);
        }
    }
    // upper_bound goes behind entries with the same due time, so equal times keep the order of
    // sending.
    auto at = std::upper_bound(inbound.begin(), inbound.end(), due,
                               [](double d, const Pending& p) { return d < p.due; });
    inbound.insert(at, Pending{due, actor, std::move(handle)});
}

void InMemoryRelay::Later(double due, std::function<void()> handle) {
    auto at = std::upper_bound(inbound.begin(), inbound.end(), due,
                               [](double d, const Pending& p) { return d < p.due; });
    // Actor 0 marks the relay's own work. NewClient numbers from 1, so purging a client's messages
    // leaves this entry in place.
    inbound.insert(at, Pending{due, 0, std::move(handle)});
}

void InMemoryRelay::Process() {
    while (!inbound.empty() && inbound.front().due <= now()) {
        // Taken out of the queue before it runs, so the handler does not depend on an entry that a
        // change to the queue could move or destroy.
        Pending next = std::move(inbound.front());
        inbound.pop_front();
        next.handle();
    }
}

InMemoryRelay::Client* InMemoryRelay::Find(uint32_t actor) const {
    auto it = clients.find(actor);
    return it == clients.end() ? nullptr : it->second;
}

int InMemoryRelay::CountOnline(const std::string& version, bool inRoomsOnly) const {
    int count = 0;
    for (const auto& [actor, client] : clients) {
        // Counts by the relay's view: a vanished client still counts until its drop is noticed.
        if (client->gameVersion == version && (!inRoomsOnly || !client->serverRoom.empty())) {
            ++count;
        }
    }
    return count;
}

void InMemoryRelay::LeaveRoom(Client& client) {
    if (client.serverRoom.empty()) {
        return;
    }
    // The registry needs the room's name, so `serverRoom` is cleared only after this call.
    const relay::Departure departure = rooms.Leave(client.actor, client.serverRoom);
    client.serverRoom.clear();
    if (departure.room == nullptr) {
        return;
    }
    // Copied by value, because the leaving client may be destroyed before the others receive the
    // news.
    const net::PlayerInfo left = client.Info();
    const uint32_t master = departure.master;
    for (uint32_t member : departure.remaining) {
        if (Client* other = Find(member)) {
            // The reply sits in the queue of `other` itself, so it cannot outlive the pointer it
            // captures.
            other->Deliver([other, left, master] {
                // The member may have left its room while the news was on its way.
                if (!other->room) {
                    return;
                }
                auto it = std::find_if(other->room->others.begin(), other->room->others.end(),
                                       [&](const net::PlayerInfo& p) { return p.actor == left.actor; });
                if (it == other->room->others.end()) {
                    return;
                }
                other->room->others.erase(it);
                // `others` leaves out the client itself, hence the 1: with one other player
                // remaining the count is 2.
                other->room->info.playerCount = static_cast<int>(other->room->others.size()) + 1;
                // The list, count and master are all updated before the callback, so code called
                // from it sees the room as it now is.
                other->room->master = master;
                if (other->callbacks.onOpponentLeft) {
                    other->callbacks.onOpponentLeft(left);
                }
                other->Dispatch({net::SERVICE_EVENT_LEAVE, nlohmann::json::array({left.actor}), left.actor});
            });
        }
    }
}

void InMemoryRelay::Remove(uint32_t actor) {
    if (Client* client = Find(actor)) {
        // Leaving comes before the erase, while the client is still registered. An actor that is
        // not registered is ignored, so removing twice does no harm.
        LeaveRoom(*client);
        clients.erase(actor);
    }
}

// --- Client ---

InMemoryRelay::Client::Client(InMemoryRelay& hub, uint32_t actor, double upLatency, double downLatency)
    : upLatency(upLatency), downLatency(downLatency), hub(hub), actor(actor) {}

InMemoryRelay::Client::~Client() {
    hub.Remove(actor);
    // Queued handlers capture this client's pointer and must go with it. Drops queued by Later
    // hold only the relay and the actor number, so they can stay.
    std::erase_if(hub.inbound, [&](const Pending& p) { return p.actor == actor; });
}

void InMemoryRelay::Client::Deliver(std::function<void()> receive) {
    double due = hub.now() + downLatency;
    if (!outbound.empty()) {
        // Never due before the last queued reply, so a latency lowered between two replies cannot
        // reorder them.
        due = std::max(due, outbound.back().first);
    }
    const uint32_t at = session;
    outbound.emplace_back(due, [this, at, receive = std::move(receive)] {
        // A reply queued under one connection does nothing once the session number has moved on.
        if (at == session) {
            receive();
        }
    });
}

void InMemoryRelay::Client::Dispatch(const net::NetworkEvent& event) {
    // Works from a copy of the handles because a receiver may add or remove receivers while it
    // runs. One added now first hears the next event.
    std::vector<int> handles;
    for (const auto& r : receivers) {
        handles.push_back(r.first);
    }
    for (int handle : handles) {
        // Looked up again for each handle, so a receiver removed by an earlier one is not called.
        auto it = std::find_if(receivers.begin(), receivers.end(),
                               [&](const auto& r) { return r.first == handle; });
        if (it != receivers.end()) {
            // Called through a copy: a receiver that removes itself would otherwise destroy the
            // function being run.
            auto receive = it->second;
            receive(event);
        }
    }
}

void InMemoryRelay::Client::Connect() {
    if (state == State::Gone) {
        return;
    }
    // Drops any earlier registration first, so players in the old room hear of the departure and
    // the relay starts with no room for this client.
    hub.Remove(actor);
    ++session;
    outbound.clear();
    room.reset();
    state = State::Connecting;
    const uint32_t at = session;
    hub.Send(actor, [this, at] {
        // A Disconnect, a break or another Connect may have come since this was sent; each changes
        // the state or the session.
        if (at != session || state != State::Connecting) {
            return;
        }
        // From here on the relay can find this client, and its up latency applies to what it
        // sends.
        hub.clients[actor] = this;
        // Ready only when the reply arrives: with a down latency of 0.02, a connect handled at 1.0
        // gives onServiceReady at the first Service from 1.02 on.
        Deliver([this] {
            state = State::Ready;
            if (callbacks.onServiceReady) {
                callbacks.onServiceReady();
            }
        });
    });
}

void InMemoryRelay::Client::Disconnect() {
    if (!IsConnected()) {
        return;
    }
    room.reset();
    // IsConnected is false from now on, so further requests are refused, although the relay keeps
    // the client until the message below is handled.
    state = State::Disconnecting;
    const uint32_t at = session;
    // After everything sent before it, as a graceful disconnect is.
    hub.Send(actor, [this, at] {
        // A Connect made meanwhile has already removed the old registration, and this late handler
        // must not remove the new one.
        if (at != session) {
            return;
        }
        hub.Remove(actor);
        Deliver([this] {
            state = State::Disconnected;
            if (callbacks.onConnectionClosed) {
                callbacks.onConnectionClosed(net::DisconnectCause::ClientDisconnect);
            }
        });
    });
}

void InMemoryRelay::Client::ReportAway(uint32_t other, uint32_t graceMs) {
    // Queued without latency, but Service looks only at the front of the queue, so this still
    // waits behind replies queued earlier. An actor not in the room by then is ignored.
    outbound.emplace_back(hub.now(), [this, other, graceMs] {
        for (const auto& player : OtherPlayers()) {
            if (player.actor == other && callbacks.onOpponentAway) {
                callbacks.onOpponentAway(player, graceMs);
            }
        }
    });
}

void InMemoryRelay::Client::ReportBack(uint32_t other) {
    outbound.emplace_back(hub.now(), [this, other] {
        for (const auto& player : OtherPlayers()) {
            if (player.actor == other && callbacks.onOpponentBack) {
                callbacks.onOpponentBack(player);
            }
        }
    });
}

void InMemoryRelay::Client::Vanish() {
    state = State::Gone;
    outbound.clear();
    std::erase_if(hub.inbound, [&](const Pending& p) { return p.actor == actor; });
    // Captures the relay and the number rather than this client, which may be destroyed within the
    // delay; Remove then finds nothing to do.
    hub.Later(hub.now() + hub.dropDelay, [h = &hub, a = actor] { h->Remove(a); });
}

void InMemoryRelay::Client::BreakConnection() {
    // Read before the state changes below. A client that was already disconnected or gone gets no
    // second closing callback.
    const bool was = IsConnected() || state == State::Disconnecting;
    ++session;
    outbound.clear();
    std::erase_if(hub.inbound, [&](const Pending& p) { return p.actor == actor; });
    hub.Later(hub.now() + hub.dropDelay, [h = &hub, a = actor] { h->Remove(a); });
    room.reset();
    state = State::Disconnected;
    if (was) {
        // Added after the queue was cleared, so it is the one thing left to arrive, at the next
        // Service.
        outbound.emplace_back(hub.now(), [this] {
            if (callbacks.onConnectionClosed) {
                callbacks.onConnectionClosed(net::DisconnectCause::ConnectionLost);
            }
        });
    }
}

void InMemoryRelay::Client::Inject(uint8_t code, nlohmann::json content, uint32_t sender) {
    outbound.emplace_back(hub.now(), [this, code, content = std::move(content), sender] {
        // The sender is not checked against the room's players, so a test can speak for any actor,
        // but the event is dropped outside a room.
        if (room) {
            Dispatch({code, content, sender});
        }
    });
}

void InMemoryRelay::Client::Service() {
    if (state == State::Gone) {
        return;
    }
    // Handles due messages of all clients, not just this one's, so any client's Service moves the
    // relay forward.
    hub.Process();
    while (!outbound.empty() && outbound.front().first <= hub.now()) {
        auto receive = std::move(outbound.front().second);
        // Removed before the call, since a callback may call Connect, which clears this queue.
        outbound.pop_front();
        receive();
    }
}

int InMemoryRelay::Client::CountOfPlayersInRooms() const {
    return state == State::Ready ? hub.CountOnline(gameVersion, true) : 0;
}

int InMemoryRelay::Client::CountOfPlayers() const {
    return state == State::Ready ? hub.CountOnline(gameVersion, false) : 0;
}

void InMemoryRelay::Client::Joined(const relay::Room& joined) {
    // The relay's view changes now; `room` follows when the reply below arrives.
    serverRoom = joined.name;
    Room mine;
    mine.master = joined.master;
    mine.info = {joined.name,       static_cast<int>(joined.members.size()),
                 joined.maxPlayers, joined.isOpen,
                 joined.isVisible,  {}};
    // Only properties named for the lobby are copied into the client's room info.
    for (const auto& name : joined.lobbyPropertyNames) {
        if (auto it = joined.properties.find(name); it != joined.properties.end()) {
            mine.info.properties.insert(*it);
        }
    }
    for (uint32_t member : joined.members) {
        if (Client* other = hub.Find(member); other != nullptr && member != actor) {
            mine.others.push_back(other->Info());
            const net::PlayerInfo entered = Info();
            other->Deliver([other, entered] {
                // Deliver keeps order, so the member's own join reply has run before this; an
                // empty room means it has since left.
                if (!other->room) {
                    return;
                }
                other->room->others.push_back(entered);
                other->room->info.playerCount = static_cast<int>(other->room->others.size()) + 1;
                if (other->callbacks.onOpponentEntered) {
                    other->callbacks.onOpponentEntered(entered);
                }
                other->Dispatch(
                    {net::SERVICE_EVENT_JOIN, nlohmann::json::array({entered.actor}), entered.actor});
            });
        }
    }
    Deliver([this, mine] {
        room = mine;
        if (callbacks.onRoomJoined) {
            callbacks.onRoomJoined();
        }
    });
}

bool InMemoryRelay::Client::JoinRandomRoom(const net::Lobby& lobby, std::optional<std::string> filter) {
    if (state != State::Ready || room) {
        return false;
    }
    hub.Send(actor, [this, lobby, filter] {
        // The check above sees only the local room. Two joins sent before the first reply both
        // pass it, and the second stops here without any callback.
        if (!serverRoom.empty()) {
            return;
        }
        auto result = hub.rooms.JoinRandom(actor, gameVersion, net::JoinRandom{lobby, filter});
        if (auto* refusal = std::get_if<relay::Refusal>(&result)) {
            Deliver([this, r = *refusal] {
                if (callbacks.onRandomJoinFailed) {
                    callbacks.onRandomJoinFailed(r.code, r.message);
                }
            });
            return;
        }
        Joined(*std::get<const relay::Room*>(result));
    });
    // True means the request was sent; the outcome comes later through a callback.
    return true;
}

bool InMemoryRelay::Client::CreateRoom(const net::RoomOptions& options, const net::Lobby& lobby) {
    // With no filters given, this shares the path below, so a refusal arrives as
    // onCreateRoomFailed.
    return JoinOrCreateRoom(lobby, {}, options);
}

bool InMemoryRelay::Client::JoinOrCreateRoom(const net::Lobby& lobby,
                                             const std::vector<std::optional<std::string>>& filters,
                                             const net::RoomOptions& options) {
    if (state != State::Ready || room) {
        return false;
    }
    // Holds its own copies of the arguments, as the handler runs after this call has returned.
    net::JoinOrCreate request{
        lobby, filters,
        net::CreateRoom{std::nullopt, options.maxPlayers, options.isVisible, options.isOpen,
                        options.customRoomProperties, options.customRoomPropertiesForLobby, lobby}};
    hub.Send(actor, [this, request] {
        if (!serverRoom.empty()) {
            return;
        }
        auto result = hub.rooms.JoinOrCreate(actor, gameVersion, request);
        if (auto* refusal = std::get_if<relay::Refusal>(&result)) {
            Deliver([this, r = *refusal] {
                if (callbacks.onCreateRoomFailed) {
                    callbacks.onCreateRoomFailed(r.code, r.message);
                }
            });
            return;
        }
        Joined(*std::get<relay::Placement>(result).room);
    });
    return true;
}

bool InMemoryRelay::Client::CreatePrivateRoom(const net::Lobby& lobby,
                                              const net::RoomProperties& properties) {
    if (state != State::Ready || room) {
        return false;
    }
    hub.Send(actor, [this, request = net::CreatePrivate{lobby, 2, properties}] {
        if (!serverRoom.empty()) {
            return;
        }
        auto result = hub.rooms.CreatePrivate(actor, gameVersion, request, relay::DrawRoomCode);
        if (auto* refusal = std::get_if<relay::Refusal>(&result)) {
            Deliver([this, r = *refusal] {
                // Creating a private room reports refusal through the same callback as joining by
                // code.
                if (callbacks.onCodeJoinFailed) {
                    callbacks.onCodeJoinFailed(r.code, r.message);
                }
            });
            return;
        }
        const relay::Room& created = *std::get<const relay::Room*>(result);
        Joined(created);
        // Queued after the reply from Joined, so onRoomJoined comes first and `room` is set here,
        // unless that callback left the room.
        Deliver([this, code = created.code] {
            if (room && callbacks.onRoomCode) {
                callbacks.onRoomCode(code);
            }
        });
    });
    return true;
}

bool InMemoryRelay::Client::JoinRoomByCode(const std::string& code) {
    if (state != State::Ready || room) {
        return false;
    }
    hub.Send(actor, [this, code] {
        // As with the other joins, a request handled while the relay already has this client in a
        // room is dropped without a callback.
        if (!serverRoom.empty()) {
            return;
        }
        auto result = hub.rooms.JoinByCode(actor, gameVersion, code);
        if (auto* refusal = std::get_if<relay::Refusal>(&result)) {
            Deliver([this, r = *refusal] {
                if (callbacks.onCodeJoinFailed) {
                    callbacks.onCodeJoinFailed(r.code, r.message);
                }
            });
            return;
        }
        Joined(*std::get<const relay::Room*>(result));
    });
    return true;
}

bool InMemoryRelay::Client::LeaveRoom() {
    if (state != State::Ready || !room) {
        return false;
    }
    // Left locally at once, while the relay learns of it after the up latency. A join sent
    // straight afterwards still works, because messages are handled in order.
    room.reset();
    hub.Send(actor, [this] { hub.LeaveRoom(*this); });
    return true;
}

bool InMemoryRelay::Client::SetRoomOpen(bool isOpen) {
    if (state != State::Ready || !room) {
        return false;
    }
    room->info.isOpen = isOpen;
    hub.Send(actor, [this, isOpen] {
        relay::Room* r = serverRoom.empty() ? nullptr : hub.rooms.Find(serverRoom);
        // The relay applies this only for the room's master, whereas the local copy above changes
        // for any caller.
        if (r != nullptr && r->master == actor) {
            r->isOpen = isOpen;
        }
    });
    return true;
}

std::optional<net::RoomInfo> InMemoryRelay::Client::CurrentRoom() const {
    return room ? std::optional<net::RoomInfo>(room->info) : std::nullopt;
}

const std::vector<net::PlayerInfo>& InMemoryRelay::Client::OtherPlayers() const {
    // Returns a reference, so the empty case needs a member to refer to. Copy the list to keep it
    // beyond a change of room.
    return room ? room->others : noPlayers;
}

bool InMemoryRelay::Client::RaiseEvent(uint8_t code, const nlohmann::json& content) {
    if (failSends || state != State::Ready || !room || code > net::LAST_GAME_EVENT_CODE ||
        !net::IsValidContent(content)) {
        return false;
    }
    // The recipients are the members when the relay handles the message, not when it was sent. The
    // sender gets no echo.
    hub.Send(actor, [this, code, content] {
        relay::Room* r = serverRoom.empty() ? nullptr : hub.rooms.Find(serverRoom);
        if (r == nullptr) {
            return;
        }
        for (uint32_t member : r->members) {
            if (Client* other = hub.Find(member); other != nullptr && member != actor) {
                const uint32_t sender = actor;
                other->Deliver([other, code, content, sender] {
                    // Events reaching a client that has left its room in the meantime are dropped.
                    if (other->room) {
                        other->Dispatch({code, content, sender});
                    }
                });
            }
        }
    });
    return true;
}

int InMemoryRelay::Client::AddEventReceiver(std::function<void(const net::NetworkEvent&)> receiver) {
    receivers.emplace_back(nextReceiver, std::move(receiver));
    // Returns the handle just stored and then advances: the first receiver gets 1, the next 2.
    return nextReceiver++;
}

void InMemoryRelay::Client::RemoveEventReceiver(int handle) {
    std::erase_if(receivers, [&](const auto& r) { return r.first == handle; });
}

}  // namespace game::test
