// The lobby held in this process: the room registry and the counts per game version. The default.
#pragma once

#include <unordered_map>

#include "relay/Lobby.h"

namespace relay {

class MemoryLobby : public Lobby {
  public:
    MemoryLobby(uint32_t maxRooms, uint64_t seed) : rooms_(maxRooms, seed) {}

    std::variant<const Room*, Refusal> Create(ActorId creator, const std::string& gameVersion,
                                              const net::CreateRoom& request) override;
    std::variant<const Room*, Refusal> JoinRandom(ActorId client, const std::string& gameVersion,
                                                  const net::JoinRandom& request) override;
    std::variant<Placement, Refusal> JoinOrCreate(ActorId client, const std::string& gameVersion,
                                                  const net::JoinOrCreate& request) override;
    void SetOpen(const std::string& roomName, bool isOpen) override;
    Departure Leave(ActorId member, const std::string& roomName) override;
    const Room* Find(const std::string& roomName) const override;

    void PlayerOnline(const std::string& gameVersion) override;
    void PlayerOffline(const std::string& gameVersion) override;
    net::Stats StatsFor(const std::string& gameVersion) const override;

    size_t RoomCount() const override { return rooms_.RoomCount(); }
    uint64_t FilterTests() const override { return rooms_.FilterTests(); }

  private:
    struct VersionStats {
        uint32_t online = 0;
        uint32_t inRooms = 0;
    };

    // A member entered or left a room of the game version.
    void Entered(const std::string& gameVersion);
    void Left(const std::string& gameVersion);

    RoomRegistry rooms_;
    std::unordered_map<std::string, VersionStats> versionStats_;
};

}  // namespace relay
