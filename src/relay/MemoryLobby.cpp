// The in-process lobby: rooms and matchmaking are the registry's; the counts follow its seats.
#include "relay/MemoryLobby.h"

namespace relay {

std::variant<const Room*, Refusal> MemoryLobby::Create(ActorId creator, const std::string& gameVersion,
                                                       const net::CreateRoom& request) {
    auto result = rooms_.Create(creator, gameVersion, request);
    if (std::holds_alternative<const Room*>(result)) {
        Entered(gameVersion);
    }
    return result;
}

std::variant<const Room*, Refusal> MemoryLobby::JoinRandom(ActorId client, const std::string& gameVersion,
                                                           const net::JoinRandom& request) {
    auto result = rooms_.JoinRandom(client, gameVersion, request);
    if (std::holds_alternative<const Room*>(result)) {
        Entered(gameVersion);
    }
    return result;
}

std::variant<Placement, Refusal> MemoryLobby::JoinOrCreate(ActorId client, const std::string& gameVersion,
                                                           const net::JoinOrCreate& request) {
    auto result = rooms_.JoinOrCreate(client, gameVersion, request);
    if (std::holds_alternative<Placement>(result)) {
        Entered(gameVersion);
    }
    return result;
}

void MemoryLobby::SetOpen(const std::string& roomName, bool isOpen) {
    if (Room* room = rooms_.Find(roomName)) {
        rooms_.SetOpen(*room, isOpen);
    }
}

Departure MemoryLobby::Leave(ActorId member, const std::string& roomName) {
    const Room* room = rooms_.Find(roomName);
    if (room == nullptr) {
        return {};
    }
    Left(room->gameVersion);
    return rooms_.Leave(member, roomName);
}

const Room* MemoryLobby::Find(const std::string& roomName) const {
    return rooms_.Find(roomName);
}

void MemoryLobby::PlayerOnline(const std::string& gameVersion) {
    ++versionStats_[gameVersion].online;
}

void MemoryLobby::PlayerOffline(const std::string& gameVersion) {
    auto it = versionStats_.find(gameVersion);
    if (it != versionStats_.end() && --it->second.online == 0) {
        versionStats_.erase(it);
    }
}

net::Stats MemoryLobby::StatsFor(const std::string& gameVersion) const {
    auto it = versionStats_.find(gameVersion);
    if (it == versionStats_.end()) {
        return {};
    }
    return {it->second.inRooms, it->second.online};
}

void MemoryLobby::Entered(const std::string& gameVersion) {
    ++versionStats_[gameVersion].inRooms;
}

void MemoryLobby::Left(const std::string& gameVersion) {
    --versionStats_[gameVersion].inRooms;
}

}  // namespace relay
