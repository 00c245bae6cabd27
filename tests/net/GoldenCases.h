// Messages of every type, with numbers and texts at the widths MessagePack tells apart.
#pragma once

#include <string>
#include <vector>

#include "net/Protocol.h"

namespace net {

// Gives sample client messages whose numbers sit where MessagePack changes width. In Hello, -33 is
// one below the smallest single-byte negative, -1500 takes two bytes after its marker and
// INT32_MAX four; 70000 in Resume is past the 16-bit range, and 255 in Ack is the largest number
// an 8-bit field holds. JoinRandom is listed with and without its filter, so both shapes of the
// optional field are covered.
inline std::vector<ClientMessage> GoldenClientMessages() {
    CreateRoom room{"room",
                    2,
                    false,
                    true,
                    {{"C0", 1500}, {"mode", std::string("ranked")}},
                    {"C0"},
                    {"L", LobbyType::Default}};
    return {
        Hello{PROTOCOL_VERSION, "2", "ニックネーム", {{"rating", -1500}, {"x", INT32_MAX}, {"y", -33}}},
        JoinRandom{{"customSqlLobby", LobbyType::Sql}, "C0 BETWEEN -20 AND 80"},
        JoinRandom{},
        room,
        LeaveRoom{},
        SetRoomOpen{true},
        RaiseEvent{3, nlohmann::json::array({"{\"Type\":0}", 1, -2, 0.5, true, nullptr})},
        RaiseEvent{LAST_GAME_EVENT_CODE, nullptr},
        JoinOrCreate{{"customSqlLobby", LobbyType::Sql},
                     {"C0 BETWEEN 1450 AND 1550", std::nullopt},
                     CreateRoom{std::nullopt, 2, true, true, {{"C0", 1500}}, {"C0"}, {}}},
        ClaimSeat{"0123abcd"},
        Resume{"7.0123abcd", 70000},
        Ack{255},
    };
}

// On this side 128 is the first number past the single-byte form, 65536 the first past 16 bits,
// -129 the first below signed 8 bits, and 40 characters exceed the 31 that fit a one-byte text
// header. Welcome is listed twice so that its last field is tried both absent and set.
inline std::vector<ServerMessage> GoldenServerMessages() {
    return {
        Welcome{PROTOCOL_VERSION, 70000, 128, 65536, std::nullopt},
        Stats{0, 255},
        Failed{MessageType::ClaimSeat, ErrorCode::SeatExpired, std::string(40, 'm')},
        RoomJoined{"room-1",
                   2,
                   false,
                   true,
                   7,
                   {{7, "host", {{"rating", -129}}}},
                   {{"C0", 1500}, {"m", std::string("x")}}},
        PlayerEntered{{5, "n", {}}},
        PlayerLeft{3, 4},
        RoomUpdated{false},
        Event{200, nlohmann::json::array({std::string(40, 'c')}), INT32_MAX},
        Error{ErrorCode::InvalidFilter, "no"},
        Redirect{"10.0.0.2", 5056, 8080, "0123abcd"},
        Welcome{PROTOCOL_VERSION, 7, 0, 1, "7.0123abcd"},
        Resumed{65536, "7.4567cdef"},
        Taken{128},
        PlayerAway{3, 10000},
        PlayerBack{3},
    };
}

}  // namespace net
