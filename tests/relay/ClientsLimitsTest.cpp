// The client layer's bounds at their edges: the messages held back behind a join, and the rooms a
// server holds.
#include <gtest/gtest.h>

#include "FakeTransport.h"
#include "relay/Clients.h"
#include "relay/MemoryLobby.h"
#include "support/Boundary.h"

namespace relay {
namespace {

using testing_support::AroundThreshold;

// One server's client layer with a lobby of at most three rooms, fresh for each probe.
struct Relay {
    void Deliver(ConnectionId connection, const net::ClientMessage& message) {
        clients.OnMessage(connection, net::Encode(message), true);
    }
    void Arrive(ConnectionId connection) {
        clients.OnConnected(connection, "10.0.0.1:" + std::to_string(connection));
        Deliver(connection, net::Hello{net::PROTOCOL_VERSION, "2", "p", {}});
    }

    ServerOptions options;
    ServerCounters counters;
    FakeTransport transport;
    MemoryLobby lobby{3, 7};
    Clients clients{options, transport, lobby, counters};
};

net::JoinOrCreate Search() {
    net::JoinOrCreate request;
    request.lobby = {"customSqlLobby", net::LobbyType::Sql};
    request.filters = {std::nullopt};
    return request;
}

// While a join waits for its pass, what the client sends next is held back in order, up to 64 messages.
TEST(ClientsLimitsTest, SixtyFourMessagesWaitBehindAJoin) {
    for (const auto& probe : AroundThreshold(65)) {
        Relay relay;
        relay.Arrive(1);
        relay.Deliver(1, Search());
        for (int64_t i = 0; i < probe.value; ++i) {
            relay.Deliver(1, net::RaiseEvent{1, nullptr});
        }
        const auto refused = relay.transport.Received<net::Error>(1);
        ASSERT_EQ(refused.size(), probe.allowed ? 0u : static_cast<size_t>(probe.value - 64))
            << probe.Name("65");
        for (const auto& error : refused) {
            EXPECT_EQ(error.code, net::ErrorCode::RateLimited);
        }
        // The join goes first, then the messages held back: each acts in the room the join made.
        relay.clients.Tick();
        EXPECT_EQ(relay.transport.Received<net::RoomJoined>(1).size(), 1u);
        EXPECT_EQ(relay.transport.Received<net::Error>(1).size(), refused.size())
            << "a held message acted outside the room";
    }
}

TEST(ClientsLimitsTest, TheServerHoldsAtMostItsRooms) {
    for (const auto& probe : AroundThreshold(4)) {  // the lobby holds 3
        Relay relay;
        const auto last = static_cast<ConnectionId>(probe.value);
        for (ConnectionId c = 1; c <= last; ++c) {
            relay.Arrive(c);
            relay.Deliver(c, net::CreateRoom{});
        }
        EXPECT_EQ(relay.lobby.RoomCount(), std::min<size_t>(last, 3)) << probe.Name("4");
        const auto failed = relay.transport.Received<net::Failed>(last);
        ASSERT_EQ(failed.size(), probe.allowed ? 0u : 1u) << probe.Name("4");
        if (!probe.allowed) {
            EXPECT_EQ(failed[0].code, net::ErrorCode::RoomLimitReached);
        }
    }
}

}  // namespace
}  // namespace relay
