// The relay protocol's messages as data: one table per message, one row per field with its key, kind and
// range, bound to the member it fills (a row is optional when its member is). One generic decoder and one
// encoder walk these tables (Protocol.cpp); the tests generate every field's boundary cases from them and
// hold the comment table at the top of Protocol.h to them.
#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string_view>
#include <tuple>
#include <type_traits>

#include "net/Protocol.h"

namespace net::table {

// The kind decides what a row's min and max measure: a value for Uint, bytes for Text and Reason,
// entries for the maps and arrays. Type, Bool and Map rows leave both at 0 because they have no
// range.
enum class Kind : uint8_t {
    Type,         // "t": the message type
    Uint,         // unsigned integer, min..max
    Choice,       // unsigned integer, one of `choices`
    Bool,         // true or false
    Text,         // UTF-8 text of min..max bytes
    Reason,       // as Text; the encoder clips it to max bytes, since error texts may quote input
    PlayerProps,  // map of min..max name -> int32
    RoomProps,    // map of min..max name -> int32 | text 0..MAX_PROPERTY_TEXT_BYTES
    Names,        // array of min..max distinct names
    Filters,      // array of min..max (nil | text 0..MAX_MESSAGE_BYTES)
    Content,      // nil | array of min..max (nil | bool | integer | float | text)
    Map,          // the map of the member's own table (Lobby, Player)
    Maps,         // array of min..max maps of the element's own table
};

// False for any type the specialisation below doesn't match, including the void that a Type row
// yields.
template <typename T>
constexpr bool IS_OPTIONAL = false;
template <typename T>
constexpr bool IS_OPTIONAL<std::optional<T>> = true;

// Left undefined, so a row whose last argument is not a pointer to member fails to compile.
template <typename P>
struct PointeeOf;
template <typename C, typename T>
struct PointeeOf<T C::*> {
    using type = T;
};

// The type of the member a path of member pointers reaches (void for the type row).
template <auto... Member>
struct MemberTypeOf {
    using type = void;
};
// Picks the last pointer of the path: sizeof...(Rest) is its index. For <&JoinOrCreate::room,
// &CreateRoom::maxPlayers> that is 1, giving the type of maxPlayers rather than of room; a single
// pointer gives index 0. Whether one step leads to the next is not checked here, only where the
// pointers are applied.
template <auto First, auto... Rest>
struct MemberTypeOf<First, Rest...> {
    using type = typename PointeeOf<
        std::tuple_element_t<sizeof...(Rest), std::tuple<decltype(First), decltype(Rest)...>>>::type;
};

// One field: the path of member pointers is the binding (two steps where a message nests another's
// fields, as JoinOrCreate holds a CreateRoom).
template <Kind K, auto... Member>
struct Field {
    using Type = typename MemberTypeOf<Member...>::type;
    // Part of the row's type, so a walker can choose its code per row at compile time. Rows
    // therefore differ in type, which is why `fields` is a tuple and not an array.
    static constexpr Kind kind = K;
    // Follows the declared type of the last member in the path, so making that member a
    // std::optional changes the wire rules without any edit to its row.
    static constexpr bool optional = IS_OPTIONAL<Type>;

    // Rows are brace-initialised by position, so the order of these four members is part of every
    // table; swapping min and max would still compile. The key is not copied and needs static
    // storage, as the literals have.
    const char* key;
    uint64_t min = 0;
    uint64_t max = 0;
    // A view, not a copy: the array must outlive the table, as JOIN_OPERATIONS does. Empty for
    // every kind but Choice.
    std::span<const uint64_t> choices = {};
};

// The aliases below let a row name its kind and its member path in one word. They can share the
// enumerators' names because Kind is a scoped enum.
template <auto... M>
using Uint = Field<Kind::Uint, M...>;
template <auto... M>
using Choice = Field<Kind::Choice, M...>;
template <auto... M>
using Bool = Field<Kind::Bool, M...>;
template <auto... M>
using Text = Field<Kind::Text, M...>;
template <auto... M>
using Reason = Field<Kind::Reason, M...>;
template <auto... M>
using PlayerProps = Field<Kind::PlayerProps, M...>;
template <auto... M>
using RoomProps = Field<Kind::RoomProps, M...>;
template <auto... M>
using Names = Field<Kind::Names, M...>;
template <auto... M>
using Filters = Field<Kind::Filters, M...>;
template <auto... M>
using Content = Field<Kind::Content, M...>;
template <auto... M>
using Map = Field<Kind::Map, M...>;
template <auto... M>
using Maps = Field<Kind::Maps, M...>;
using Type = Field<Kind::Type>;

constexpr uint64_t MAX_UINT32 = std::numeric_limits<uint32_t>::max();
// 2147483647, so an actor number read as unsigned also fits a signed 32-bit integer. The rows that
// use it start at 1, which keeps 0 from being an actor on the wire.
constexpr uint64_t MAX_ACTOR = std::numeric_limits<int32_t>::max();
constexpr uint64_t MAX_UINT16 = std::numeric_limits<uint16_t>::max();
// Inline gives the array one address across all translation units, which the constant span in
// Table<Failed> refers to. A new kind of join must be added here before a Failed can name it.
inline constexpr uint64_t JOIN_OPERATIONS[] = {
    static_cast<uint64_t>(MessageType::JoinRandom),    static_cast<uint64_t>(MessageType::CreateRoom),
    static_cast<uint64_t>(MessageType::JoinOrCreate),  static_cast<uint64_t>(MessageType::ClaimSeat),
    static_cast<uint64_t>(MessageType::CreatePrivate), static_cast<uint64_t>(MessageType::JoinByCode)};

// Rows are listed in the order the encoder writes them: by key, as a MessagePack map built from a sorted
// map comes out, except for the two event messages, which put the type first (peers see these bytes).
template <typename M>
struct Table;

// Has no Message base and no "t" row because it only travels nested, under a "lobby" key. Its
// "type" is an ordinary field, unrelated to the message type.
template <>
struct Table<Lobby> {
    static constexpr std::string_view name = "Lobby";
    static constexpr auto fields = std::tuple{
        Text<&Lobby::name>{"name", 0, MAX_LOBBY_NAME_BYTES},
        Uint<&Lobby::type>{"type", 0, 1},
    };
};

// The nested map of one player, without a "t" row of its own. Property values here are int32 only,
// whereas room properties may also be text.
template <>
struct Table<PlayerInfo> {
    static constexpr std::string_view name = "Player";
    static constexpr auto fields = std::tuple{
        Uint<&PlayerInfo::actor>{"actor", 1, MAX_ACTOR},
        Text<&PlayerInfo::nickname>{"nick", 0, MAX_NICKNAME_BYTES},
        PlayerProps<&PlayerInfo::properties>{"props", 0, MAX_PROPERTIES},
    };
};

// Ties a table to its wire type and direction: Table<Hello> gets "c>s", Table<Welcome> "s>c".
// Everything is static, so the base holds no state.
template <MessageType T, bool FromClient>
struct Message {
    static constexpr MessageType type = T;
    static constexpr std::string_view direction = FromClient ? "c>s" : "s>c";
};

// The version may be any 32-bit value, so a Hello with an unsupported one still passes the table,
// and judging it is left to whoever handles the message. An empty nickname passes too, but an
// empty game version does not.
template <>
struct Table<Hello> : Message<MessageType::Hello, true> {
    static constexpr std::string_view name = "Hello";
    static constexpr auto fields = std::tuple{
        Text<&Hello::gameVersion>{"game", 1, MAX_GAME_VERSION_BYTES},
        Text<&Hello::nickname>{"nick", 0, MAX_NICKNAME_BYTES},
        PlayerProps<&Hello::properties>{"props", 0, MAX_PROPERTIES},
        Type{"t"},
        Uint<&Hello::version>{"v", 0, MAX_UINT32},
    };
};

template <>
struct Table<JoinRandom> : Message<MessageType::JoinRandom, true> {
    static constexpr std::string_view name = "JoinRandom";
    static constexpr auto fields = std::tuple{
        // Up to a whole message: a filter too long to parse is the join's to refuse, with a reply the
        // game's matchmaking sees.
        Text<&JoinRandom::filter>{"filter", 0, MAX_MESSAGE_BYTES},
        Map<&JoinRandom::lobby>{"lobby"},
        Type{"t"},
    };
};

// JoinOrCreate binds rows to these same members, so a change of key or range here usually needs
// the same change there. Nothing in the table ties the names in lobbyProps to the keys in props.
template <>
struct Table<CreateRoom> : Message<MessageType::CreateRoom, true> {
    static constexpr std::string_view name = "CreateRoom";
    static constexpr auto fields = std::tuple{
        Map<&CreateRoom::lobby>{"lobby"},
        Names<&CreateRoom::lobbyProperties>{"lobbyProps", 0, MAX_PROPERTIES},
        Uint<&CreateRoom::maxPlayers>{"max", 1, MAX_ROOM_PLAYERS},
        Text<&CreateRoom::name>{"name", 1, MAX_ROOM_NAME_BYTES},
        Bool<&CreateRoom::isOpen>{"open"},
        RoomProps<&CreateRoom::properties>{"props", 0, MAX_PROPERTIES},
        Type{"t"},
        Bool<&CreateRoom::isVisible>{"visible"},
    };
};

// The type row is the whole message, so it is a map with one entry.
template <>
struct Table<LeaveRoom> : Message<MessageType::LeaveRoom, true> {
    static constexpr std::string_view name = "LeaveRoom";
    static constexpr auto fields = std::tuple{Type{"t"}};
};

// Carries the wanted state rather than a toggle, so sending it twice leaves the same result.
template <>
struct Table<SetRoomOpen> : Message<MessageType::SetRoomOpen, true> {
    static constexpr std::string_view name = "SetRoomOpen";
    static constexpr auto fields = std::tuple{
        Bool<&SetRoomOpen::isOpen>{"open"},
        Type{"t"},
    };
};

// One of the two tables with the type first; sorted by key it would be code, content, t. The code
// has its own upper bound, apart from the 255 of Event, so any code above it can only come from
// the server.
template <>
struct Table<RaiseEvent> : Message<MessageType::RaiseEvent, true> {
    static constexpr std::string_view name = "RaiseEvent";
    static constexpr auto fields = std::tuple{
        Type{"t"},
        Uint<&RaiseEvent::code>{"code", 0, LAST_GAME_EVENT_CODE},
        Content<&RaiseEvent::content>{"content", 0, MAX_CONTENT_ITEMS},
    };
};

// The room's fields lie flat beside the join's own, reached through two-step paths. There is no
// "name" row, so decoding leaves room.name as it was. At least one filter is required, though it
// may be nil. Decoded copies the lobby, which has a single key on the wire, so it must run after
// the lobby row has been filled.
template <>
struct Table<JoinOrCreate> : Message<MessageType::JoinOrCreate, true> {
    static constexpr std::string_view name = "JoinOrCreate";
    static constexpr auto fields = std::tuple{
        Filters<&JoinOrCreate::filters>{"filters", 1, MAX_JOIN_FILTERS},
        Map<&JoinOrCreate::lobby>{"lobby"},
        Names<&JoinOrCreate::room, &CreateRoom::lobbyProperties>{"lobbyProps", 0, MAX_PROPERTIES},
        Uint<&JoinOrCreate::room, &CreateRoom::maxPlayers>{"max", 1, MAX_ROOM_PLAYERS},
        Bool<&JoinOrCreate::room, &CreateRoom::isOpen>{"open"},
        RoomProps<&JoinOrCreate::room, &CreateRoom::properties>{"props", 0, MAX_PROPERTIES},
        Type{"t"},
        Bool<&JoinOrCreate::room, &CreateRoom::isVisible>{"visible"},
    };
    // The room created is in the join's lobby.
    static void Decoded(JoinOrCreate& m) { m.room.lobby = m.lobby; }
};

template <>
struct Table<ClaimSeat> : Message<MessageType::ClaimSeat, true> {
    static constexpr std::string_view name = "ClaimSeat";
    static constexpr auto fields = std::tuple{
        Type{"t"},
        Text<&ClaimSeat::token>{"token", 1, MAX_TOKEN_BYTES},
    };
};

// A last of 0 is valid. Resumed mirrors these three rows in the other direction, with the same
// ranges.
template <>
struct Table<Resume> : Message<MessageType::Resume, true> {
    static constexpr std::string_view name = "Resume";
    static constexpr auto fields = std::tuple{
        Uint<&Resume::last>{"last", 0, MAX_UINT32},
        Type{"t"},
        Text<&Resume::token>{"token", 1, MAX_TOKEN_BYTES},
    };
};

template <>
struct Table<Ack> : Message<MessageType::Ack, true> {
    static constexpr std::string_view name = "Ack";
    static constexpr auto fields = std::tuple{
        Uint<&Ack::last>{"last", 0, MAX_UINT32},
        Type{"t"},
    };
};

// A private room needs at least 2 players: a max of 1 is refused here but accepted by CreateRoom.
// There are no rows for name, open or visible, so the client cannot choose them.
template <>
struct Table<CreatePrivate> : Message<MessageType::CreatePrivate, true> {
    static constexpr std::string_view name = "CreatePrivate";
    static constexpr auto fields = std::tuple{
        Map<&CreatePrivate::lobby>{"lobby"},
        Uint<&CreatePrivate::maxPlayers>{"max", 2, MAX_ROOM_PLAYERS},
        RoomProps<&CreatePrivate::properties>{"props", 0, MAX_PROPERTIES},
        Type{"t"},
    };
};

// The code has the same bounds as in RoomCode, so any code that message can carry fits here. Keep
// the two rows in step.
template <>
struct Table<JoinByCode> : Message<MessageType::JoinByCode, true> {
    static constexpr std::string_view name = "JoinByCode";
    static constexpr auto fields = std::tuple{
        Text<&JoinByCode::code>{"code", 1, MAX_CODE_BYTES},
        Type{"t"},
    };
};

// The token under "resume" has the same bounds as the "token" of Resume, so the client can send it
// back unchanged.
template <>
struct Table<Welcome> : Message<MessageType::Welcome, false> {
    static constexpr std::string_view name = "Welcome";
    static constexpr auto fields = std::tuple{
        Uint<&Welcome::actor>{"actor", 1, MAX_ACTOR},
        Uint<&Welcome::playersInRooms>{"inRooms", 0, MAX_UINT32},
        Uint<&Welcome::playersOnline>{"online", 0, MAX_UINT32},
        Text<&Welcome::resumeToken>{"resume", 1, MAX_TOKEN_BYTES},
        Type{"t"},
        Uint<&Welcome::version>{"v", 0, MAX_UINT32},
    };
};

// The same two counts as in Welcome, under the same keys and ranges.
template <>
struct Table<Stats> : Message<MessageType::Stats, false> {
    static constexpr std::string_view name = "Stats";
    static constexpr auto fields = std::tuple{
        Uint<&Stats::playersInRooms>{"inRooms", 0, MAX_UINT32},
        Uint<&Stats::playersOnline>{"online", 0, MAX_UINT32},
        Type{"t"},
    };
};

// The operation must be in JOIN_OPERATIONS, so LeaveRoom is refused whatever its number. The
// bounds beside the list are literals and do not follow it when a value is added. A code of 0 is
// refused.
template <>
struct Table<Failed> : Message<MessageType::Failed, false> {
    static constexpr std::string_view name = "Failed";
    static constexpr auto fields = std::tuple{
        Uint<&Failed::code>{"code", 1, MAX_UINT16},
        Reason<&Failed::message>{"msg", 0, MAX_ERROR_TEXT_BYTES},
        Choice<&Failed::operation>{"op", 2, 13, JOIN_OPERATIONS},
        Type{"t"},
    };
};

// Each row is checked alone: players is limited by MAX_ROOM_PLAYERS, not by this message's own
// max, and nothing here requires master to be among the players.
template <>
struct Table<RoomJoined> : Message<MessageType::RoomJoined, false> {
    static constexpr std::string_view name = "RoomJoined";
    static constexpr auto fields = std::tuple{
        Uint<&RoomJoined::master>{"master", 1, MAX_ACTOR},
        Uint<&RoomJoined::maxPlayers>{"max", 1, MAX_ROOM_PLAYERS},
        Bool<&RoomJoined::isOpen>{"open"},
        Maps<&RoomJoined::players>{"players", 0, MAX_ROOM_PLAYERS},
        RoomProps<&RoomJoined::properties>{"props", 0, MAX_PROPERTIES},
        Text<&RoomJoined::room>{"room", 1, MAX_ROOM_NAME_BYTES},
        Type{"t"},
        Bool<&RoomJoined::isVisible>{"visible"},
    };
};

template <>
struct Table<PlayerEntered> : Message<MessageType::PlayerEntered, false> {
    static constexpr std::string_view name = "PlayerEntered";
    static constexpr auto fields = std::tuple{
        Map<&PlayerEntered::player>{"player"},
        Type{"t"},
    };
};

// Names the master along with the player who left. As 0 is out of range, it cannot stand for a
// room without a master.
template <>
struct Table<PlayerLeft> : Message<MessageType::PlayerLeft, false> {
    static constexpr std::string_view name = "PlayerLeft";
    static constexpr auto fields = std::tuple{
        Uint<&PlayerLeft::actor>{"actor", 1, MAX_ACTOR},
        Uint<&PlayerLeft::master>{"master", 1, MAX_ACTOR},
        Type{"t"},
    };
};

// Only the open flag is carried; the other room settings in RoomJoined have no row here.
template <>
struct Table<RoomUpdated> : Message<MessageType::RoomUpdated, false> {
    static constexpr std::string_view name = "RoomUpdated";
    static constexpr auto fields = std::tuple{
        Bool<&RoomUpdated::isOpen>{"open"},
        Type{"t"},
    };
};

// The type comes first here as well; sorted by key it would be last, after code, content and
// sender. Moving a row changes the bytes peers receive.
template <>
struct Table<Event> : Message<MessageType::Event, false> {
    static constexpr std::string_view name = "Event";
    static constexpr auto fields = std::tuple{
        Type{"t"},
        Uint<&Event::code>{"code", 0, 255},
        Content<&Event::content>{"content", 0, MAX_CONTENT_ITEMS},
        Uint<&Event::sender>{"sender", 1, MAX_ACTOR},
    };
};

// Failed without the operation. An overlong message is shortened by the encoder, being a Reason,
// instead of breaking the limit.
template <>
struct Table<Error> : Message<MessageType::Error, false> {
    static constexpr std::string_view name = "Error";
    static constexpr auto fields = std::tuple{
        Uint<&Error::code>{"code", 1, MAX_UINT16},
        Reason<&Error::message>{"msg", 0, MAX_ERROR_TEXT_BYTES},
        Type{"t"},
    };
};

// A port of 0 is refused, while webPort may be 0. The token has the same bounds as in ClaimSeat
// and Resume.
template <>
struct Table<Redirect> : Message<MessageType::Redirect, false> {
    static constexpr std::string_view name = "Redirect";
    static constexpr auto fields = std::tuple{
        Text<&Redirect::host>{"host", 1, MAX_HOST_BYTES},
        Uint<&Redirect::port>{"port", 1, 65535},
        Type{"t"},
        Text<&Redirect::token>{"token", 1, MAX_TOKEN_BYTES},
        Uint<&Redirect::webPort>{"web", 0, 65535},
    };
};

template <>
struct Table<Resumed> : Message<MessageType::Resumed, false> {
    static constexpr std::string_view name = "Resumed";
    static constexpr auto fields = std::tuple{
        Uint<&Resumed::last>{"last", 0, MAX_UINT32},
        Type{"t"},
        Text<&Resumed::token>{"token", 1, MAX_TOKEN_BYTES},
    };
};

// The same shape as Ack, sent the other way; only the type tells the two apart.
template <>
struct Table<Taken> : Message<MessageType::Taken, false> {
    static constexpr std::string_view name = "Taken";
    static constexpr auto fields = std::tuple{
        Uint<&Taken::last>{"last", 0, MAX_UINT32},
        Type{"t"},
    };
};

template <>
struct Table<PlayerAway> : Message<MessageType::PlayerAway, false> {
    static constexpr std::string_view name = "PlayerAway";
    static constexpr auto fields = std::tuple{
        Uint<&PlayerAway::actor>{"actor", 1, MAX_ACTOR},
        Uint<&PlayerAway::graceMs>{"grace", 0, MAX_UINT32},
        Type{"t"},
    };
};

// Carries just the actor number, so the receiver must already know the player it refers to.
template <>
struct Table<PlayerBack> : Message<MessageType::PlayerBack, false> {
    static constexpr std::string_view name = "PlayerBack";
    static constexpr auto fields = std::tuple{
        Uint<&PlayerBack::actor>{"actor", 1, MAX_ACTOR},
        Type{"t"},
    };
};

template <>
struct Table<RoomCode> : Message<MessageType::RoomCode, false> {
    static constexpr std::string_view name = "RoomCode";
    static constexpr auto fields = std::tuple{
        Text<&RoomCode::code>{"code", 1, MAX_CODE_BYTES},
        Type{"t"},
    };
};

// Does not say which code expired, so the receiver has to know that from an earlier message.
template <>
struct Table<CodeExpired> : Message<MessageType::CodeExpired, false> {
    static constexpr std::string_view name = "CodeExpired";
    static constexpr auto fields = std::tuple{Type{"t"}};
};

}  // namespace net::table
