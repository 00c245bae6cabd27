// The lobby as the client layer sees it: the rooms, matchmaking over them, and the counts of players
// online and in rooms per game version. One interface, so the rooms can be held in this process
// (MemoryLobby) or shared by a cluster (RedisLobby). Rooms returned are always this process's own: a
// join whose room another relay holds gives a Redirect there instead.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <variant>

#include "net/Protocol.h"
#include "relay/RoomRegistry.h"

namespace relay {

class Lobby {
  public:
    virtual ~Lobby() = default;

    // Creates a room with the creator as its only member and master.
    virtual std::variant<const Room*, Refusal> Create(ActorId creator, const std::string& gameVersion,
                                                      const net::CreateRoom& request) = 0;
    // Seats the client in a random open, visible, non-full room of the lobby that the filter accepts.
    virtual std::variant<const Room*, net::Redirect, Refusal> JoinRandom(ActorId client,
                                                                         const std::string& gameVersion,
                                                                         const net::JoinRandom& request) = 0;
    // Joins a random fitting room of the first filter that any room fits, else creates the room; refused
    // (and nothing done) when a filter does not parse or the room cannot be created.
    virtual std::variant<Placement, net::Redirect, Refusal> JoinOrCreate(
        ActorId client, const std::string& gameVersion, const net::JoinOrCreate& request) = 0;
    // Seats the client in the room a Redirect's token kept for it here; refused when the token is
    // unknown, used, expired, or for a room of another game version.
    virtual std::variant<const Room*, Refusal> ClaimSeat(ActorId client, const std::string& gameVersion,
                                                         const std::string& token) = 0;
    // Gives a seat kept by a Redirect's token back to its room before its time (the client joined again
    // instead of following); nothing when it is already claimed, expired or unknown.
    virtual void GiveBackSeat(const std::string& /*token*/) {}
    // Creates a private room, invisible to every random join, under a code no other room of the lobby
    // (of the whole cluster) holds; the code is free again when the room is removed.
    virtual std::variant<const Room*, Refusal> CreatePrivate(ActorId creator, const std::string& gameVersion,
                                                             const net::CreatePrivate& request) = 0;
    // Seats the client in the private room of the code (any case), or sends it to the relay holding it;
    // refused as UnknownCode (no such room for the game version) or RoomFull (full or closed).
    virtual std::variant<const Room*, net::Redirect, Refusal> JoinByCode(ActorId client,
                                                                         const std::string& gameVersion,
                                                                         const std::string& code) = 0;
    // Where new codes come from: the system's random source unless a test gives its own.
    void SetCodeSource(CodeSource source) { drawCode_ = std::move(source); }

    // Opens or closes the named room to joins; nothing when there is no such room.
    virtual void SetOpen(const std::string& roomName, bool isOpen) = 0;
    // Removes the member: the first remaining member becomes master if the master left; an empty room
    // is removed.
    virtual Departure Leave(ActorId member, const std::string& roomName) = 0;
    // Null when no room has that name.
    virtual const Room* Find(const std::string& roomName) const = 0;

    // A player of the game version said Hello, and left.
    virtual void PlayerOnline(const std::string& gameVersion) = 0;
    virtual void PlayerOffline(const std::string& gameVersion) = 0;
    // The counts of players in rooms and online for the game version.
    virtual net::Stats StatsFor(const std::string& gameVersion) const = 0;

    // Periodic upkeep (a cluster's heartbeat); called every pass of the server.
    virtual void Tick(std::chrono::steady_clock::time_point /*now*/) {}

    // The rooms this process holds.
    virtual size_t RoomCount() const = 0;
    // Rooms a join's filter was evaluated on, over all joins: what matchmaking has cost.
    virtual uint64_t FilterTests() const = 0;

  protected:
    CodeSource drawCode_ = DrawRoomCode;
};

}  // namespace relay
