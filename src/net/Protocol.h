// The relay protocol spoken between net::RelayClient and tictactics-relay: the message table, the
// typed messages, their MessagePack encoding and the one decoder that validates everything.
#pragma once

// Every message is one reliable ENet packet on channel 0 holding a MessagePack map. Key "t" is the
// message type; the other keys are the fields below, all required unless marked "?", no others, none
// twice. A message that breaks any rule of this table is refused as a whole before anything acts on it.
// The table is ProtocolTable.h's, where each row is bound to its member; a test holds the two equal.
// Rows are in the order they are written on the wire.
//
//   t message        dir  key         kind        range (bytes of a text, entries of a collection)
//  --- ------------- ---  ----------  ----------  ---------------------------------------------------
//  1 Hello          c>s  game        text        1..32
//                        nick        text        0..64
//                        props       props       0..8
//                        t           type
//                        v           uint        0..2^32-1
//  2 JoinRandom     c>s  filter?     text        0..4096
//                        lobby       Lobby
//                        t           type
//  3 CreateRoom     c>s  lobby       Lobby
//                        lobbyProps  names       0..8
//                        max         uint        1..16
//                        name?       text        1..32
//                        open        bool
//                        props       room-props  0..8
//                        t           type
//                        visible     bool
//  4 LeaveRoom      c>s  t           type
//  5 SetRoomOpen    c>s  open        bool
//                        t           type
//  6 RaiseEvent     c>s  t           type
//                        code        uint        0..199
//                        content     content     0..16
//  7 JoinOrCreate   c>s  filters     filters     1..16
//                        lobby       Lobby
//                        lobbyProps  names       0..8
//                        max         uint        1..16
//                        open        bool
//                        props       room-props  0..8
//                        t           type
//                        visible     bool
//  8 ClaimSeat      c>s  t           type
//                        token       text        1..64
//  9 Resume         c>s  last        uint        0..2^32-1
//                        t           type
//                        token       text        1..64
// 10 Ack            c>s  last        uint        0..2^32-1
//                        t           type
// 12 CreatePrivate  c>s  lobby       Lobby
//                        max         uint        2..16
//                        props       room-props  0..8
//                        t           type
// 13 JoinByCode     c>s  code        text        1..16
//                        t           type
// 32 Welcome        s>c  actor       uint        1..2^31-1
//                        inRooms     uint        0..2^32-1
//                        online      uint        0..2^32-1
//                        resume?     text        1..64
//                        t           type
//                        v           uint        0..2^32-1
// 33 Stats          s>c  inRooms     uint        0..2^32-1
//                        online      uint        0..2^32-1
//                        t           type
// 34 Failed         s>c  code        uint        1..65535
//                        msg         reason      0..256
//                        op          uint        2|3|7|8|12|13
//                        t           type
// 35 RoomJoined     s>c  master      uint        1..2^31-1
//                        max         uint        1..16
//                        open        bool
//                        players     Player[]    0..16
//                        props       room-props  0..8
//                        room        text        1..32
//                        t           type
//                        visible     bool
// 36 PlayerEntered  s>c  player      Player
//                        t           type
// 37 PlayerLeft     s>c  actor       uint        1..2^31-1
//                        master      uint        1..2^31-1
//                        t           type
// 38 RoomUpdated    s>c  open        bool
//                        t           type
// 39 Event          s>c  t           type
//                        code        uint        0..255
//                        content     content     0..16
//                        sender      uint        1..2^31-1
// 40 Error          s>c  code        uint        1..65535
//                        msg         reason      0..256
//                        t           type
// 41 Redirect       s>c  host        text        1..64
//                        port        uint        1..65535
//                        t           type
//                        token       text        1..64
//                        web         uint        0..65535
// 42 Resumed        s>c  last        uint        0..2^32-1
//                        t           type
//                        token       text        1..64
// 43 Taken          s>c  last        uint        0..2^32-1
//                        t           type
// 44 PlayerAway     s>c  actor       uint        1..2^31-1
//                        grace       uint        0..2^32-1
//                        t           type
// 45 PlayerBack     s>c  actor       uint        1..2^31-1
//                        t           type
// 46 RoomCode       s>c  code        text        1..16
//                        t           type
// 47 CodeExpired    s>c  t           type
//  - Lobby          -    name        text        0..32
//                        type        uint        0..1
//  - Player         -    actor       uint        1..2^31-1
//                        nick        text        0..64
//                        props       props       0..8
//
// Kinds:  uint    an unsigned integer (MessagePack's signed forms of the same numbers are accepted)
//         text    valid UTF-8 (every text of every message); reason: a text the sender clips to its range
//         props   map of names -> int32 (player properties)
//         room-props  map of names -> int32 | text 0..MAX_PROPERTY_TEXT_BYTES (room properties)
//         names   array of distinct names; name = text 1..MAX_PROPERTY_NAME_BYTES, no control characters
//         filters array of (nil | text 0..MAX_MESSAGE_BYTES): nil is no filter
//         content nil | array of (nil | bool | integer | float | text)
//         Lobby, Player, Player[]: the maps of those rows ("-"), an array of them
//
// What the fields mean, where the table cannot say:
//   Hello        v must be PROTOCOL_VERSION; props are the player properties
//   JoinRandom   a filter over MAX_FILTER_BYTES or not parsing fails the join with InvalidFilter; one naming
//                a property no room of the lobby shows lobby-visible, with UnknownFilterProperty
//   CreateRoom   props are the room's; lobbyProps name the lobby-visible ones; lobby type 0 default, 1 SQL
//   RaiseEvent   codes up to LAST_GAME_EVENT_CODE are the game's
//   JoinOrCreate one server step: joins a random room that the first filter with any fitting room accepts
//                (nil: no filter; a filter naming a property no room shows fits none), else creates the
//                room, so two clients searching at once always meet; the room fields as CreateRoom's
//   ClaimSeat    the token of a Redirect, sent after Hello in place of the join: answered as that join
//                would be, RoomJoined or Failed with op 8
//   Welcome      actor is this client's number; inRooms players in rooms, online players online (with you)
//   Failed       op is the join or create that failed; code an ErrorCode
//   RoomJoined   master is an actor; players are the others, in join order; props the lobby-visible ones
//   PlayerLeft   master is the master after the departure
//   Error        the reply to a refused message; code an ErrorCode
//   Redirect     only from a relay of a cluster, in answer to a join (2 or 7) whose room another relay
//                holds: host is numeric IPv4, web its WebSocket port (0 none); the client goes there, says
//                Hello and claims the seat with the token within a few seconds, after which the seat is
//                given up
//   CreatePrivate  a room no random join reaches, found by the code that follows as RoomCode: answered
//                RoomJoined, then RoomCode (its creator's alone), or Failed with op 12
//   JoinByCode   the code of a private room, any case; answered as a join, RoomJoined or Failed with op 13
//                (UnknownCode, RoomFull, TooManyGuesses); joins by code are limited per client and per
//                address, and a wrong code is a strike
//   CodeExpired  nobody joined the creator's private room in time: the server took the creator out of it
//                and the code is free again
//   Welcome      resume is the session's secret token for a Resume (absent from a relay that holds no
//                sessions); never logged
//   Resume       sent in place of Hello on a new connection after a connection broke: token is the last
//                Welcome's or Resumed's, last the count of the session's numbered server messages received.
//                Answered Resumed, then the numbered messages after last, in order; or Error
//                ResumeRefused (a strike) for a token that is wrong, used or expired
//   Ack          last: numbered server messages received; the relay keeps those after it for a Resume
//   Resumed      last: the session's client messages the relay took (the client resends those after it);
//                token: the next Resume's
//   Taken        last: client messages taken so far; the client need not keep those for a resend
//   PlayerAway   the actor's connection broke; its seat is kept for grace ms more, then PlayerLeft
//   PlayerBack   the actor resumed its session
//   Numbered     every server message after Welcome or Resumed except Stats, Resumed and Taken counts,
//                from 1 for the session; every client message after Hello or Resume counts, from 1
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
constexpr size_t MAX_CODE_BYTES = 16;  // a room code as typed (RoomCode.h gives its form)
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
    Resume = 9,
    Ack = 10,
    CreatePrivate = 12,
    JoinByCode = 13,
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
    Resumed = 42,
    Taken = 43,
    PlayerAway = 44,
    PlayerBack = 45,
    RoomCode = 46,
    CodeExpired = 47,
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
    ResumeRefused = 19,          // Resume with a wrong, used or expired token
    ResumeGap = 20,              // Resume naming messages the relay no longer holds, or never sent
    UnknownCode = 25,            // no private room has that code (mistyped, expired or closed)
    RoomFull = 26,               // the private room of that code is full or closed
    TooManyGuesses = 27,         // joins by code past the limit of the client or its address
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
// A two-player (or larger) room that only its code finds.
struct CreatePrivate {
    Lobby lobby;
    uint32_t maxPlayers = 2;
    RoomProperties properties;
};
struct JoinByCode {
    std::string code;
};
// Takes up a session whose connection broke, on a new connection, in place of Hello.
struct Resume {
    std::string token;  // a secret: never logged
    uint32_t last = 0;  // numbered server messages received
};
struct Ack {
    uint32_t last = 0;  // numbered server messages received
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
    std::optional<std::string> resumeToken;  // a secret: never logged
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
// The code of the private room just created, for the creator to pass on.
struct RoomCode {
    std::string code;
};
struct CodeExpired {};

struct Resumed {
    uint32_t last = 0;  // client messages the relay took
    std::string token;  // for the next Resume; a secret
};
struct Taken {
    uint32_t last = 0;  // client messages the relay took
};
struct PlayerAway {
    uint32_t actor = 0;
    uint32_t graceMs = 0;  // how long its seat is kept from now
};
struct PlayerBack {
    uint32_t actor = 0;
};

using ClientMessage = std::variant<Hello, JoinRandom, CreateRoom, LeaveRoom, SetRoomOpen, RaiseEvent,
                                   JoinOrCreate, ClaimSeat, Resume, Ack, CreatePrivate, JoinByCode>;
using ServerMessage =
    std::variant<Welcome, Stats, Failed, RoomJoined, PlayerEntered, PlayerLeft, RoomUpdated, Event, Error,
                 Redirect, Resumed, Taken, PlayerAway, PlayerBack, RoomCode, CodeExpired>;

// Whether a server message is numbered for a session's resume (see the table).
bool IsNumbered(const ServerMessage& message);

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
