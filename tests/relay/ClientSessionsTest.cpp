// Sessions that outlive a broken connection, without sockets: a fake transport stands for both the old
// connection and the new one a player resumes on.
#include <gtest/gtest.h>
#include <spdlog/sinks/ostream_sink.h>
#include <spdlog/spdlog.h>

#include <sstream>
#include <thread>

#include "FakeTransport.h"
#include "relay/Clients.h"
#include "relay/MemoryLobby.h"

namespace relay {
namespace {

const net::Lobby LOBBY{"customSqlLobby", net::LobbyType::Sql};

// Two players, 1 and 2, in one room; connections from 10 on are new ones.
struct ClientSessionsTest : ::testing::Test {
    ClientSessionsTest() {
        options.seed = 7;
        options.resumeGraceMs = 60000;
    }
    void SetUp() override {
        clients = std::make_unique<Clients>(options, transport, lobby, counters);
        for (ConnectionId c : {1u, 2u}) {
            Connect(c);
            Deliver(c, net::Hello{net::PROTOCOL_VERSION, "2", "p", {{"rating", 1500}}});
            net::JoinOrCreate search;
            search.lobby = LOBBY;
            search.filters = {std::nullopt};
            Deliver(c, search);
            clients->Tick();
        }
        ASSERT_EQ(transport.Received<net::PlayerEntered>(1).size(), 1u);
    }
    void Connect(ConnectionId c) { clients->OnConnected(c, "10.0.0." + std::to_string(c) + ":4000"); }
    void Deliver(ConnectionId c, const net::ClientMessage& message) {
        clients->OnMessage(c, net::Encode(message), true);
    }
    std::string TokenOf(ConnectionId c) const {
        return *transport.Received<net::Welcome>(c).at(0).resumeToken;
    }
    void Raise(ConnectionId c, int n) { Deliver(c, net::RaiseEvent{3, nlohmann::json::array({n})}); }
    // The event numbers the connection received, in order.
    std::vector<int> EventsAt(ConnectionId c) const {
        std::vector<int> numbers;
        for (const auto& e : transport.Received<net::Event>(c)) {
            numbers.push_back(e.content.at(0).get<int>());
        }
        return numbers;
    }
    // Numbered messages the connection received (what its client counts for a Resume).
    uint32_t NumberedAt(ConnectionId c) const {
        uint32_t n = 0;
        for (const auto& m : transport.sent.at(c)) {
            n += net::IsNumbered(m);
        }
        return n;
    }
    std::vector<net::ErrorCode> ErrorsAt(ConnectionId c) const {
        std::vector<net::ErrorCode> codes;
        for (const auto& e : transport.Received<net::Error>(c)) {
            codes.push_back(e.code);
        }
        return codes;
    }

    ServerOptions options;
    ServerCounters counters;
    FakeTransport transport;
    MemoryLobby lobby{options.maxRooms, 7};
    std::unique_ptr<Clients> clients;
};

TEST_F(ClientSessionsTest, ABrokenConnectionResumesWithWhatItMissedInOrderExactlyOnce) {
    std::ostringstream log;
    auto logger =
        std::make_shared<spdlog::logger>("capture", std::make_shared<spdlog::sinks::ostream_sink_mt>(log));
    logger->set_level(spdlog::level::debug);
    auto previous = spdlog::default_logger();
    spdlog::set_default_logger(logger);

    const std::string firstToken = TokenOf(1);
    EXPECT_GE(firstToken.size() - firstToken.find('.') - 1, 32u);  // 128 bits as hex
    EXPECT_NE(firstToken, TokenOf(2));
    Raise(2, 1);
    const uint32_t received = NumberedAt(1);
    Raise(2, 2);  // sent before the break, lost on the way
    Raise(1, 10);
    clients->OnDisconnected(1, false);

    // The room hears the player is away, with the grace left, and not that it left.
    const auto away = transport.Received<net::PlayerAway>(2);
    ASSERT_EQ(away.size(), 1u);
    EXPECT_EQ(away[0].actor, 1u);
    EXPECT_EQ(away[0].graceMs, options.resumeGraceMs);
    Raise(2, 3);
    Raise(2, 4);
    clients->Tick();
    EXPECT_TRUE(transport.Received<net::PlayerLeft>(2).empty());
    EXPECT_EQ(EventsAt(1), (std::vector<int>{1, 2}));  // nothing went to the broken connection

    Connect(10);
    Deliver(10, net::Resume{firstToken, received});
    const auto resumed = transport.Received<net::Resumed>(10);
    ASSERT_EQ(resumed.size(), 1u);
    // The relay had taken the Hello's successors: the join and the event, so nothing is sent twice.
    EXPECT_EQ(resumed[0].last, 2u);
    EXPECT_NE(resumed[0].token, firstToken);
    EXPECT_EQ(EventsAt(10), (std::vector<int>{2, 3, 4}));
    EXPECT_TRUE(transport.Received<net::Welcome>(10).empty());
    EXPECT_EQ(transport.Received<net::PlayerBack>(2).size(), 1u);
    EXPECT_EQ(transport.Received<net::PlayerBack>(2)[0].actor, 1u);

    // Same actor, same seat: its events reach the room as its own, and the room's reach it.
    Raise(10, 11);
    EXPECT_EQ(transport.Received<net::Event>(2).back().sender, 1u);
    Raise(2, 5);
    EXPECT_EQ(EventsAt(10).back(), 5);
    EXPECT_EQ(counters.resumes, 1u);

    spdlog::set_default_logger(previous);
    EXPECT_EQ(log.str().find(firstToken.substr(firstToken.find('.') + 1)), std::string::npos);
    EXPECT_EQ(log.str().find(resumed[0].token), std::string::npos);
}

TEST_F(ClientSessionsTest, ANewConnectionTakesOverOneNotYetSeenToBreak) {
    Raise(2, 1);
    Connect(10);
    Deliver(10, net::Resume{TokenOf(1), NumberedAt(1)});
    ASSERT_EQ(transport.Received<net::Resumed>(10).size(), 1u);
    EXPECT_TRUE(transport.closed.contains(1));                    // the old one is closed at once
    EXPECT_TRUE(transport.Received<net::PlayerBack>(2).empty());  // the room never saw it away
    // Its late report changes nothing.
    clients->OnDisconnected(1, false);
    clients->Tick();
    EXPECT_TRUE(transport.Received<net::PlayerAway>(2).empty());
    Raise(2, 2);
    EXPECT_EQ(EventsAt(10), (std::vector<int>{2}));
}

TEST_F(ClientSessionsTest, AGoodbyeIsADepartureAtOnce) {
    clients->OnDisconnected(1, true);
    EXPECT_EQ(transport.Received<net::PlayerLeft>(2).size(), 1u);
    EXPECT_TRUE(transport.Received<net::PlayerAway>(2).empty());
    Connect(10);
    Deliver(10, net::Resume{TokenOf(1), 0});
    EXPECT_EQ(ErrorsAt(10), (std::vector{net::ErrorCode::ResumeRefused}));
}

TEST_F(ClientSessionsTest, WrongUsedAndSecondTokensAreRefusedWithAStrike) {
    const std::string token = TokenOf(1);
    const std::string secret = token.substr(token.find('.') + 1);
    clients->OnDisconnected(1, false);
    std::string flipped = secret;
    flipped[0] = flipped[0] == '0' ? '1' : '0';
    const struct {
        const char* name;
        std::string token;
    } wrong[] = {
        {"one digit off", "1." + flipped},      {"another's actor", "2." + secret}, {"no actor", secret},
        {"a stranger's actor", "99." + secret}, {"short", "1." + secret.substr(1)},
    };
    ConnectionId c = 10;
    for (const auto& w : wrong) {
        Connect(c);
        Deliver(c, net::Resume{w.token, 0});
        EXPECT_EQ(ErrorsAt(c), (std::vector{net::ErrorCode::ResumeRefused})) << w.name;
        EXPECT_TRUE(transport.Received<net::Resumed>(c).empty()) << w.name;
        ++c;
    }
    // Two connections present the one token at once: the first takes the session, the second is refused,
    // as is the first token once spent.
    Connect(20);
    Connect(21);
    Deliver(20, net::Resume{token, NumberedAt(1)});
    Deliver(21, net::Resume{token, NumberedAt(1)});
    EXPECT_EQ(transport.Received<net::Resumed>(20).size(), 1u);
    EXPECT_EQ(ErrorsAt(21), (std::vector{net::ErrorCode::ResumeRefused}));
    Raise(2, 1);
    EXPECT_EQ(EventsAt(20), (std::vector<int>{1}));
    EXPECT_FALSE(transport.sent[21].size() > 1);
    // Strikes add up on a connection that keeps guessing.
    Connect(22);
    for (uint32_t i = 0; i < options.maxStrikes; ++i) {
        Deliver(22, net::Resume{"1.0000", 0});
    }
    EXPECT_EQ(transport.closed.at(22), net::DisconnectReason::Kicked);
    // A resume naming messages never sent is refused without taking the session.
    Connect(23);
    Deliver(23, net::Resume{transport.Received<net::Resumed>(20)[0].token, 1000});
    EXPECT_EQ(ErrorsAt(23), (std::vector{net::ErrorCode::ResumeGap}));
}

TEST_F(ClientSessionsTest, ALateResumeFindsTheSeatGoneAndTheRoomTold) {
    options.resumeGraceMs = 20;
    const std::string token = TokenOf(1);
    clients->OnDisconnected(1, false);
    clients->Tick();
    EXPECT_TRUE(transport.Received<net::PlayerLeft>(2).empty());
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
    clients->Tick();
    const auto left = transport.Received<net::PlayerLeft>(2);
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].actor, 1u);
    EXPECT_EQ(counters.sessionsExpired, 1u);
    Connect(10);
    Deliver(10, net::Resume{token, 0});
    EXPECT_EQ(ErrorsAt(10), (std::vector{net::ErrorCode::ResumeRefused}));
    EXPECT_EQ(lobby.StatsFor("2").playersOnline, 1u);
}

TEST_F(ClientSessionsTest, AnAbsenceThatOverflowsItsQueueEndsAsADeparture) {
    options.maxHeldMessages = 4;
    const std::string token = TokenOf(1);
    Deliver(1, net::Ack{NumberedAt(1)});  // nothing held from before the break
    clients->OnDisconnected(1, false);
    for (int i = 1; i <= 4; ++i) {
        Raise(2, i);
    }
    clients->Tick();
    EXPECT_TRUE(transport.Received<net::PlayerLeft>(2).empty());  // at the cap, still held
    Raise(2, 5);
    clients->Tick();
    EXPECT_EQ(transport.Received<net::PlayerLeft>(2).size(), 1u);
    Connect(10);
    Deliver(10, net::Resume{token, 0});
    EXPECT_EQ(ErrorsAt(10), (std::vector{net::ErrorCode::ResumeRefused}));
}

TEST_F(ClientSessionsTest, NoSessionIsKeptWithoutAGrace) {
    options.resumeGraceMs = 0;
    Connect(3);
    Deliver(3, net::Hello{net::PROTOCOL_VERSION, "2", "p", {}});
    EXPECT_FALSE(transport.Received<net::Welcome>(3).at(0).resumeToken.has_value());
    clients->OnDisconnected(1, false);  // welcomed with a token, but the relay keeps no session now
    EXPECT_EQ(transport.Received<net::PlayerLeft>(2).size(), 1u);
}

}  // namespace
}  // namespace relay
