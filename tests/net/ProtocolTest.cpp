// The relay protocol: every message survives a round trip, and the decoder refuses what breaks the table.
#include "net/Protocol.h"

#include <gtest/gtest.h>

#include <string>

#include "support/Boundary.h"

namespace net {
namespace {

using nlohmann::json;

// Packs a hand-written map without going through Encode, so a test can send what the typed
// messages have no way to express, such as a missing field or a field of the wrong type.
Bytes Msgpack(const json& j) {
    return json::to_msgpack(j);
}

// The caller names Message, while Variant is deduced from the argument. The argument must already
// be wrapped as ClientMessage or ServerMessage, because that type picks the decoder; a bare Hello
// would be sent to the server decoder.
template <typename Message, typename Variant>
Message RoundTrip(const Variant& message) {
    // The two decoders return different types, so the choice has to be made at compile time. The
    // lambda is called on the spot and gives decoded the type of the one branch that is kept.
    auto decoded = [&] {
        if constexpr (std::is_same_v<Variant, ClientMessage>) {
            return DecodeClientMessage(Encode(message));
        } else {
            return DecodeServerMessage(Encode(message));
        }
    }();
    // A refusal marks the test as failed but does not stop it. The caller goes on with a default
    // Message, so further mismatches after this failure may only be its consequences.
    if (auto* error = std::get_if<DecodeError>(&decoded)) {
        ADD_FAILURE() << error->message;
        return {};
    }
    // Index 0 is the variant of messages and the inner get picks the one expected. If the bytes
    // came back as another message type, it throws and ends the test.
    return std::get<Message>(std::get<0>(decoded));
}

TEST(ProtocolTest, ClientMessagesRoundTrip) {
    Hello hello{PROTOCOL_VERSION, "2", "ニックネーム", {{"rating", -1500}, {"x", INT32_MAX}}};
    auto h = RoundTrip<Hello>(ClientMessage{hello});
    EXPECT_EQ(h.gameVersion, "2");
    EXPECT_EQ(h.nickname, "ニックネーム");
    EXPECT_EQ(h.properties, hello.properties);

    auto j = RoundTrip<JoinRandom>(
        ClientMessage{JoinRandom{{"customSqlLobby", LobbyType::Sql}, "C0 BETWEEN -20 AND 80"}});
    EXPECT_EQ(j.lobby, (Lobby{"customSqlLobby", LobbyType::Sql}));
    EXPECT_EQ(j.filter, "C0 BETWEEN -20 AND 80");
    EXPECT_FALSE(RoundTrip<JoinRandom>(ClientMessage{JoinRandom{}}).filter.has_value());

    CreateRoom create{std::nullopt, 2, false, true, {{"C0", 1500}, {"mode", std::string("ranked")}},
                      {"C0"},       {}};
    auto c = RoundTrip<CreateRoom>(ClientMessage{create});
    EXPECT_FALSE(c.name.has_value());
    EXPECT_EQ(c.maxPlayers, 2u);
    EXPECT_FALSE(c.isVisible);
    EXPECT_EQ(c.properties, create.properties);
    EXPECT_EQ(c.lobbyProperties, create.lobbyProperties);

    auto e = RoundTrip<RaiseEvent>(
        ClientMessage{RaiseEvent{3, json::array({"{\"Type\":0}", 1, -2, 0.5, true, nullptr})}});
    EXPECT_EQ(e.code, 3);
    EXPECT_EQ(e.content, json::array({"{\"Type\":0}", 1, -2, 0.5, true, nullptr}));
    EXPECT_FALSE(RoundTrip<SetRoomOpen>(ClientMessage{SetRoomOpen{false}}).isOpen);

    JoinOrCreate joinOrCreate{
        {"customSqlLobby", LobbyType::Sql}, {"C0 BETWEEN 1450 AND 1550", std::nullopt}, create};
    auto jc = RoundTrip<JoinOrCreate>(ClientMessage{joinOrCreate});
    EXPECT_EQ(jc.filters, joinOrCreate.filters);
    EXPECT_EQ(jc.room.properties, create.properties);
    EXPECT_EQ(jc.room.lobby, joinOrCreate.lobby);
    EXPECT_FALSE(jc.room.isVisible);
    EXPECT_EQ(RoundTrip<ClaimSeat>(ClientMessage{ClaimSeat{"0123abcd"}}).token, "0123abcd");
}

TEST(ProtocolTest, ServerMessagesRoundTrip) {
    RoomJoined joined{"room-1", 2, false, true, 7, {{7, "host", {{"rating", 1500}}}}, {{"C0", 1500}}};
    auto r = RoundTrip<RoomJoined>(ServerMessage{joined});
    EXPECT_EQ(r.room, "room-1");
    EXPECT_EQ(r.properties, joined.properties);
    EXPECT_EQ(r.master, 7u);
    ASSERT_EQ(r.players.size(), 1u);
    EXPECT_EQ(r.players[0].properties.at("rating"), 1500);
    auto e = RoundTrip<Event>(ServerMessage{Event{1, json::array({"state"}), 9}});
    EXPECT_EQ(e.sender, 9u);
    auto f =
        RoundTrip<Failed>(ServerMessage{Failed{MessageType::CreateRoom, ErrorCode::RoomNameTaken, "taken"}});
    EXPECT_EQ(f.operation, MessageType::CreateRoom);
    EXPECT_EQ(f.code, ErrorCode::RoomNameTaken);
    auto l = RoundTrip<PlayerLeft>(ServerMessage{PlayerLeft{3, 4}});
    EXPECT_EQ(l.master, 4u);
    auto d = RoundTrip<Redirect>(ServerMessage{Redirect{"10.0.0.2", 5056, 8080, "0123abcd"}});
    EXPECT_EQ(d.host, "10.0.0.2");
    EXPECT_EQ(d.port, 5056);
    EXPECT_EQ(d.webPort, 8080);
    EXPECT_EQ(d.token, "0123abcd");
    auto seat =
        RoundTrip<Failed>(ServerMessage{Failed{MessageType::ClaimSeat, ErrorCode::SeatExpired, "late"}});
    EXPECT_EQ(seat.operation, MessageType::ClaimSeat);
}

// Events are the frequent message: every integer width of code and sender must
// come back as it went, and the bytes must be what a generic MessagePack reader sees as the same map.
TEST(ProtocolTest, EventsKeepEveryIntegerWidth) {
    // The senders sit on both sides of MessagePack's size steps: up to 127 fits in a single byte,
    // 128 to 255 needs an 8-bit form, 256 to 65535 a 16-bit form, and 65536 upwards a 32-bit form.
    for (uint32_t sender : {1u, 127u, 128u, 255u, 256u, 65535u, 65536u, uint32_t{INT32_MAX}}) {
        for (uint8_t code : {uint8_t{0}, uint8_t{127}, uint8_t{128}, uint8_t{255}}) {
            // The sender number is also put into the content, so each width is tried both as an
            // event field and as a nested value.
            auto e = RoundTrip<Event>(ServerMessage{Event{code, json::array({sender, "x"}), sender}});
            EXPECT_EQ(e.code, code);
            EXPECT_EQ(e.sender, sender);
            EXPECT_EQ(e.content, json::array({sender, "x"}));
        }
    }
    // Both sides are compared as maps, so the order in which the fields were written does not
    // matter, only their names and values. A server event may carry code 200, which is refused
    // below when a client raises it.
    EXPECT_EQ(json::from_msgpack(Encode(ServerMessage{Event{200, nullptr, 70000}})),
              (json{{"t", 39}, {"code", 200}, {"content", nullptr}, {"sender", 70000}}));
    EXPECT_EQ(json::from_msgpack(Encode(ClientMessage{RaiseEvent{LAST_GAME_EVENT_CODE, nullptr}})),
              (json{{"t", 6}, {"code", LAST_GAME_EVENT_CODE}, {"content", nullptr}}));
}

TEST(ProtocolTest, DecoderRefusesWhatBreaksTheTable) {
    json hello = {{"t", 1}, {"v", 1}, {"game", "2"}, {"nick", "n"}, {"props", json::object()}};
    auto with = [&](const char* key, json value) {
        json j = hello;
        j[key] = std::move(value);
        return Msgpack(j);
    };
    auto without = [&](const char* key) {
        json j = hello;
        j.erase(key);
        return Msgpack(j);
    };
    json manyProps = json::object();
    for (int i = 0; i < 9; ++i) {
        manyProps["p" + std::to_string(i)] = i;
    }
    struct Case {
        const char* name;
        Bytes bytes;
        ErrorCode code;
    };
    const Case cases[] = {
        {"empty", {}, ErrorCode::Malformed},
        {"truncated", {0x82, 0xa1, 't'}, ErrorCode::Malformed},
        {"trailing bytes",
         [&] {
             auto b = Msgpack(hello);
             b.push_back(0);
             return b;
         }(),
         ErrorCode::Malformed},
        {"string claims 4 GB", {0x81, 0xa1, 't', 0xdb, 0xff, 0xff, 0xff, 0xff}, ErrorCode::Malformed},
        {"type is text", Msgpack({{"t", "1"}}), ErrorCode::Malformed},
        {"negative type", Msgpack({{"t", -1}}), ErrorCode::Malformed},
        {"server type from a client", Msgpack({{"t", 32}}), ErrorCode::UnknownMessage},
        {"missing field", without("nick"), ErrorCode::InvalidField},
        {"unknown field", with("extra", 1), ErrorCode::InvalidField},
        {"version is text", with("v", "1"), ErrorCode::InvalidField},
        {"empty game version", with("game", ""), ErrorCode::InvalidText},
        {"nickname of 65 bytes", with("nick", std::string(MAX_NICKNAME_BYTES + 1, 'n')),
         ErrorCode::InvalidText},
        {"nickname with a lone continuation byte", with("nick", "\x80"), ErrorCode::InvalidText},
        {"nickname with a surrogate", with("nick", "\xed\xa0\x80"), ErrorCode::InvalidText},
        {"nickname past U+10FFFF", with("nick", "\xf4\x90\x80\x80"), ErrorCode::InvalidText},
        {"nickname cut mid-character", with("nick", "\xe3\x81"), ErrorCode::InvalidText},
        {"nine properties", with("props", manyProps), ErrorCode::InvalidField},
        {"property over 32 bits", with("props", {{"rating", int64_t{1} << 31}}), ErrorCode::InvalidField},
        {"property is text", with("props", {{"rating", "1500"}}), ErrorCode::InvalidField},
        {"empty property name", with("props", {{"", 1}}), ErrorCode::InvalidText},
        {"property name with a control character", with("props", {{"a\nb", 1}}), ErrorCode::InvalidText},
        {"props not a map", with("props", json::array()), ErrorCode::InvalidField},
        {"room of 17 players",
         Msgpack({{"t", 3},
                  {"max", 17},
                  {"visible", true},
                  {"open", true},
                  {"props", json::object()},
                  {"lobbyProps", json::array()},
                  {"lobby", {{"name", ""}, {"type", 1}}}}),
         ErrorCode::InvalidField},
        {"lobby type 2", Msgpack({{"t", 2}, {"lobby", {{"name", ""}, {"type", 2}}}}),
         ErrorCode::InvalidField},
        {"repeated lobby property",
         Msgpack({{"t", 3},
                  {"max", 2},
                  {"visible", true},
                  {"open", true},
                  {"props", json::object()},
                  {"lobbyProps", {"C0", "C0"}},
                  {"lobby", {{"name", ""}, {"type", 1}}}}),
         ErrorCode::InvalidField},
        {"open is 1", Msgpack({{"t", 5}, {"open", 1}}), ErrorCode::InvalidField},
        {"event code 200", Msgpack({{"t", 6}, {"code", 200}, {"content", nullptr}}), ErrorCode::InvalidField},
        {"content is a map", Msgpack({{"t", 6}, {"code", 1}, {"content", json::object()}}),
         ErrorCode::InvalidField},
        {"content of 17 items",
         Msgpack({{"t", 6},
                  {"code", 1},
                  {"content", json::array({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17})}}),
         ErrorCode::InvalidField},
        {"content text not UTF-8", Msgpack({{"t", 6}, {"code", 1}, {"content", {"\xff"}}}),
         ErrorCode::InvalidField},
        {"binary content", Msgpack({{"t", 6}, {"code", 1}, {"content", {json::binary({1, 2})}}}),
         ErrorCode::InvalidField},
        {"over the size cap",
         Msgpack({{"t", 6}, {"code", 1}, {"content", {std::string(MAX_MESSAGE_BYTES, 'x')}}}),
         ErrorCode::TooLarge},
        {"empty seat token", Msgpack({{"t", 8}, {"token", ""}}), ErrorCode::InvalidText},
        {"seat token of 65 bytes", Msgpack({{"t", 8}, {"token", std::string(65, 'a')}}),
         ErrorCode::InvalidText},
        {"redirect from a client", Msgpack({{"t", 41}}), ErrorCode::UnknownMessage},
    };
    for (const auto& k : cases) {
        auto decoded = DecodeClientMessage(k.bytes);
        ASSERT_TRUE(std::holds_alternative<DecodeError>(decoded)) << k.name;
        EXPECT_EQ(std::get<DecodeError>(decoded).code, k.code)
            << k.name << ": " << std::get<DecodeError>(decoded).message;
        EXPECT_FALSE(std::get<DecodeError>(decoded).message.empty()) << k.name;
    }
    // Edges that are allowed: caps exactly reached, the largest 32-bit values, four-byte UTF-8.
    EXPECT_TRUE(std::holds_alternative<ClientMessage>(
        DecodeClientMessage(with("nick", std::string(MAX_NICKNAME_BYTES, 'n')))));
    EXPECT_TRUE(std::holds_alternative<ClientMessage>(DecodeClientMessage(with("nick", "\xf0\x9f\x98\x80"))));
    EXPECT_TRUE(std::holds_alternative<ClientMessage>(
        DecodeClientMessage(with("props", {{"a", INT32_MIN}, {"b", INT32_MAX}}))));
}

TEST(ProtocolTest, ErrorTextsAreClippedToWhatTheDecoderAccepts) {
    std::string longText;
    for (int i = 0; i < 200; ++i) {
        longText += "é";  // two bytes each: the cut must not split one
    }
    auto decoded =
        DecodeServerMessage(Encode(ServerMessage{Error{ErrorCode::InvalidFilter, longText + "x"}}));
    ASSERT_TRUE(std::holds_alternative<ServerMessage>(decoded));
    EXPECT_LE(std::get<Error>(std::get<ServerMessage>(decoded)).message.size(), MAX_ERROR_TEXT_BYTES);
    // Texts of one byte per character are cut exactly at the bound.
    for (const auto& probe : testing_support::AroundMax(MAX_ERROR_TEXT_BYTES)) {
        auto sent = DecodeServerMessage(
            Encode(ServerMessage{Failed{MessageType::JoinRandom, ErrorCode::NoMatchingRoom,
                                        std::string(static_cast<size_t>(probe.value), 'x')}}));
        ASSERT_TRUE(std::holds_alternative<ServerMessage>(sent)) << probe.Name("the bound");
        EXPECT_EQ(std::get<Failed>(std::get<ServerMessage>(sent)).message.size(),
                  std::min<size_t>(probe.value, MAX_ERROR_TEXT_BYTES))
            << probe.Name("the bound");
    }
}

}  // namespace
}  // namespace net
