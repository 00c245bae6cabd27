// The server's rooms and lobbies and the matching rules: who may join which room, and who is master.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <tuple>
#include <variant>
#include <vector>

#include "net/Protocol.h"
#include "relay/Filter.h"
#include "relay/LobbyIndex.h"
#include "relay/RoomCodes.h"

namespace relay {

using ActorId = uint32_t;

struct Room {
    std::string name;
    std::string gameVersion;
    net::Lobby lobby;
    uint32_t maxPlayers = 2;
    bool isVisible = true;
    bool isOpen = true;
    net::RoomProperties properties;
    std::vector<std::string> lobbyPropertyNames;
    Properties lobbyProperties;    // the properties named lobby-visible, as the filter sees them
    std::vector<ActorId> members;  // in join order
    ActorId master = 0;
    bool listedAsJoinable = false;  // kept by the lobby's index
    std::string code;               // a private room's: only this finds it; empty for the others
};

// A new room as CreateRoom describes it, the creator its only member and master.
std::unique_ptr<Room> NewRoom(std::string name, ActorId creator, const std::string& gameVersion,
                              const net::CreateRoom& request);
// The properties CreateRoom names lobby-visible, as a filter sees them.
Properties LobbyVisible(const net::CreateRoom& request);

// Why a join or create was refused.
struct Refusal {
    net::ErrorCode code;
    std::string message;
};

// Where a join-or-create put the client.
struct Placement {
    const Room* room = nullptr;
    bool created = false;  // a new room, the client its master
};

// What remains after a member leaves: the room (null when it was removed) and its members.
struct Departure {
    const Room* room = nullptr;
    std::vector<ActorId> remaining;
    ActorId master = 0;
};

// Rooms are matched only within one game version and one lobby (name and type).
class RoomRegistry {
  public:
    RoomRegistry(uint32_t maxRooms, uint64_t seed);

    // Creates a room with the creator as its only member and master.
    std::variant<const Room*, Refusal> Create(ActorId creator, const std::string& gameVersion,
                                              const net::CreateRoom& request);
    // Adds the client to a random open, visible, non-full room of the lobby that the filter accepts.
    std::variant<const Room*, Refusal> JoinRandom(ActorId client, const std::string& gameVersion,
                                                  const net::JoinRandom& request);
    // One step: joins a random fitting room of the first filter that any room fits, else creates the
    // room. Refused when a filter does not parse (nothing happens then) or the room cannot be created.
    std::variant<Placement, Refusal> JoinOrCreate(ActorId client, const std::string& gameVersion,
                                                  const net::JoinOrCreate& request);
    // Creates a private room (invisible, outside every lobby's index) under a code drawn from `draw` that
    // no room of this registry holds; the code is free again when the room is removed.
    std::variant<const Room*, Refusal> CreatePrivate(ActorId creator, const std::string& gameVersion,
                                                     const net::CreatePrivate& request,
                                                     const CodeSource& draw);
    // Seats the client in the private room of the code (as typed: any case); refused as UnknownCode when
    // there is none for this game version, RoomFull when it is full or closed.
    std::variant<const Room*, Refusal> JoinByCode(ActorId client, const std::string& gameVersion,
                                                  const std::string& code);
    // Opens or closes the room to joins.
    void SetOpen(Room& room, bool isOpen);
    // Removes the member; the first remaining member becomes master if the master left; an empty room
    // is removed.
    Departure Leave(ActorId member, const std::string& roomName);
    // Null when no room has that name.
    Room* Find(const std::string& roomName);
    const Room* Find(const std::string& roomName) const;

    size_t RoomCount() const { return rooms_.size(); }
    size_t LobbyCount() const { return lobbies_.size(); }
    // Rooms a filter has been evaluated on, over all joins so far: the work of matchmaking.
    uint64_t FilterTests() const { return filterTests_; }

  private:
    using LobbyKey = std::tuple<std::string, std::string, net::LobbyType>;  // version, name, type

    // Parses a join's filter text; none for an absent or empty one.
    static std::variant<std::optional<Filter>, Refusal> ParseFilter(const std::optional<std::string>& text);
    // Seats the client in a random room of the lobby that the filter accepts; null when none fits.
    Room* Seat(ActorId client, LobbyIndex& lobby, const std::optional<Filter>& filter);
    void RemoveRoom(Room& room);
    LobbyIndex* LobbyOf(const Room& room);

    uint32_t maxRooms_;
    std::mt19937_64 random_;
    uint64_t nextRoomNumber_ = 1;
    std::map<std::string, std::unique_ptr<Room>, std::less<>> rooms_;
    std::map<LobbyKey, LobbyIndex> lobbies_;
    std::map<std::string, std::string, std::less<>> codes_;  // private rooms: code -> room name
    uint64_t filterTests_ = 0;
};

}  // namespace relay
