// The encoders as they were before the message tables, kept only to show the tables' encoder writes the
// same bytes.
#include "LegacyEncoder.h"

namespace net {
namespace {

using nlohmann::json;

// Starts a message as a json map holding only its type under "t"; the caller adds the other
// fields. The cast to an unsigned type makes the library choose the unsigned number forms.
// nlohmann's default map is sorted by key, so the order in which fields are assigned below has no
// effect on the bytes.
json Typed(MessageType type) {
    return json{{"t", static_cast<uint64_t>(type)}};
}

json LobbyJson(const Lobby& lobby) {
    return json{{"name", lobby.name}, {"type", static_cast<uint64_t>(lobby.type)}};
}

// Starting from json::object() matters: a default json is null, so a player without properties
// would be written as nil rather than as an empty map.
json PlayerPropertiesJson(const PlayerProperties& properties) {
    json map = json::object();
    for (const auto& [name, value] : properties) {
        map[name] = value;
    }
    return map;
}

json RoomPropertiesJson(const RoomProperties& properties) {
    json map = json::object();
    // A pair, not a structured binding: the web build's clang 14 cannot capture bindings in a lambda.
    for (const auto& entry : properties) {
        // Indexing creates the entry as null, and the visit then assigns whichever alternative is
        // held, so a number stays a number and a text stays a text on the wire.
        json& slot = map[entry.first];
        std::visit([&slot](const auto& v) { slot = v; }, entry.second);
    }
    return map;
}

// Writes the fields that CreateRoom and JoinOrCreate have in common. The name and the lobby are
// left to the caller, since the two messages treat them differently.
void PutRoomOptions(json& j, const CreateRoom& m) {
    j["max"] = uint64_t{m.maxPlayers};
    j["visible"] = m.isVisible;
    j["open"] = m.isOpen;
    j["props"] = RoomPropertiesJson(m.properties);
    j["lobbyProps"] = m.lobbyProperties;
}

json PlayerJson(const PlayerInfo& player) {
    return json{{"actor", uint64_t{player.actor}},
                {"nick", player.nickname},
                {"props", PlayerPropertiesJson(player.properties)}};
}

// Keeps error texts within the decoder's bound even when they quote input.
std::string Clipped(std::string text) {
    // The cut counts bytes and can land inside a character, so the tail is dropped until the text
    // is valid again. With a limit of 256, a three-byte character starting at offset 254 keeps two
    // of its bytes after the resize; both are popped and 254 bytes remain. A text within the limit
    // is returned as it came, without a UTF-8 check.
    if (text.size() > MAX_ERROR_TEXT_BYTES) {
        text.resize(MAX_ERROR_TEXT_BYTES);
        while (!text.empty() && !IsValidUtf8(text)) {
            text.pop_back();
        }
    }
    return text;
}

Bytes ToBytes(const json& message) {
    return json::to_msgpack(message);
}

// The two event messages are written field by field rather than through a json map: they are nearly all
// the traffic, and building the map and copying the content into it cost more than the encoding.
void PutKey(Bytes& out, std::string_view key) {
    // The low five bits carry the length: "code" gives 0xa4. A key of 32 bytes would set a bit
    // that 0xa0 already has and come out as length 0.
    out.push_back(static_cast<uint8_t>(0xa0 | key.size()));  // fixstr: every key is under 32 bytes
    out.insert(out.end(), key.begin(), key.end());
}

// Picks the shortest MessagePack form, as the json library does for unsigned numbers; a longer
// form would decode to the same value but break a comparison of bytes.
void PutUnsigned(Bytes& out, uint64_t value) {
    auto putBigEndian = [&](uint8_t marker, int bytes) {
        out.push_back(marker);
        // Writes the highest byte first: 70000 is 0x00011170, so with four bytes it becomes 0xce
        // 00 01 11 70. The shift has to be signed, because the loop ends when it drops below zero.
        for (int shift = 8 * (bytes - 1); shift >= 0; shift -= 8) {
            out.push_back(static_cast<uint8_t>(value >> shift));
        }
    };
    // Each bound is the last value of its form: 127 is written as itself, 128 as 0xcc 80, 255
    // still after 0xcc, 256 after 0xcd and 65536 after 0xce.
    if (value < 0x80) {
        out.push_back(static_cast<uint8_t>(value));  // positive fixint
    } else if (value <= 0xff) {
        putBigEndian(0xcc, 1);
    } else if (value <= 0xffff) {
        putBigEndian(0xcd, 2);
    } else if (value <= 0xffffffff) {
        putBigEndian(0xce, 4);
    } else {
        putBigEndian(0xcf, 8);
    }
}

Bytes EventBytes(MessageType type, uint8_t code, const json& content, std::optional<uint32_t> sender) {
    Bytes out;
    out.reserve(64);
    // The entry count comes first and must equal the number of keys written below, or a reader
    // would stop early or run on past the end.
    out.push_back(sender ? 0x84 : 0x83);  // fixmap of 4 or 3 entries
    PutKey(out, "t");
    PutUnsigned(out, static_cast<uint64_t>(type));
    PutKey(out, "code");
    PutUnsigned(out, code);
    PutKey(out, "content");
    // This overload appends to the buffer, so the content lands directly behind its key without a
    // temporary copy.
    json::to_msgpack(content, out);
    // Tests whether a sender was given, not its value: a sender of 0 is still written.
    if (sender) {
        PutKey(out, "sender");
        PutUnsigned(out, *sender);
    }
    return out;
}

}  // namespace

Bytes LegacyEncode(const ClientMessage& message) {
    // The branches must be if constexpr: each names members that the other message types lack, so
    // a plain if would not compile.
    return std::visit(
        [](const auto& m) -> Bytes {
            using T = std::decay_t<decltype(m)>;
            if constexpr (std::is_same_v<T, Hello>) {
                json j = Typed(MessageType::Hello);
                j["v"] = uint64_t{m.version};
                j["game"] = m.gameVersion;
                j["nick"] = m.nickname;
                j["props"] = PlayerPropertiesJson(m.properties);
                return ToBytes(j);
            } else if constexpr (std::is_same_v<T, JoinRandom>) {
                json j = Typed(MessageType::JoinRandom);
                j["lobby"] = LobbyJson(m.lobby);
                // An unset filter leaves the key out altogether instead of writing nil.
                if (m.filter) {
                    j["filter"] = *m.filter;
                }
                return ToBytes(j);
            } else if constexpr (std::is_same_v<T, CreateRoom>) {
                json j = Typed(MessageType::CreateRoom);
                if (m.name) {
                    j["name"] = *m.name;
                }
                PutRoomOptions(j, m);
                j["lobby"] = LobbyJson(m.lobby);
                return ToBytes(j);
            } else if constexpr (std::is_same_v<T, JoinOrCreate>) {
                json j = Typed(MessageType::JoinOrCreate);
                j["lobby"] = LobbyJson(m.lobby);
                json filters = json::array();
                for (const auto& filter : m.filters) {
                    // Here an unset filter does become nil, because its place in the list has to
                    // be kept: a text followed by an unset filter gives a list of two, not one.
                    filters.push_back(filter ? json(*filter) : json());
                }
                j["filters"] = std::move(filters);
                // Only the shared options of the nested room are written, flat beside "lobby" and
                // "filters"; the lobby comes from the outer message.
                PutRoomOptions(j, m.room);
                return ToBytes(j);
            } else if constexpr (std::is_same_v<T, LeaveRoom>) {
                return ToBytes(Typed(MessageType::LeaveRoom));
            } else if constexpr (std::is_same_v<T, ClaimSeat>) {
                json j = Typed(MessageType::ClaimSeat);
                j["token"] = m.token;
                return ToBytes(j);
            } else if constexpr (std::is_same_v<T, SetRoomOpen>) {
                json j = Typed(MessageType::SetRoomOpen);
                j["open"] = m.isOpen;
                return ToBytes(j);
            } else {
                static_assert(std::is_same_v<T, RaiseEvent>);
                // Without a sender the event becomes a map of three entries.
                return EventBytes(MessageType::RaiseEvent, m.code, m.content, std::nullopt);
            }
        },
        message);
}

Bytes LegacyEncode(const ServerMessage& message) {
    return std::visit(
        [](const auto& m) -> Bytes {
            using T = std::decay_t<decltype(m)>;
            if constexpr (std::is_same_v<T, Welcome>) {
                json j = Typed(MessageType::Welcome);
                j["v"] = uint64_t{m.version};
                j["actor"] = uint64_t{m.actor};
                j["inRooms"] = uint64_t{m.playersInRooms};
                j["online"] = uint64_t{m.playersOnline};
                return ToBytes(j);
            } else if constexpr (std::is_same_v<T, Stats>) {
                json j = Typed(MessageType::Stats);
                j["inRooms"] = uint64_t{m.playersInRooms};
                j["online"] = uint64_t{m.playersOnline};
                return ToBytes(j);
            } else if constexpr (std::is_same_v<T, Failed>) {
                json j = Typed(MessageType::Failed);
                j["op"] = static_cast<uint64_t>(m.operation);
                j["code"] = static_cast<uint64_t>(m.code);
                // The message is cut in the encoded copy only; the caller's struct keeps its full
                // text.
                j["msg"] = Clipped(m.message);
                return ToBytes(j);
            } else if constexpr (std::is_same_v<T, RoomJoined>) {
                json j = Typed(MessageType::RoomJoined);
                j["room"] = m.room;
                j["max"] = uint64_t{m.maxPlayers};
                j["open"] = m.isOpen;
                j["visible"] = m.isVisible;
                j["master"] = uint64_t{m.master};
                // An explicit array, so that an empty player list is written as an empty array and
                // not as nil.
                json players = json::array();
                for (const auto& player : m.players) {
                    players.push_back(PlayerJson(player));
                }
                j["players"] = std::move(players);
                j["props"] = RoomPropertiesJson(m.properties);
                return ToBytes(j);
            } else if constexpr (std::is_same_v<T, PlayerEntered>) {
                json j = Typed(MessageType::PlayerEntered);
                j["player"] = PlayerJson(m.player);
                return ToBytes(j);
            } else if constexpr (std::is_same_v<T, PlayerLeft>) {
                json j = Typed(MessageType::PlayerLeft);
                j["actor"] = uint64_t{m.actor};
                j["master"] = uint64_t{m.master};
                return ToBytes(j);
            } else if constexpr (std::is_same_v<T, RoomUpdated>) {
                json j = Typed(MessageType::RoomUpdated);
                j["open"] = m.isOpen;
                return ToBytes(j);
            } else if constexpr (std::is_same_v<T, Event>) {
                // Passing the sender adds the fourth entry, the one difference in layout from
                // RaiseEvent.
                return EventBytes(MessageType::Event, m.code, m.content, m.sender);
            } else if constexpr (std::is_same_v<T, Redirect>) {
                json j = Typed(MessageType::Redirect);
                j["host"] = m.host;
                j["port"] = uint64_t{m.port};
                j["web"] = uint64_t{m.webPort};
                j["token"] = m.token;
                return ToBytes(j);
            } else {
                static_assert(std::is_same_v<T, Error>);
                json j = Typed(MessageType::Error);
                j["code"] = static_cast<uint64_t>(m.code);
                j["msg"] = Clipped(m.message);
                return ToBytes(j);
            }
        },
        message);
}

}  // namespace net
