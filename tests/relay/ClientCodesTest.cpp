// Private rooms in the client layer: the code goes to the creator alone, runs out unused, and guessing
// it is limited per client and per address, with wrong codes as strikes; no code reaches the log.
#include <gtest/gtest.h>
#include <spdlog/sinks/ostream_sink.h>
#include <spdlog/spdlog.h>

#include <set>
#include <sstream>
#include <thread>

#include "FakeTransport.h"
#include "net/RoomCode.h"
#include "relay/Clients.h"
#include "relay/MemoryLobby.h"

namespace relay {
namespace {

const net::Lobby LOBBY{"customSqlLobby", net::LobbyType::Sql};

struct ClientCodesTest : ::testing::Test {
    ClientCodesTest() { options.seed = 7; }

    void Deliver(ConnectionId connection, const net::ClientMessage& message) {
        const net::Bytes bytes = net::Encode(message);
        clients.OnMessage(connection, bytes, true);
    }
    void Arrive(ConnectionId connection, const std::string& host = "10.0.0.1") {
        clients.OnConnected(connection, host + ":" + std::to_string(40000 + connection));
        Deliver(connection, net::Hello{net::PROTOCOL_VERSION, "2", "p", {{"rating", 1500}}});
    }
    // Creates a private room for the client and returns its code.
    std::string CreatePrivate(ConnectionId connection) {
        const size_t before = transport.Received<net::RoomCode>(connection).size();
        Deliver(connection, net::CreatePrivate{LOBBY, 2, {}});
        const auto codes = transport.Received<net::RoomCode>(connection);
        EXPECT_EQ(codes.size(), before + 1);
        return codes.size() == before ? "" : codes.back().code;
    }
    std::vector<net::ErrorCode> CodeFailures(ConnectionId connection) const {
        std::vector<net::ErrorCode> codes;
        for (const auto& failed : transport.Received<net::Failed>(connection)) {
            EXPECT_EQ(failed.operation, net::MessageType::JoinByCode);
            codes.push_back(failed.code);
        }
        return codes;
    }
    void TryCode(ConnectionId connection, const std::string& code) {
        Deliver(connection, net::JoinByCode{code});
        clients.Tick();
    }

    ServerOptions options;
    ServerCounters counters;
    FakeTransport transport;
    MemoryLobby lobby{options.maxRooms, 7};
    Clients clients{options, transport, lobby, counters};
};

TEST_F(ClientCodesTest, AFriendJoinsByCodeAndTheCodeRunsOutOnlyWhileNobodyCame) {
    std::ostringstream log;
    auto sink = std::make_shared<spdlog::sinks::ostream_sink_mt>(log);
    auto previous = spdlog::default_logger();
    spdlog::set_default_logger(std::make_shared<spdlog::logger>("codes", sink));
    spdlog::set_level(spdlog::level::debug);

    options.codeTtlMs = 1;
    Arrive(1);
    Arrive(2, "10.0.0.2");
    Arrive(3, "10.0.0.3");
    const std::string code = CreatePrivate(1);
    ASSERT_TRUE(net::NormalizeRoomCode(code));
    ASSERT_EQ(transport.Received<net::RoomJoined>(1).size(), 1u);
    EXPECT_FALSE(transport.Received<net::RoomJoined>(1)[0].isVisible);
    EXPECT_TRUE(transport.Received<net::RoomCode>(2).empty());

    TryCode(2, code);
    ASSERT_EQ(transport.Received<net::RoomJoined>(2).size(), 1u);
    EXPECT_EQ(transport.Received<net::RoomJoined>(2)[0].master, 1u);
    ASSERT_EQ(transport.Received<net::PlayerEntered>(1).size(), 1u);
    // Someone came: past the time limit the room and its code stay as long as the two play.
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    clients.Tick();
    EXPECT_TRUE(transport.Received<net::CodeExpired>(1).empty());
    TryCode(3, code);
    EXPECT_EQ(CodeFailures(3), std::vector<net::ErrorCode>{net::ErrorCode::RoomFull});

    // A room nobody joins: its creator is told and taken out, and the code is free.
    const std::string unused = CreatePrivate(3);
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    clients.Tick();
    EXPECT_EQ(transport.Received<net::CodeExpired>(3).size(), 1u);
    EXPECT_EQ(lobby.RoomCount(), 1u);
    Arrive(4, "10.0.0.4");
    TryCode(4, unused);
    EXPECT_EQ(CodeFailures(4), std::vector<net::ErrorCode>{net::ErrorCode::UnknownCode});
    // The freed creator may make another room at once.
    EXPECT_FALSE(CreatePrivate(3).empty());

    spdlog::set_default_logger(previous);
    EXPECT_NE(log.str().find("private room"), std::string::npos);  // the log did see the rooms
    EXPECT_EQ(log.str().find(code), std::string::npos);
    EXPECT_EQ(log.str().find(unused), std::string::npos);
}

TEST_F(ClientCodesTest, GuessesAreLimitedPerClientAndPerAddressAndWrongOnesAreStrikes) {
    options.maxStrikes = 100;
    options.codeTriesPerMinute = 3;
    options.codeTriesPerAddressPerMinute = 5;
    Arrive(1, "10.0.0.9");
    const std::string code = CreatePrivate(1);
    const std::string wrong = code == "222222" ? "333333" : "222222";
    Arrive(2);
    Arrive(3);  // the same address as 2
    for (int i = 0; i < 4; ++i) {
        TryCode(2, wrong);
    }
    using E = net::ErrorCode;
    EXPECT_EQ(CodeFailures(2),
              (std::vector<E>{E::UnknownCode, E::UnknownCode, E::UnknownCode, E::TooManyGuesses}));
    // Its neighbour has what is left of the address's tries, and no more: even the right code waits.
    TryCode(3, wrong);
    TryCode(3, wrong);
    TryCode(3, code);
    EXPECT_EQ(CodeFailures(3), (std::vector<E>{E::UnknownCode, E::UnknownCode, E::TooManyGuesses}));
    EXPECT_TRUE(transport.Received<net::RoomJoined>(3).empty());
    // Another address is untouched, and the right code still opens the room.
    Arrive(4, "10.0.0.4");
    TryCode(4, code);
    EXPECT_EQ(transport.Received<net::RoomJoined>(4).size(), 1u);

    // Wrong codes are strikes: past the limit the guesser is disconnected.
    options.maxStrikes = 2;
    Arrive(5, "10.0.0.5");
    TryCode(5, wrong);
    EXPECT_FALSE(transport.closed.contains(5));
    TryCode(5, wrong);
    ASSERT_TRUE(transport.closed.contains(5));
    EXPECT_EQ(transport.closed.at(5), net::DisconnectReason::Kicked);
}

TEST(RoomCodeTest, DrawnCodesUseTheWholeAlphabetAndTypedOnesAreReadInAnyCase) {
    std::set<char> seen;
    for (int i = 0; i < 500; ++i) {
        const std::string code = DrawRoomCode();
        ASSERT_EQ(net::NormalizeRoomCode(code), code);
        seen.insert(code.begin(), code.end());
    }
    EXPECT_EQ(seen.size(), net::ROOM_CODE_ALPHABET.size());

    const std::pair<const char*, std::optional<std::string>> typed[] = {
        {"ab3-xyz", "AB3XYZ"},           {" k7m p9q ", "K7MP9Q"},  {"AB3XY", std::nullopt},
        {"AB3XYZZ", std::nullopt},       {"AB0XYZ", std::nullopt}, {"ABOXYZ", std::nullopt},
        {"AB1XYZ", std::nullopt},        {"ABIXYZ", std::nullopt}, {"ABLXYZ", std::nullopt},
        {"AB3XY\xc3\xa9", std::nullopt},
    };
    for (const auto& [text, expected] : typed) {
        EXPECT_EQ(net::NormalizeRoomCode(text), expected) << text;
    }
}

}  // namespace
}  // namespace relay
