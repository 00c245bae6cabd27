// Room creation, random joins through the lobby filter, departures and master handover.
#include "relay/RoomRegistry.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>

#include "net/RoomCode.h"

namespace relay {

// Keeps the rooms and decides who sits in which. Public and private rooms alike are built by
// NewRoom and owned by rooms_ under their name; a public one is also listed in the LobbyIndex of
// its version, lobby name and type, a private one only in codes_. Random joins pick from an index
// through Seat, joins by code go through codes_. A change to a public room's members or openness
// must be followed by the index's Update, or later picks work from stale data. Returned room
// pointers are valid until the last member leaves.
std::unique_ptr<Room> NewRoom(std::string name, ActorId creator, const std::string& gameVersion,
                              const net::CreateRoom& request) {
    auto room = std::make_unique<Room>();
    room->name = std::move(name);
    room->gameVersion = gameVersion;
    room->lobby = request.lobby;
    room->maxPlayers = request.maxPlayers;
    room->isVisible = request.isVisible;
    room->isOpen = request.isOpen;
    room->properties = request.properties;
    // The names are kept as requested, even those without a property. With properties map and mode
    // and the names map and level, lobbyPropertyNames holds both names and lobbyProperties holds
    // map alone.
    room->lobbyPropertyNames = request.lobbyProperties;
    room->lobbyProperties = LobbyVisible(request);
    room->members.push_back(creator);
    room->master = creator;
    return room;
}

// Names that match no property are skipped, and a name listed twice is stored once.
Properties LobbyVisible(const net::CreateRoom& request) {
    Properties shown;
    for (const auto& visible : request.lobbyProperties) {
        if (auto it = request.properties.find(visible); it != request.properties.end()) {
            // The protocol's value and the filter's PropertyValue are different types, so the
            // alternative held is unpacked and wrapped again.
            std::visit([&](const auto& v) { shown.emplace(visible, PropertyValue(v)); }, it->second);
        }
    }
    return shown;
}

// Seed 0 means "take the clock"; another seed makes the sequence of random numbers repeatable.
RoomRegistry::RoomRegistry(uint32_t maxRooms, uint64_t seed)
    : maxRooms_(maxRooms),
      random_(seed != 0
                  ? seed
                  : static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count())) {}

std::variant<const Room*, Refusal> RoomRegistry::Create(ActorId creator, const std::string& gameVersion,
                                                        const net::CreateRoom& request) {
    // Checked before the name, so a full registry answers RoomLimitReached even for a taken name.
    // Private rooms count too.
    if (rooms_.size() >= maxRooms_) {
        return Refusal{net::ErrorCode::RoomLimitReached,
                       fmt::format("the server holds its maximum of {} rooms", maxRooms_)};
    }
    std::string name;
    if (request.name) {
        name = *request.name;
        if (rooms_.contains(name)) {
            return Refusal{net::ErrorCode::RoomNameTaken, "a room of that name exists"};
        }
    } else {
        // A client may have named its own room like a generated one, hence the loop. With the
        // counter at 7 and "room-7" taken, the room becomes "room-8" and the counter stands at 9.
        do {
            name = fmt::format("room-{}", nextRoomNumber_++);
        } while (rooms_.contains(name));
    }
    auto room = NewRoom(name, creator, gameVersion, request);
    // Creates the lobby's index with its first room; RemoveRoom drops it with the last.
    lobbies_[{gameVersion, request.lobby.name, request.lobby.type}].Add(*room);
    // Taken before the move below empties the unique_ptr; the Room itself stays at its address on
    // the heap.
    const Room* created = room.get();
    rooms_.emplace(name, std::move(room));
    return created;
}

std::variant<std::optional<Filter>, Refusal> RoomRegistry::ParseFilter(
    const std::optional<std::string>& text) {
    // An absent or empty text is a valid request without a filter, not an error.
    if (!text || text->empty()) {
        return std::optional<Filter>();
    }
    auto parsed = Filter::Parse(*text, net::MAX_FILTER_BYTES);
    if (auto* error = std::get_if<Filter::Error>(&parsed)) {
        return Refusal{net::ErrorCode::InvalidFilter, fmt::format("invalid filter: {}", error->message)};
    }
    return std::optional<Filter>(std::move(std::get<Filter>(parsed)));
}

Room* RoomRegistry::Seat(ActorId client, LobbyIndex& lobby, const std::optional<Filter>& filter) {
    size_t tested = 0;
    Room* room = lobby.Pick(filter ? &*filter : nullptr, random_, tested);
    // Added even when no room was found, as the work was done all the same.
    filterTests_ += tested;
    if (room != nullptr) {
        room->members.push_back(client);
        // Must follow the push_back: in a room for two, the second member fills it, and the index
        // has to stop offering it.
        lobby.Update(*room);
    }
    return room;
}

std::variant<const Room*, Refusal> RoomRegistry::JoinRandom(ActorId client, const std::string& gameVersion,
                                                            const net::JoinRandom& request) {
    auto parsed = ParseFilter(request.filter);
    if (auto* refusal = std::get_if<Refusal>(&parsed)) {
        return *refusal;
    }
    const auto& filter = std::get<std::optional<Filter>>(parsed);
    auto lobbyIt = lobbies_.find({gameVersion, request.lobby.name, request.lobby.type});
    // find, not operator[], so a join never leaves an empty lobby behind.
    if (lobbyIt == lobbies_.end()) {
        return Refusal{net::ErrorCode::NoMatchingRoom, "no room in this lobby"};
    }
    LobbyIndex& lobby = lobbyIt->second;
    // Tells a property that no room shows apart from a filter that merely fits none at present;
    // JoinOrCreate makes no such distinction and goes on to the next filter.
    if (filter) {
        for (const auto& name : filter->Names()) {
            if (!lobby.Shows(name)) {
                return Refusal{net::ErrorCode::UnknownFilterProperty,
                               fmt::format("the filter names '{}', which no room of this lobby shows", name)};
            }
        }
    }
    Room* room = Seat(client, lobby, filter);
    if (room == nullptr) {
        return Refusal{net::ErrorCode::NoMatchingRoom, "no open room fits the join"};
    }
    return room;
}

std::variant<Placement, Refusal> RoomRegistry::JoinOrCreate(ActorId client, const std::string& gameVersion,
                                                            const net::JoinOrCreate& request) {
    // All filters are parsed before anyone is seated, so an error in the last one refuses the
    // request with nothing changed.
    std::vector<std::optional<Filter>> filters;
    for (const auto& text : request.filters) {
        auto parsed = ParseFilter(text);
        if (auto* refusal = std::get_if<Refusal>(&parsed)) {
            return *refusal;
        }
        filters.push_back(std::move(std::get<std::optional<Filter>>(parsed)));
    }
    auto lobbyIt = lobbies_.find({gameVersion, request.lobby.name, request.lobby.type});
    if (lobbyIt != lobbies_.end()) {
        // The order of the filters is the order of preference. With an empty list nothing is tried
        // and a room is created at once.
        for (const auto& filter : filters) {
            // A room fits the filter only through properties it shows, so an unknown name fits none.
            if (Room* room = Seat(client, lobbyIt->second, filter)) {
                return Placement{room, false};
            }
        }
    }
    // Without a name Create generates a free one, so RoomNameTaken cannot occur. The request's
    // lobby replaces the room's, so the new room lands where the next such join will search.
    net::CreateRoom create = request.room;
    create.name.reset();
    create.lobby = request.lobby;
    auto created = Create(client, gameVersion, create);
    if (auto* refusal = std::get_if<Refusal>(&created)) {
        return *refusal;
    }
    return Placement{std::get<const Room*>(created), true};
}

std::variant<const Room*, Refusal> RoomRegistry::CreatePrivate(ActorId creator,
                                                               const std::string& gameVersion,
                                                               const net::CreatePrivate& request,
                                                               const CodeSource& draw) {
    if (rooms_.size() >= maxRooms_) {
        return Refusal{net::ErrorCode::RoomLimitReached,
                       fmt::format("the server holds its maximum of {} rooms", maxRooms_)};
    }
    std::string code;
    // A code already in use is cleared, which keeps the loop going; a free one ends it. After
    // CODE_DRAWS failures the code is still empty and the request is refused before anything was
    // changed.
    for (int i = 0; i < CODE_DRAWS && code.empty(); ++i) {
        code = draw();
        if (codes_.contains(code)) {
            code.clear();
        }
    }
    if (code.empty()) {
        return Refusal{net::ErrorCode::RoomLimitReached, "no free room code was found: try again"};
    }
    std::string name;
    do {
        name = fmt::format("room-{}", nextRoomNumber_++);
    } while (rooms_.contains(name));
    net::CreateRoom create{std::nullopt, request.maxPlayers, false, true, request.properties,
                           {},           request.lobby};
    auto room = NewRoom(name, creator, gameVersion, create);
    // A non-empty code is what marks a room as private for LobbyOf and RemoveRoom.
    room->code = code;
    // Maps to the name, not to a pointer, so JoinByCode still looks the room up in rooms_.
    codes_.emplace(code, name);
    const Room* created = room.get();
    rooms_.emplace(name, std::move(room));
    return created;
}

std::variant<const Room*, Refusal> RoomRegistry::JoinByCode(ActorId client, const std::string& gameVersion,
                                                            const std::string& code) {
    const auto normal = net::NormalizeRoomCode(code);
    auto it = normal ? codes_.find(*normal) : codes_.end();
    Room* room = it == codes_.end() ? nullptr : Find(it->second);
    // A code of another game version gets the same answer as one that does not exist.
    if (room == nullptr || room->gameVersion != gameVersion) {
        return Refusal{net::ErrorCode::UnknownCode, "no room has that code"};
    }
    if (!room->isOpen || room->members.size() >= room->maxPlayers) {
        return Refusal{net::ErrorCode::RoomFull, "the room of that code is full"};
    }
    // No index to update here: a room with a code is in none.
    room->members.push_back(client);
    return room;
}

void RoomRegistry::SetOpen(Room& room, bool isOpen) {
    room.isOpen = isOpen;
    if (LobbyIndex* lobby = LobbyOf(room)) {
        lobby->Update(room);
    }
}

LobbyIndex* RoomRegistry::LobbyOf(const Room& room) {
    if (!room.code.empty()) {
        return nullptr;  // private rooms stay out of the lobbies, so no join or filter ever sees them
    }
    auto it = lobbies_.find({room.gameVersion, room.lobby.name, room.lobby.type});
    return it == lobbies_.end() ? nullptr : &it->second;
}

// The result has a null room both when the name is unknown and when the last member left; in
// either case nobody remains to be told.
Departure RoomRegistry::Leave(ActorId member, const std::string& roomName) {
    Departure departure;
    Room* room = Find(roomName);
    if (room == nullptr) {
        return departure;
    }
    std::erase(room->members, member);
    if (room->members.empty()) {
        RemoveRoom(*room);
        // Returns at once because RemoveRoom has destroyed the room.
        return departure;
    }
    if (room->master == member) {
        // Members stand in join order, so the longest present takes over: with members 4, 7, 9 and
        // master 4, the departure of 4 makes 7 master and leaves 7 and 9.
        room->master = room->members.front();
    }
    if (LobbyIndex* lobby = LobbyOf(*room)) {
        lobby->Update(*room);
    }
    departure.room = room;
    departure.remaining = room->members;
    departure.master = room->master;
    return departure;
}

Room* RoomRegistry::Find(const std::string& roomName) {
    auto it = rooms_.find(roomName);
    return it == rooms_.end() ? nullptr : it->second.get();
}

const Room* RoomRegistry::Find(const std::string& roomName) const {
    auto it = rooms_.find(roomName);
    return it == rooms_.end() ? nullptr : it->second.get();
}

void RoomRegistry::RemoveRoom(Room& room) {
    // Does nothing for a public room: its code is empty, and CreatePrivate never stores an empty
    // one.
    codes_.erase(room.code);
    auto lobbyIt = lobbies_.find({room.gameVersion, room.lobby.name, room.lobby.type});
    // A private room can carry the key of a lobby that exists for public rooms, so its code is
    // tested before that index is touched.
    if (room.code.empty() && lobbyIt != lobbies_.end()) {
        lobbyIt->second.Remove(room);
        if (lobbyIt->second.Empty()) {
            lobbies_.erase(lobbyIt);
        }
    }
    // The key is copied because erasing the entry frees the room and the name inside it.
    std::string name = room.name;  // room dies with its entry
    rooms_.erase(name);
}

}  // namespace relay
