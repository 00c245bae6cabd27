// The lobby held in this process: the room registry and the counts per game version. The default.
#pragma once

#include "relay/Lobby.h"
#include "relay/VersionCounts.h"

namespace relay {

// Answers the Lobby interface from two members: a registry that holds the rooms and does the
// matchmaking, and counts kept per game version. The calls that seat or remove a player update
// both, so a new way into or out of a room must do the same or StatsFor will drift from the rooms.
// Online and offline are reported separately by the caller; creating or joining a room does not
// imply them.
class MemoryLobby : public Lobby {
  public:
    // Both arguments go straight to the registry; the counts start out default-constructed.
    MemoryLobby(uint32_t maxRooms, uint64_t seed) : rooms_(maxRooms, seed) {}

    std::variant<const Room*, Refusal> Create(ActorId creator, const std::string& gameVersion,
                                              const net::CreateRoom& request) override;
    // Redirect is part of the interface's return type, but no method of this class returns one.
    std::variant<const Room*, net::Redirect, Refusal> JoinRandom(ActorId client,
                                                                 const std::string& gameVersion,
                                                                 const net::JoinRandom& request) override;
    std::variant<Placement, net::Redirect, Refusal> JoinOrCreate(ActorId client,
                                                                 const std::string& gameVersion,
                                                                 const net::JoinOrCreate& request) override;
    // One process keeps no seats for others: always refused.
    std::variant<const Room*, Refusal> ClaimSeat(ActorId client, const std::string& gameVersion,
                                                 const std::string& token) override;
    std::variant<const Room*, Refusal> CreatePrivate(ActorId creator, const std::string& gameVersion,
                                                     const net::CreatePrivate& request) override;
    std::variant<const Room*, net::Redirect, Refusal> JoinByCode(ActorId client,
                                                                 const std::string& gameVersion,
                                                                 const std::string& code) override;
    void SetOpen(const std::string& roomName, bool isOpen) override;
    Departure Leave(ActorId member, const std::string& roomName) override;
    const Room* Find(const std::string& roomName) const override;

    void PlayerOnline(const std::string& gameVersion) override;
    void PlayerOffline(const std::string& gameVersion) override;
    net::Stats StatsFor(const std::string& gameVersion) const override;

    // Both figures are read straight from the registry, with no copy kept here that could go
    // stale.
    size_t RoomCount() const override { return rooms_.RoomCount(); }
    uint64_t FilterTests() const override { return rooms_.FilterTests(); }

  private:
    // The Room pointers that the methods return come from this registry, so they must not outlive
    // this object.
    RoomRegistry rooms_;
    VersionCounts counts_;
};

}  // namespace relay
