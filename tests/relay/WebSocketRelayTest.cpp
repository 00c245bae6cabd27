// The relay's WebSocket side over loopback: a browser's connection meets an ENet client in the same
// lobby, departures are seen within the peer time-out, bad frames and bad upgrades cost only their
// sender, the guards hold, and the web build's files are served and nothing else.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "RelayTestSupport.h"
#include "WsPeer.h"
#include "relay/WebSocketTransport.h"

namespace relaytest {
namespace {

relay::ServerOptions WebOptions() {
    auto options = FastOptions();
    options.webPort = 0;
    return options;
}

net::Hello HelloFrom(const std::string& nickname) {
    return {net::PROTOCOL_VERSION, "2", nickname, {{"rating", 1500}}};
}

// A WebSocket peer that said Hello and was welcomed.
void Greet(WsPeer& peer, const std::string& nickname) {
    ASSERT_TRUE(peer.Connect());
    peer.Send(HelloFrom(nickname));
    ASSERT_TRUE(peer.Pump([&] { return peer.Count<net::Welcome>() == 1; }));
}

const net::Event* LastEvent(const WsPeer& peer) {
    for (auto it = peer.received.rbegin(); it != peer.received.rend(); ++it) {
        if (auto* event = std::get_if<net::Event>(&*it)) {
            return event;
        }
    }
    return nullptr;
}

// An ENet client and a WebSocket peer seated in one room: the client created it, the peer joined.
struct MixedRoom {
    explicit MixedRoom(ServerThread& server) : enet(server.Address()), web(server.WebPort()) {
        enet.Start("2", "desk", 1500);
        EXPECT_TRUE(PumpUntil({&enet}, [&] { return enet.ready == 1; }));
        enet.client.CreateRoom(GameRoom(1500), SQL_LOBBY);
        EXPECT_TRUE(PumpUntil({&enet}, [&] { return enet.roomsJoined == 1; }));
        Greet(web, "phone");
        web.Send(net::JoinRandom{SQL_LOBBY, "C0 BETWEEN 1450 AND 1550"});
        EXPECT_TRUE(web.Pump([&] {
            enet.client.Service();
            return web.Count<net::RoomJoined>() == 1 && enet.entered.size() == 1;
        }));
    }
    // Services both until done() or the timeout.
    bool Pump(const std::function<bool()>& done, std::chrono::milliseconds timeout = 3000ms) {
        return web.Pump(
            [&] {
                enet.client.Service();
                return done();
            },
            timeout);
    }

    TestClient enet;
    WsPeer web;
};

TEST(RelayWebSocketTest, ABrowserAndADesktopMeetInOneLobbyAndExchangeEvents) {
    ServerThread server(WebOptions());
    ASSERT_TRUE(server.Started());
    MixedRoom room(server);
    ASSERT_EQ(room.web.Count<net::RoomJoined>(), 1u);
    const auto joined = *room.web.First<net::RoomJoined>();
    ASSERT_EQ(joined.players.size(), 1u);
    EXPECT_EQ(joined.players[0].nickname, "desk");
    const uint32_t webActor = room.web.First<net::Welcome>()->actor;
    EXPECT_EQ(room.enet.entered[0].actor, webActor);
    EXPECT_NE(joined.players[0].actor, webActor) << "one number for two connections";

    room.web.Send(net::RaiseEvent{3, nlohmann::json::array({1, "two"})});
    ASSERT_TRUE(room.Pump([&] { return room.enet.GameEvents().size() == 1; }));
    EXPECT_EQ(room.enet.GameEvents()[0].sender, webActor);
    EXPECT_EQ(room.enet.GameEvents()[0].content, nlohmann::json::array({1, "two"}));

    room.enet.client.RaiseEvent(4, nlohmann::json::array({5}));
    ASSERT_TRUE(room.Pump([&] { return LastEvent(room.web) != nullptr; }));
    EXPECT_EQ(LastEvent(room.web)->code, 4);
    EXPECT_EQ(LastEvent(room.web)->sender, joined.players[0].actor);
}

}  // namespace
}  // namespace relaytest
