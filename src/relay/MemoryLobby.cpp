// The in-process lobby: rooms and matchmaking are the registry's; the counts follow its seats.
#include "relay/MemoryLobby.h"

namespace relay {

// Each call that seats a player goes to the room registry first, and the per-version counts follow
// only when the registry did not refuse, so a refusal leaves the counts as they were. Leaving runs
// the other way round: the count drops first, then the registry removes the member. Players coming
// online or going offline touch the counts alone, and lookups and opening or closing a room touch
// the registry alone.
std::variant<const Room*, Refusal> MemoryLobby::Create(ActorId creator, const std::string& gameVersion,
                                                       const net::CreateRoom& request) {
    auto result = rooms_.Create(creator, gameVersion, request);
    if (std::holds_alternative<const Room*>(result)) {
        counts_.Entered(gameVersion);
    }
    return result;
}

std::variant<const Room*, net::Redirect, Refusal> MemoryLobby::JoinRandom(ActorId client,
                                                                          const std::string& gameVersion,
                                                                          const net::JoinRandom& request) {
    // The registry's result has to be unpacked rather than returned as it is, because the
    // interface's variant also has a Redirect. This lobby never fills that alternative in.
    auto result = rooms_.JoinRandom(client, gameVersion, request);
    if (auto* refusal = std::get_if<Refusal>(&result)) {
        return *refusal;
    }
    counts_.Entered(gameVersion);
    return std::get<const Room*>(result);
}

std::variant<Placement, net::Redirect, Refusal> MemoryLobby::JoinOrCreate(ActorId client,
                                                                          const std::string& gameVersion,
                                                                          const net::JoinOrCreate& request) {
    // Entered is called once whether the player joined an existing room or a new one was made,
    // since the player takes one seat either way.
    auto result = rooms_.JoinOrCreate(client, gameVersion, request);
    if (auto* refusal = std::get_if<Refusal>(&result)) {
        return *refusal;
    }
    counts_.Entered(gameVersion);
    return std::get<Placement>(result);
}

// The parameters are unnamed because none is looked at: whatever the token, neither the registry
// nor the counts change.
std::variant<const Room*, Refusal> MemoryLobby::ClaimSeat(ActorId, const std::string&, const std::string&) {
    return Refusal{net::ErrorCode::SeatExpired, "this relay keeps no seats: it is not part of a cluster"};
}

std::variant<const Room*, Refusal> MemoryLobby::CreatePrivate(ActorId creator, const std::string& gameVersion,
                                                              const net::CreatePrivate& request) {
    auto result = rooms_.CreatePrivate(creator, gameVersion, request, drawCode_);
    if (std::holds_alternative<const Room*>(result)) {
        counts_.Entered(gameVersion);
    }
    return result;
}

std::variant<const Room*, net::Redirect, Refusal> MemoryLobby::JoinByCode(ActorId client,
                                                                          const std::string& gameVersion,
                                                                          const std::string& code) {
    auto result = rooms_.JoinByCode(client, gameVersion, code);
    if (auto* refusal = std::get_if<Refusal>(&result)) {
        return *refusal;
    }
    counts_.Entered(gameVersion);
    return std::get<const Room*>(result);
}

void MemoryLobby::SetOpen(const std::string& roomName, bool isOpen) {
    // A name the registry does not know is ignored without any sign to the caller.
    if (Room* room = rooms_.Find(roomName)) {
        rooms_.SetOpen(*room, isOpen);
    }
}

Departure MemoryLobby::Leave(ActorId member, const std::string& roomName) {
    const Room* room = rooms_.Find(roomName);
    // An unknown room gives an empty Departure and must not reach Left, or the count would drop
    // for a seat that was never found.
    if (room == nullptr) {
        return {};
    }
    // The version is read from the room before the registry's Leave, so the pointer is not used
    // after a call that may change or remove the room.
    counts_.Left(room->gameVersion);
    return rooms_.Leave(member, roomName);
}

const Room* MemoryLobby::Find(const std::string& roomName) const {
    return rooms_.Find(roomName);
}

void MemoryLobby::PlayerOnline(const std::string& gameVersion) {
    counts_.Online(gameVersion);
}

void MemoryLobby::PlayerOffline(const std::string& gameVersion) {
    counts_.Offline(gameVersion);
}

net::Stats MemoryLobby::StatsFor(const std::string& gameVersion) const {
    return counts_.For(gameVersion);
}

}  // namespace relay
