// The client layer without sockets: a fake transport feeds it encoded messages and records its replies.
#include "relay/Clients.h"

#include <gtest/gtest.h>

#include "FakeTransport.h"
#include "relay/MemoryLobby.h"

namespace relay {
namespace {

const net::Lobby LOBBY{"customSqlLobby", net::LobbyType::Sql};

struct ClientsTest : ::testing::Test {
    ClientsTest() { options.seed = 7; }

    void Deliver(ConnectionId connection, const net::ClientMessage& message) {
        const net::Bytes bytes = net::Encode(message);
        clients.OnMessage(connection, bytes, true);
    }
    // Connects a client and says Hello for it under the game's version.
    void Arrive(ConnectionId connection, int32_t rating) {
        clients.OnConnected(connection, "10.0.0.1:" + std::to_string(connection));
        Deliver(connection, net::Hello{net::PROTOCOL_VERSION, "2", "p", {{"rating", rating}}});
    }
    net::JoinOrCreate Search(int32_t rating) const {
        net::JoinOrCreate request;
        request.lobby = LOBBY;
        request.filters = {
            "C0 BETWEEN " + std::to_string(rating - 50) + " AND " + std::to_string(rating + 50),
            std::nullopt};
        request.room.maxPlayers = 2;
        request.room.properties = {{"C0", rating}};
        request.room.lobbyProperties = {"C0"};
        return request;
    }

    ServerOptions options;
    ServerCounters counters;
    FakeTransport transport;
    MemoryLobby lobby{options.maxRooms, 7};
    Clients clients{options, transport, lobby, counters};
};

TEST_F(ClientsTest, TwoClientsMeetThroughJoinOrCreateAndRelayAnEvent) {
    Arrive(1, 1500);
    Arrive(2, 1520);
    ASSERT_EQ(transport.Received<net::Welcome>(1).size(), 1u);
    ASSERT_EQ(transport.Received<net::Welcome>(2).size(), 1u);
    Deliver(1, Search(1500));
    clients.Tick();  // joins wait for the pass's matchmaking
    Deliver(2, Search(1520));
    clients.Tick();

    const auto first = transport.Received<net::RoomJoined>(1);
    const auto second = transport.Received<net::RoomJoined>(2);
    ASSERT_EQ(first.size(), 1u);
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(first[0].room, second[0].room);
    EXPECT_EQ(second[0].master, 1u);
    ASSERT_EQ(second[0].players.size(), 1u);
    EXPECT_EQ(second[0].players[0].properties.at("rating"), 1500);
    ASSERT_EQ(transport.Received<net::PlayerEntered>(1).size(), 1u);
    EXPECT_EQ(transport.Received<net::PlayerEntered>(1)[0].player.actor, 2u);
    EXPECT_EQ(lobby.StatsFor("2").playersInRooms, 2u);

    Deliver(2, net::RaiseEvent{3, nlohmann::json::array({"move"})});
    const auto events = transport.Received<net::Event>(1);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].code, 3);
    EXPECT_EQ(events[0].sender, 2u);
    EXPECT_EQ(events[0].content, nlohmann::json::array({"move"}));
    EXPECT_TRUE(transport.Received<net::Event>(2).empty());  // never echoed
    EXPECT_EQ(counters.eventsRelayed, 1u);

    // A departure is heard by the other, who becomes master of the room.
    clients.OnDisconnected(1, true);
    const auto left = transport.Received<net::PlayerLeft>(2);
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].actor, 1u);
    EXPECT_EQ(left[0].master, 2u);
    EXPECT_EQ(lobby.StatsFor("2").playersOnline, 1u);
}

// A single process keeps no seats for other relays: a claim fails as a join would, and changes nothing.
TEST_F(ClientsTest, ASeatClaimOnASingleProcessFailsAsItsJoinWould) {
    Arrive(1, 1500);
    Deliver(1, net::ClaimSeat{"0123456789abcdef0123456789abcdef"});
    clients.Tick();
    const auto failed = transport.Received<net::Failed>(1);
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_EQ(failed[0].operation, net::MessageType::ClaimSeat);
    EXPECT_EQ(failed[0].code, net::ErrorCode::SeatExpired);
    EXPECT_TRUE(transport.Received<net::RoomJoined>(1).empty());
    EXPECT_TRUE(transport.closed.empty());
}

TEST_F(ClientsTest, AMalformedMessageStrikesOnlyItsSender) {
    Arrive(1, 1500);
    Arrive(2, 1500);
    Deliver(1, Search(1500));
    clients.Tick();
    Deliver(2, Search(1500));
    clients.Tick();
    const std::vector<uint8_t> garbage{0xc1, 0x00, 0xff};
    for (uint32_t strike = 1; strike <= options.maxStrikes; ++strike) {
        clients.OnMessage(2, garbage, true);
        EXPECT_EQ(transport.Received<net::Error>(2).size(), strike);
    }
    // The last strike disconnects the sender, and its room hears it left; the other is untouched.
    ASSERT_TRUE(transport.closed.contains(2));
    EXPECT_EQ(transport.closed.at(2), net::DisconnectReason::Kicked);
    EXPECT_FALSE(transport.closed.contains(1));
    EXPECT_TRUE(transport.Received<net::Error>(1).empty());
    EXPECT_EQ(transport.Received<net::PlayerLeft>(1).size(), 1u);
    // A message in a frame the protocol does not allow is refused the same way.
    clients.OnMessage(1, net::Encode(net::ClientMessage{net::LeaveRoom{}}), false);
    ASSERT_EQ(transport.Received<net::Error>(1).size(), 1u);
    EXPECT_EQ(transport.Received<net::Error>(1)[0].code, net::ErrorCode::Malformed);
    EXPECT_EQ(lobby.RoomCount(), 1u);  // still in its room
}

}  // namespace
}  // namespace relay
