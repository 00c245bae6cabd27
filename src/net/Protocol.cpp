// The relay protocol's encoder and its validating decoder.
#include "net/Protocol.h"

#include <fmt/format.h>

#include <limits>
#include <set>
#include <utility>

namespace net {
namespace {

using nlohmann::json;

// Thrown inside the decoder only; Decode turns it into a DecodeError.
struct Fault {
    ErrorCode code;
    std::string message;
};

[[noreturn]] void Fail(ErrorCode code, std::string message) {
    throw Fault{code, std::move(message)};
}

// MessagePack writers may store a small non-negative number in a signed format; both are accepted.
std::optional<uint64_t> AsUnsigned(const json& value) {
    if (value.is_number_unsigned()) {
        return value.get<uint64_t>();
    }
    if (value.is_number_integer() && value.get<int64_t>() >= 0) {
        return static_cast<uint64_t>(value.get<int64_t>());
    }
    return std::nullopt;
}

// Reads the fields of one map and refuses the map if any field is left unread.
class Fields {
  public:
    Fields(const json& map, std::string_view what) : map_(map), what_(what) {
        if (!map.is_object()) {
            Fail(ErrorCode::InvalidField, fmt::format("{} is not a map", what));
        }
    }

    bool Has(const char* key) const { return map_.contains(key); }

    const json& Get(const char* key) {
        auto it = map_.find(key);
        if (it == map_.end()) {
            Fail(ErrorCode::InvalidField, fmt::format("{} lacks field '{}'", what_, key));
        }
        ++used_;
        return *it;
    }

    uint64_t Unsigned(const char* key, uint64_t low, uint64_t high) {
        auto value = AsUnsigned(Get(key));
        if (!value || *value < low || *value > high) {
            Fail(ErrorCode::InvalidField,
                 fmt::format("{}.{} must be an integer from {} to {}", what_, key, low, high));
        }
        return *value;
    }

    bool Bool(const char* key) {
        const json& value = Get(key);
        if (!value.is_boolean()) {
            Fail(ErrorCode::InvalidField, fmt::format("{}.{} must be a boolean", what_, key));
        }
        return value.get<bool>();
    }

    std::string Text(const char* key, size_t minBytes, size_t maxBytes) {
        return CheckText(Get(key), fmt::format("{}.{}", what_, key), minBytes, maxBytes);
    }

    void CheckAllRead() const {
        if (used_ != map_.size()) {
            Fail(ErrorCode::InvalidField, fmt::format("{} has unknown fields", what_));
        }
    }

    static std::string CheckText(const json& value, const std::string& what, size_t minBytes,
                                 size_t maxBytes) {
        if (!value.is_string()) {
            Fail(ErrorCode::InvalidField, fmt::format("{} must be a text", what));
        }
        const auto& text = value.get_ref<const std::string&>();
        if (!IsValidUtf8(text)) {
            Fail(ErrorCode::InvalidText, fmt::format("{} is not valid UTF-8", what));
        }
        if (text.size() < minBytes || text.size() > maxBytes) {
            Fail(ErrorCode::InvalidText,
                 fmt::format("{} must have {} to {} bytes", what, minBytes, maxBytes));
        }
        return text;
    }

  private:
    const json& map_;
    std::string_view what_;
    size_t used_ = 0;
};

std::optional<int32_t> AsInt32(const json& value) {
    if (value.is_number_unsigned()) {
        auto v = value.get<uint64_t>();
        if (v <= static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) {
            return static_cast<int32_t>(v);
        }
    } else if (value.is_number_integer()) {
        auto v = value.get<int64_t>();
        if (v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max()) {
            return static_cast<int32_t>(v);
        }
    }
    return std::nullopt;
}

bool IsValidName(std::string_view name) {
    if (name.empty() || name.size() > MAX_PROPERTY_NAME_BYTES || !IsValidUtf8(name)) {
        return false;
    }
    for (unsigned char c : name) {
        if (c < 0x20 || c == 0x7f) {
            return false;
        }
    }
    return true;
}

void CheckName(const std::string& name, std::string_view what) {
    if (!IsValidName(name)) {
        Fail(ErrorCode::InvalidText,
             fmt::format("{}: a property name must be 1 to {} bytes of UTF-8 without control characters",
                         what, MAX_PROPERTY_NAME_BYTES));
    }
}

const json& CheckedMap(const json& value, std::string_view what) {
    if (!value.is_object()) {
        Fail(ErrorCode::InvalidField, fmt::format("{} must be a map", what));
    }
    if (value.size() > MAX_PROPERTIES) {
        Fail(ErrorCode::InvalidField, fmt::format("{} has more than {} properties", what, MAX_PROPERTIES));
    }
    return value;
}

PlayerProperties ReadPlayerProperties(const json& value, std::string_view what) {
    PlayerProperties properties;
    for (const auto& [name, v] : CheckedMap(value, what).items()) {
        CheckName(name, what);
        auto number = AsInt32(v);
        if (!number) {
            Fail(ErrorCode::InvalidField,
                 fmt::format("{}: property '{}' must be a 32-bit integer", what, name));
        }
        properties.emplace(name, *number);
    }
    return properties;
}

RoomProperties ReadRoomProperties(const json& value, std::string_view what) {
    RoomProperties properties;
    for (const auto& [name, v] : CheckedMap(value, what).items()) {
        CheckName(name, what);
        if (auto number = AsInt32(v)) {
            properties.emplace(name, *number);
        } else if (v.is_string()) {
            properties.emplace(name, Fields::CheckText(v, std::string(what), 0, MAX_PROPERTY_TEXT_BYTES));
        } else {
            Fail(ErrorCode::InvalidField,
                 fmt::format("{}: property '{}' must be a 32-bit integer or a text", what, name));
        }
    }
    return properties;
}

Lobby ReadLobby(const json& value) {
    Fields f(value, "lobby");
    Lobby lobby;
    lobby.name = f.Text("name", 0, MAX_LOBBY_NAME_BYTES);
    lobby.type = static_cast<LobbyType>(f.Unsigned("type", 0, 1));
    f.CheckAllRead();
    return lobby;
}

constexpr uint64_t MAX_ACTOR = std::numeric_limits<int32_t>::max();
constexpr uint64_t MAX_COUNT = std::numeric_limits<uint32_t>::max();

PlayerInfo ReadPlayer(const json& value) {
    Fields f(value, "player");
    PlayerInfo player;
    player.actor = static_cast<uint32_t>(f.Unsigned("actor", 1, MAX_ACTOR));
    player.nickname = f.Text("nick", 0, MAX_NICKNAME_BYTES);
    player.properties = ReadPlayerProperties(f.Get("props"), "player.props");
    f.CheckAllRead();
    return player;
}

// Moves the content out of the parsed message once it passes: events are the frequent message, and a
// copy of the array costs as much as the rest of the decoding.
nlohmann::json TakeContent(json& message, Fields& f) {
    if (!IsValidContent(f.Get("content"))) {
        Fail(ErrorCode::InvalidField,
             fmt::format("event content must be nil or an array of at most {} scalars with UTF-8 texts",
                         MAX_CONTENT_ITEMS));
    }
    return std::move(message["content"]);
}

ErrorCode ReadErrorCode(Fields& f) {
    return static_cast<ErrorCode>(f.Unsigned("code", 1, std::numeric_limits<uint16_t>::max()));
}

json ParseMap(std::span<const uint8_t> bytes, size_t maxBytes, uint64_t& type) {
    if (bytes.size() > maxBytes) {
        Fail(ErrorCode::TooLarge, fmt::format("message of {} bytes exceeds {}", bytes.size(), maxBytes));
    }
    json message = json::from_msgpack(bytes.begin(), bytes.end(), true, false);
    if (message.is_discarded() || !message.is_object()) {
        Fail(ErrorCode::Malformed, "not a MessagePack map");
    }
    auto it = message.find("t");
    auto value = it == message.end() ? std::nullopt : AsUnsigned(*it);
    if (!value) {
        Fail(ErrorCode::Malformed, "message has no type");
    }
    type = *value;
    return message;
}

// The room fields CreateRoom and JoinOrCreate share.
void ReadRoomOptions(Fields& f, CreateRoom& m, const std::string& what) {
    m.maxPlayers = static_cast<uint32_t>(f.Unsigned("max", 1, MAX_ROOM_PLAYERS));
    m.isVisible = f.Bool("visible");
    m.isOpen = f.Bool("open");
    m.properties = ReadRoomProperties(f.Get("props"), what + ".props");
    const json& names = f.Get("lobbyProps");
    if (!names.is_array() || names.size() > MAX_PROPERTIES) {
        Fail(ErrorCode::InvalidField,
             fmt::format("{}.lobbyProps must be an array of at most {} names", what, MAX_PROPERTIES));
    }
    std::set<std::string, std::less<>> seen;
    for (const auto& name : names) {
        auto text = Fields::CheckText(name, what + ".lobbyProps", 1, MAX_PROPERTY_NAME_BYTES);
        CheckName(text, what + ".lobbyProps");
        if (!seen.insert(text).second) {
            Fail(ErrorCode::InvalidField, what + ".lobbyProps repeats a name");
        }
        m.lobbyProperties.push_back(std::move(text));
    }
}

ClientMessage ReadClientMessage(json& message, uint64_t type) {
    Fields f(message, "message");
    f.Get("t");
    ClientMessage result;
    switch (type) {
        case static_cast<uint64_t>(MessageType::Hello): {
            Hello m;
            m.version = static_cast<uint32_t>(f.Unsigned("v", 0, MAX_COUNT));
            m.gameVersion = f.Text("game", 1, MAX_GAME_VERSION_BYTES);
            m.nickname = f.Text("nick", 0, MAX_NICKNAME_BYTES);
            m.properties = ReadPlayerProperties(f.Get("props"), "Hello.props");
            result = std::move(m);
            break;
        }
        case static_cast<uint64_t>(MessageType::JoinRandom): {
            JoinRandom m;
            m.lobby = ReadLobby(f.Get("lobby"));
            if (f.Has("filter")) {
                // The length is the join's to refuse, with a reply the game's matchmaking sees.
                m.filter = f.Text("filter", 0, MAX_MESSAGE_BYTES);
            }
            result = std::move(m);
            break;
        }
        case static_cast<uint64_t>(MessageType::CreateRoom): {
            CreateRoom m;
            if (f.Has("name")) {
                m.name = f.Text("name", 1, MAX_ROOM_NAME_BYTES);
            }
            ReadRoomOptions(f, m, "CreateRoom");
            m.lobby = ReadLobby(f.Get("lobby"));
            result = std::move(m);
            break;
        }
        case static_cast<uint64_t>(MessageType::JoinOrCreate): {
            JoinOrCreate m;
            m.lobby = ReadLobby(f.Get("lobby"));
            const json& filters = f.Get("filters");
            if (!filters.is_array() || filters.empty() || filters.size() > MAX_JOIN_FILTERS) {
                Fail(ErrorCode::InvalidField,
                     fmt::format("JoinOrCreate.filters must be an array of 1 to {} filters",
                                 MAX_JOIN_FILTERS));
            }
            for (const auto& filter : filters) {
                if (filter.is_null()) {
                    m.filters.emplace_back();
                } else {
                    // As for JoinRandom, the length is the join's to refuse.
                    m.filters.emplace_back(
                        Fields::CheckText(filter, "JoinOrCreate.filters", 0, MAX_MESSAGE_BYTES));
                }
            }
            ReadRoomOptions(f, m.room, "JoinOrCreate");
            m.room.lobby = m.lobby;
            result = std::move(m);
            break;
        }
        case static_cast<uint64_t>(MessageType::LeaveRoom):
            result = LeaveRoom{};
            break;
        case static_cast<uint64_t>(MessageType::ClaimSeat):
            result = ClaimSeat{f.Text("token", 1, MAX_TOKEN_BYTES)};
            break;
        case static_cast<uint64_t>(MessageType::SetRoomOpen):
            result = SetRoomOpen{f.Bool("open")};
            break;
        case static_cast<uint64_t>(MessageType::RaiseEvent): {
            RaiseEvent m;
            m.code = static_cast<uint8_t>(f.Unsigned("code", 0, LAST_GAME_EVENT_CODE));
            m.content = TakeContent(message, f);
            result = std::move(m);
            break;
        }
        default:
            Fail(ErrorCode::UnknownMessage, fmt::format("unknown client message type {}", type));
    }
    f.CheckAllRead();
    return result;
}

ServerMessage ReadServerMessage(json& message, uint64_t type) {
    Fields f(message, "message");
    f.Get("t");
    ServerMessage result;
    switch (type) {
        case static_cast<uint64_t>(MessageType::Welcome): {
            Welcome m;
            m.version = static_cast<uint32_t>(f.Unsigned("v", 0, MAX_COUNT));
            m.actor = static_cast<uint32_t>(f.Unsigned("actor", 1, MAX_ACTOR));
            m.playersInRooms = static_cast<uint32_t>(f.Unsigned("inRooms", 0, MAX_COUNT));
            m.playersOnline = static_cast<uint32_t>(f.Unsigned("online", 0, MAX_COUNT));
            result = m;
            break;
        }
        case static_cast<uint64_t>(MessageType::Stats):
            result = Stats{static_cast<uint32_t>(f.Unsigned("inRooms", 0, MAX_COUNT)),
                           static_cast<uint32_t>(f.Unsigned("online", 0, MAX_COUNT))};
            break;
        case static_cast<uint64_t>(MessageType::Failed): {
            Failed m;
            auto op = f.Unsigned("op", 2, 8);
            if (op != 2 && op != 3 && op != 7 && op != 8) {
                Fail(ErrorCode::InvalidField, "Failed.op must be 2, 3, 7 or 8");
            }
            m.operation = static_cast<MessageType>(op);
            m.code = ReadErrorCode(f);
            m.message = f.Text("msg", 0, MAX_ERROR_TEXT_BYTES);
            result = std::move(m);
            break;
        }
        case static_cast<uint64_t>(MessageType::RoomJoined): {
            RoomJoined m;
            m.room = f.Text("room", 1, MAX_ROOM_NAME_BYTES);
            m.maxPlayers = static_cast<uint32_t>(f.Unsigned("max", 1, MAX_ROOM_PLAYERS));
            m.isOpen = f.Bool("open");
            m.isVisible = f.Bool("visible");
            m.master = static_cast<uint32_t>(f.Unsigned("master", 1, MAX_ACTOR));
            const json& players = f.Get("players");
            if (!players.is_array() || players.size() > MAX_ROOM_PLAYERS) {
                Fail(ErrorCode::InvalidField, "RoomJoined.players must be an array of players");
            }
            for (const auto& player : players) {
                m.players.push_back(ReadPlayer(player));
            }
            m.properties = ReadRoomProperties(f.Get("props"), "RoomJoined.props");
            result = std::move(m);
            break;
        }
        case static_cast<uint64_t>(MessageType::PlayerEntered):
            result = PlayerEntered{ReadPlayer(f.Get("player"))};
            break;
        case static_cast<uint64_t>(MessageType::PlayerLeft):
            result = PlayerLeft{static_cast<uint32_t>(f.Unsigned("actor", 1, MAX_ACTOR)),
                                static_cast<uint32_t>(f.Unsigned("master", 1, MAX_ACTOR))};
            break;
        case static_cast<uint64_t>(MessageType::RoomUpdated):
            result = RoomUpdated{f.Bool("open")};
            break;
        case static_cast<uint64_t>(MessageType::Event): {
            Event m;
            m.code = static_cast<uint8_t>(f.Unsigned("code", 0, 255));
            m.content = TakeContent(message, f);
            m.sender = static_cast<uint32_t>(f.Unsigned("sender", 1, MAX_ACTOR));
            result = std::move(m);
            break;
        }
        case static_cast<uint64_t>(MessageType::Error): {
            Error m;
            m.code = ReadErrorCode(f);
            m.message = f.Text("msg", 0, MAX_ERROR_TEXT_BYTES);
            result = std::move(m);
            break;
        }
        case static_cast<uint64_t>(MessageType::Redirect): {
            Redirect m;
            m.host = f.Text("host", 1, MAX_HOST_BYTES);
            m.port = static_cast<uint16_t>(f.Unsigned("port", 1, 65535));
            m.webPort = static_cast<uint16_t>(f.Unsigned("web", 0, 65535));
            m.token = f.Text("token", 1, MAX_TOKEN_BYTES);
            result = std::move(m);
            break;
        }
        default:
            Fail(ErrorCode::UnknownMessage, fmt::format("unknown server message type {}", type));
    }
    f.CheckAllRead();
    return result;
}

json Typed(MessageType type) {
    return json{{"t", static_cast<uint64_t>(type)}};
}

json LobbyJson(const Lobby& lobby) {
    return json{{"name", lobby.name}, {"type", static_cast<uint64_t>(lobby.type)}};
}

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
        json& slot = map[entry.first];
        std::visit([&slot](const auto& v) { slot = v; }, entry.second);
    }
    return map;
}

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
    out.push_back(static_cast<uint8_t>(0xa0 | key.size()));  // fixstr: every key is under 32 bytes
    out.insert(out.end(), key.begin(), key.end());
}

void PutUnsigned(Bytes& out, uint64_t value) {
    auto putBigEndian = [&](uint8_t marker, int bytes) {
        out.push_back(marker);
        for (int shift = 8 * (bytes - 1); shift >= 0; shift -= 8) {
            out.push_back(static_cast<uint8_t>(value >> shift));
        }
    };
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
    out.push_back(sender ? 0x84 : 0x83);  // fixmap of 4 or 3 entries
    PutKey(out, "t");
    PutUnsigned(out, static_cast<uint64_t>(type));
    PutKey(out, "code");
    PutUnsigned(out, code);
    PutKey(out, "content");
    json::to_msgpack(content, out);
    if (sender) {
        PutKey(out, "sender");
        PutUnsigned(out, *sender);
    }
    return out;
}

}  // namespace

Bytes Encode(const ClientMessage& message) {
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
                    filters.push_back(filter ? json(*filter) : json());
                }
                j["filters"] = std::move(filters);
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
                return EventBytes(MessageType::RaiseEvent, m.code, m.content, std::nullopt);
            }
        },
        message);
}

Bytes Encode(const ServerMessage& message) {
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
                j["msg"] = Clipped(m.message);
                return ToBytes(j);
            } else if constexpr (std::is_same_v<T, RoomJoined>) {
                json j = Typed(MessageType::RoomJoined);
                j["room"] = m.room;
                j["max"] = uint64_t{m.maxPlayers};
                j["open"] = m.isOpen;
                j["visible"] = m.isVisible;
                j["master"] = uint64_t{m.master};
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

std::variant<ClientMessage, DecodeError> DecodeClientMessage(std::span<const uint8_t> bytes) {
    try {
        uint64_t type = 0;
        json message = ParseMap(bytes, MAX_MESSAGE_BYTES, type);
        return ReadClientMessage(message, type);
    } catch (const Fault& fault) {
        return DecodeError{fault.code, fault.message};
    }
}

std::variant<ServerMessage, DecodeError> DecodeServerMessage(std::span<const uint8_t> bytes) {
    try {
        uint64_t type = 0;
        json message = ParseMap(bytes, MAX_SERVER_MESSAGE_BYTES, type);
        return ReadServerMessage(message, type);
    } catch (const Fault& fault) {
        return DecodeError{fault.code, fault.message};
    }
}

bool IsValidUtf8(std::string_view text) {
    size_t i = 0;
    while (i < text.size()) {
        auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        size_t length = 0;
        uint32_t codePoint = 0;
        if ((c & 0xe0) == 0xc0) {
            length = 2;
            codePoint = c & 0x1f;
        } else if ((c & 0xf0) == 0xe0) {
            length = 3;
            codePoint = c & 0x0f;
        } else if ((c & 0xf8) == 0xf0) {
            length = 4;
            codePoint = c & 0x07;
        } else {
            return false;
        }
        if (i + length > text.size()) {
            return false;
        }
        for (size_t k = 1; k < length; ++k) {
            auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xc0) != 0x80) {
                return false;
            }
            codePoint = (codePoint << 6) | (next & 0x3f);
        }
        constexpr uint32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (codePoint < smallest[length] || codePoint > 0x10ffff ||
            (codePoint >= 0xd800 && codePoint <= 0xdfff)) {
            return false;
        }
        i += length;
    }
    return true;
}

bool IsValidContent(const nlohmann::json& content) {
    if (content.is_null()) {
        return true;
    }
    if (!content.is_array() || content.size() > MAX_CONTENT_ITEMS) {
        return false;
    }
    for (const auto& item : content) {
        if (item.is_string()) {
            if (!IsValidUtf8(item.get_ref<const std::string&>())) {
                return false;
            }
        } else if (!item.is_null() && !item.is_boolean() && !item.is_number()) {
            return false;
        }
    }
    return true;
}

}  // namespace net
