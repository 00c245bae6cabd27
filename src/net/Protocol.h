// The relay protocol spoken between net::RelayClient and tictactics-relay: the message table, the
// typed messages, their MessagePack encoding and the one decoder that validates everything.
#pragma once

// Every message is one reliable ENet packet on channel 0 holding a MessagePack map. Key "t" is the
// message type; the other keys are the fields below, all required unless marked optional, no others.
// A message that breaks any rule of this table is refused as a whole before anything acts on it.
//
//  t  message        dir  fields (type: valid range)
//  -- -------------- ---  ---------------------------------------------------------------------------
//   1 Hello          c>s  v: uint = PROTOCOL_VERSION; game: text 1..MAX_GAME_VERSION_BYTES;
//                         nick: text 0..MAX_NICKNAME_BYTES;
//                         props: map of <= MAX_PROPERTIES, name -> int32 (player properties)
//   2 JoinRandom     c>s  lobby: Lobby; filter (optional): text (over MAX_FILTER_BYTES or not parsing:
//                         the join fails with InvalidFilter; a name no room of the lobby shows
//                         lobby-visible: UnknownFilterProperty)
//   3 CreateRoom     c>s  name (optional): text 1..MAX_ROOM_NAME_BYTES; max: uint 1..MAX_ROOM_PLAYERS;
//                         visible: bool; open: bool; props: map of <= MAX_PROPERTIES, name -> Value;
//                         lobbyProps: array of <= MAX_PROPERTIES distinct names; lobby: Lobby
//   4 LeaveRoom      c>s  (none)
//   5 SetRoomOpen    c>s  open: bool
//   6 RaiseEvent     c>s  code: uint 0..LAST_GAME_EVENT_CODE; content: Content
//   7 JoinOrCreate   c>s  lobby: Lobby; filters: array of 1..MAX_JOIN_FILTERS of (nil | text);
//                         max, visible, open, props, lobbyProps: as CreateRoom. One server step: joins a
//                         random room that the first filter with any fitting room accepts (nil: no
//                         filter; a filter naming a property no room shows fits none), else creates the
//                         room, so two clients searching at once always meet
//   8 ClaimSeat      c>s  token: text 1..MAX_TOKEN_BYTES (from a Redirect; sent after Hello, in place of
//                         the join: answered as that join would be, RoomJoined or Failed with op 8)
//  32 Welcome        s>c  v: uint; actor: uint 1..2^31-1 (this client's number); inRooms, online: uint
//  33 Stats          s>c  inRooms: uint (players in rooms); online: uint (players online, incl. you)
//  34 Failed         s>c  op: uint (2 JoinRandom, 3 CreateRoom, 7 JoinOrCreate, 8 ClaimSeat); code:
//  ErrorCode;
//                         msg: text
//  35 RoomJoined     s>c  room: text; max: uint; open: bool; visible: bool; master: actor;
//                         players: array of <= MAX_ROOM_PLAYERS Player (the others, in join order);
//                         props: map of <= MAX_PROPERTIES, name -> Value (the lobby-visible properties)
//  36 PlayerEntered  s>c  player: Player
//  37 PlayerLeft     s>c  actor: actor; master: actor (the master after the departure)
//  38 RoomUpdated    s>c  open: bool
//  39 Event          s>c  code: uint 0..255; content: Content; sender: actor
//  40 Error          s>c  code: ErrorCode; msg: text (reply to a refused message)
//  41 Redirect       s>c  host: text 1..MAX_HOST_BYTES (numeric IPv4); port: uint 1..65535; web: uint
//                         0..65535 (its WebSocket port, 0 none); token: text 1..MAX_TOKEN_BYTES. Only
//                         from a relay of a cluster, in answer to a join (2 or 7) whose room another
//                         relay holds: the client goes there, says Hello and claims the seat with the
//                         token within a few seconds, after which the seat is given up
//
//  Lobby   = map { name: text 0..MAX_LOBBY_NAME_BYTES, type: uint (0 default, 1 SQL) }
//  Player  = map { actor: actor, nick: text, props: player properties }
//  Value   = int32 | text 0..MAX_PROPERTY_TEXT_BYTES (room property value)
//  Content = nil | array of <= MAX_CONTENT_ITEMS of (nil | bool | integer | float | text)
//  name    = text 1..MAX_PROPERTY_NAME_BYTES, no control characters
//  text    = valid UTF-8 (every text of every message)
//
// Limits: a client message is at most MAX_MESSAGE_BYTES, a server message at most
// MAX_SERVER_MESSAGE_BYTES (a relayed event gains its sender); ENet refuses packets over ENET_PACKET_LIMIT
// and holds at most ENET_WAITING_DATA_LIMIT per peer. Each client message costs one credit; by default a
// client holds at most RATE_CREDITS credits, regains RATE_CREDITS_PER_SECOND per second, and a message
// without credit is refused (RateLimited). Event codes above LAST_GAME_EVENT_CODE belong to the service
// (SERVICE_EVENT_JOIN, SERVICE_EVENT_LEAVE). ENet disconnect data carries a DisconnectReason.
//
// Refusals: a client message that fails the decoder gets an Error and a strike; the server's --max-strikes
// strikes, or a message failing the decoder before an accepted Hello, or another protocol version, disconnect
// the client (Kicked or ProtocolMismatch). Room operations in the wrong state get an Error (no strike); a
// join or create that cannot be done gets Failed. A connection without an accepted Hello after the
// server's --hello-timeout-ms is disconnected (Kicked); a welcomed one in no room for its --idle-timeout-ms
// is disconnected (Idle). The values of the limits are the constants below.

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

namespace net {

constexpr uint32_t PROTOCOL_VERSION = 2;
// Where a relay's web port takes WebSocket connections; the rest of that port serves files.
constexpr std::string_view WEBSOCKET_PATH = "/relay";

constexpr size_t MAX_MESSAGE_BYTES = 4096;
constexpr size_t MAX_SERVER_MESSAGE_BYTES = MAX_MESSAGE_BYTES + 64;  // room for Event's sender field
constexpr size_t ENET_PACKET_LIMIT = 8192;
constexpr size_t ENET_WAITING_DATA_LIMIT = 32768;
constexpr size_t MAX_GAME_VERSION_BYTES = 32;
constexpr size_t MAX_NICKNAME_BYTES = 64;  // 16 characters of any script in UTF-8
constexpr size_t MAX_PROPERTIES = 8;
constexpr size_t MAX_PROPERTY_NAME_BYTES = 16;
constexpr size_t MAX_PROPERTY_TEXT_BYTES = 64;
constexpr size_t MAX_ROOM_NAME_BYTES = 32;
constexpr size_t MAX_LOBBY_NAME_BYTES = 32;
constexpr size_t MAX_FILTER_BYTES = 256;
constexpr size_t MAX_JOIN_FILTERS = 16;
constexpr uint32_t MAX_ROOM_PLAYERS = 16;
constexpr size_t MAX_CONTENT_ITEMS = 16;
constexpr size_t MAX_ERROR_TEXT_BYTES = 256;
constexpr size_t MAX_HOST_BYTES = 64;
constexpr size_t MAX_TOKEN_BYTES = 64;
constexpr uint8_t LAST_GAME_EVENT_CODE = 199;
constexpr uint8_t SERVICE_EVENT_JOIN = 255;   // content [actor]: a player entered the room
constexpr uint8_t SERVICE_EVENT_LEAVE = 254;  // content [actor]: a player left or dropped
constexpr uint32_t RATE_CREDITS = 100;
constexpr uint32_t RATE_CREDITS_PER_SECOND = 50;
constexpr uint8_t CHANNEL = 0;
constexpr size_t CHANNEL_COUNT = 1;

enum class MessageType : uint8_t {
    Hello = 1,
    JoinRandom = 2,
    CreateRoom = 3,
    LeaveRoom = 4,
    SetRoomOpen = 5,
    RaiseEvent = 6,
    JoinOrCreate = 7,
    ClaimSeat = 8,
    Welcome = 32,
    Stats = 33,
    Failed = 34,
    RoomJoined = 35,
    PlayerEntered = 36,
    PlayerLeft = 37,
    RoomUpdated = 38,
    Event = 39,
    Error = 40,
    Redirect = 41,
};

// Why a message or an operation was refused; sent as an unsigned integer.
enum class ErrorCode : uint16_t {
    Malformed = 1,               // not a MessagePack map with a type
    UnknownMessage = 2,          // a type this side does not accept
    InvalidField = 3,            // missing, extra, wrongly typed or out-of-range field
    InvalidText = 4,             // text not UTF-8 or too long
    TooLarge = 5,                // message over MAX_MESSAGE_BYTES
    ProtocolMismatch = 6,        // Hello with another protocol version
    NotReady = 7,                // anything before Hello, or a second Hello
    NotInRoom = 8,               // a room operation outside a room
    AlreadyInRoom = 9,           // join or create while in a room
    NoMatchingRoom = 10,         // no open, visible, non-full room fits the join
    InvalidFilter = 11,          // the filter text does not parse or is too long
    UnknownFilterProperty = 12,  // the filter names a property no room of the lobby shows
    RoomLimitReached = 13,       // the server holds as many rooms as it may
    RateLimited = 14,            // out of credits
    RoomNameTaken = 15,          // a room of that name exists
    NotMaster = 16,              // SetRoomOpen by a member who is not the room's master
    Unavailable = 17,            // matchmaking cannot reach the lobby a cluster shares: try again later
    SeatExpired = 18,            // ClaimSeat with an unknown, used or expired token
};

// Sent as ENet disconnect data, so a client can tell a shutdown from a loss (which carries 0).
enum class DisconnectReason : uint32_t {
    Unknown = 0,
    ClientLeaving = 1,
    ServerShutdown = 2,
    Kicked = 3,
    ProtocolMismatch = 4,
    ServerFull = 5,
    Idle = 6,  // welcomed, then in no room for the server's --idle-timeout-ms
};

enum class LobbyType : uint8_t { Default = 0, Sql = 1 };

using PlayerProperties = std::map<std::string, int32_t, std::less<>>;
using RoomPropertyValue = std::variant<int32_t, std::string>;
using RoomProperties = std::map<std::string, RoomPropertyValue, std::less<>>;

struct Lobby {
    std::string name;
    LobbyType type = LobbyType::Default;
    bool operator==(const Lobby&) const = default;
};

struct PlayerInfo {
    uint32_t actor = 0;
    std::string nickname;
    PlayerProperties properties;
};

// Client to server.
struct Hello {
    uint32_t version = PROTOCOL_VERSION;
    std::string gameVersion;
    std::string nickname;
    PlayerProperties properties;
};
struct JoinRandom {
    Lobby lobby;
    std::optional<std::string> filter;
};
struct CreateRoom {
    std::optional<std::string> name;
    uint32_t maxPlayers = 2;
    bool isVisible = true;
    bool isOpen = true;
    RoomProperties properties;
    std::vector<std::string> lobbyProperties;
    Lobby lobby;
};
// Joins with the first filter that any room fits, else creates the room described (its name and lobby
// unused: the server names it, the lobby is the join's).
struct JoinOrCreate {
    Lobby lobby;
    std::vector<std::optional<std::string>> filters;  // none: no filter
    CreateRoom room;
};
struct LeaveRoom {};
// Takes the seat a Redirect kept for this client.
struct ClaimSeat {
    std::string token;
};
struct SetRoomOpen {
    bool isOpen = false;
};
// Content is null or an array of scalars (see the table).
struct RaiseEvent {
    uint8_t code = 0;
    nlohmann::json content;
};

// Server to client.
struct Welcome {
    uint32_t version = PROTOCOL_VERSION;
    uint32_t actor = 0;
    uint32_t playersInRooms = 0;
    uint32_t playersOnline = 0;
};
struct Stats {
    uint32_t playersInRooms = 0;
    uint32_t playersOnline = 0;
};
struct Failed {
    MessageType operation = MessageType::JoinRandom;
    ErrorCode code = ErrorCode::NoMatchingRoom;
    std::string message;
};
struct RoomJoined {
    std::string room;
    uint32_t maxPlayers = 0;
    bool isOpen = true;
    bool isVisible = true;
    uint32_t master = 0;
    std::vector<PlayerInfo> players;
    RoomProperties properties;  // the lobby-visible ones
};
struct PlayerEntered {
    PlayerInfo player;
};
struct PlayerLeft {
    uint32_t actor = 0;
    uint32_t master = 0;
};
struct RoomUpdated {
    bool isOpen = true;
};
struct Event {
    uint8_t code = 0;
    nlohmann::json content;
    uint32_t sender = 0;
};
struct Error {
    ErrorCode code = ErrorCode::Malformed;
    std::string message;
};
// The room of the client's join is held by another relay of the cluster: go there and claim the seat.
struct Redirect {
    std::string host;
    uint16_t port = 0;
    uint16_t webPort = 0;  // 0: that relay has no WebSocket port
    std::string token;
};

using ClientMessage =
    std::variant<Hello, JoinRandom, CreateRoom, LeaveRoom, SetRoomOpen, RaiseEvent, JoinOrCreate, ClaimSeat>;
using ServerMessage = std::variant<Welcome, Stats, Failed, RoomJoined, PlayerEntered, PlayerLeft, RoomUpdated,
                                   Event, Error, Redirect>;

struct DecodeError {
    ErrorCode code = ErrorCode::Malformed;
    std::string message;
};

using Bytes = std::vector<uint8_t>;

// Encodes a message as MessagePack; the caller keeps the limits (Decode checks them on receipt).
Bytes Encode(const ClientMessage& message);
Bytes Encode(const ServerMessage& message);

// Decodes and validates one message against the table; any fault gives a DecodeError.
std::variant<ClientMessage, DecodeError> DecodeClientMessage(std::span<const uint8_t> bytes);
std::variant<ServerMessage, DecodeError> DecodeServerMessage(std::span<const uint8_t> bytes);

// True when text is well-formed UTF-8 (no overlongs, surrogates or code points past U+10FFFF).
bool IsValidUtf8(std::string_view text);
// True when content has the Content shape of the table (null or an array of scalars, texts UTF-8).
bool IsValidContent(const nlohmann::json& content);

}  // namespace net
