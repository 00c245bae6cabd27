// Cheap resource attacks on the relay, each from one loopback address of its own beside an honest pair
// whose round trips and losses are asserted: half-open handshakes, connections that never say Hello,
// filtered joins over a large lobby, a paced flood, the server's own stall, and the log during churn.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include "AttackSupport.h"

namespace relaytest {
namespace {

constexpr auto HONEST_P99 = std::chrono::milliseconds(50);

// A client from another address connects and is welcomed; how long that took, or none.
std::optional<std::chrono::milliseconds> TimeToConnect(const std::string& address,
                                                       const std::function<void()>& alongside) {
    TestClient late(address);
    const auto start = std::chrono::steady_clock::now();
    late.Start("2", "late", 1500);
    const bool ready = PumpUntil(
        {&late},
        [&] {
            alongside();
            return late.ready == 1 || !late.closed.empty();
        },
        5000ms);
    if (!ready || late.ready != 1) {
        return std::nullopt;
    }
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
}

TEST(RelayAttackTest, HalfOpenHandshakesFromOneAddressLockNobodyOut) {
    ServerThread server;
    PingPair pair(server.Address());
    HalfOpenSender attacker("127.0.0.2", server.Port());
    // 4,200 connect requests in about 0.2 s, none of them ever acknowledged: more than the server's peers.
    pair.Exchange(400ms, 20ms, [&, sent = 0]() mutable {
        if (sent < 4200) {
            attacker.Send(21);
            sent += 21;
        }
    });
    const auto connected = TimeToConnect(server.Address(), [&] {
        pair.a.client.Service();
        pair.b.client.Service();
    });
    std::fprintf(stderr, "after 4,200 half-open connects: a new client connected in %lld ms\n",
                 connected ? static_cast<long long>(connected->count()) : -1LL);
    ASSERT_TRUE(connected.has_value()) << "locked out";
    EXPECT_LT(*connected, 2000ms);
    EXPECT_EQ(pair.Lost(), 0u);
    EXPECT_LT(pair.P99(), HONEST_P99) << pair.Summary();
    // The slots the attacker did get expire after the handshake deadline.
    pair.Exchange(std::chrono::milliseconds(relay::ServerOptions{}.handshakeTimeoutMs + 500));
    server.Stop();
    EXPECT_GT(server.Counters().handshakesExpired, 0u);
    EXPECT_LE(server.Counters().handshakesExpired, relay::ServerOptions{}.maxPerAddress);
}

TEST(RelayAttackTest, ConnectionsThatNeverSayHelloAreDroppedAndCannotFillTheServer) {
    auto options = FastOptions();
    options.maxClients = 150;
    options.helloTimeoutMs = 500;
    ServerThread server(options);
    PingPair pair(server.Address());
    CrowdHost silent("127.0.0.2", server.Port(), 300);
    silent.Connect(300);
    AttackThread attack([&](const std::atomic<bool>& stop) {
        while (!stop) {
            silent.Service(1);
        }
    });
    // Once the attacker holds its connections (about 110 here: the last quarter of the slots is kept for
    // addresses holding few; 128, its address's limit, before; 147 before there was one).
    ASSERT_TRUE(PumpUntil({&pair.a, &pair.b}, [&] { return silent.connectedCount >= 100; }));
    const auto connected = TimeToConnect(server.Address(), [&] {
        pair.a.client.Service();
        pair.b.client.Service();
    });
    std::fprintf(stderr, "beside 300 silent connections: a new client connected in %lld ms\n",
                 connected ? static_cast<long long>(connected->count()) : -1LL);
    ASSERT_TRUE(connected.has_value()) << "the silent connections filled the server";
    EXPECT_LT(*connected, 2000ms);
    pair.Exchange(1500ms);
    attack.Stop();
    EXPECT_EQ(pair.Lost(), 0u);
    EXPECT_LT(pair.P99(), HONEST_P99) << pair.Summary();
    // Each wave the attacker gets in (the slots not kept for addresses holding few) is dropped.
    const uint32_t wave = options.maxClients * (100 - options.reservedPercent) / 100 - 2;  // the pair's 2
    EXPECT_GE(silent.disconnected, wave);
    server.Stop();
    EXPECT_GE(server.Counters().helloTimeouts, wave * 9 / 10);
}

// Welcomed players that then sit in no room, 60 from each of four addresses (far under the per-address
// cap), more than the server's slots: newcomers from another address still get in, and the crowd is
// disconnected at the idle limit with the reason Idle.
TEST(RelayAttackTest, IdlePlayersFromManyAddressesCannotFillTheServer) {
    auto options = FastOptions();
    options.maxClients = 200;
    options.idleTimeoutMs = 3000;
    ServerThread server(options);
    PingPair pair(server.Address());
    pair.Exchange(500ms);
    const auto baseline = pair.P99();
    pair.roundTrips.clear();

    std::vector<std::unique_ptr<CrowdHost>> crowd;
    for (const char* from : {"127.0.0.2", "127.0.0.3", "127.0.0.4", "127.0.0.5"}) {
        crowd.push_back(std::make_unique<CrowdHost>(from, server.Port(), 60));
        crowd.back()->Connect(60);
    }
    std::atomic<size_t> welcomed{0}, refused{0};
    AttackThread attack([&](const std::atomic<bool>& stop) {
        std::vector<size_t> greeted(crowd.size(), 0);
        for (auto& host : crowd) {
            host->onMessage = [&](ENetPeer*, const net::ServerMessage& m) {
                welcomed += std::holds_alternative<net::Welcome>(m);
            };
        }
        while (!stop) {
            for (size_t i = 0; i < crowd.size(); ++i) {
                for (; greeted[i] < crowd[i]->connected.size(); ++greeted[i]) {
                    CrowdHost::Send(crowd[i]->connected[greeted[i]],
                                    net::Hello{net::PROTOCOL_VERSION, "2", "idle", {}});
                }
                crowd[i]->Service(0);
            }
            size_t full = 0;
            for (auto& host : crowd) {
                full += host->disconnectReasons[net::DisconnectReason::ServerFull];
            }
            refused = full;
            std::this_thread::sleep_for(200us);
        }
    });
    // The crowd takes every slot but the reserved quarter; the rest of it is refused.
    ASSERT_TRUE(PumpUntil(
        {&pair.a, &pair.b}, [&] { return welcomed + refused >= 240; }, 5000ms))
        << welcomed << " welcomed";
    EXPECT_LE(welcomed, 150u);
    const auto connected = TimeToConnect(server.Address(), [&] {
        pair.a.client.Service();
        pair.b.client.Service();
    });
    std::fprintf(stderr, "beside %zu idle players from 4 addresses: a new client connected in %lld ms\n",
                 welcomed.load(), connected ? static_cast<long long>(connected->count()) : -1LL);
    ASSERT_TRUE(connected.has_value()) << "the idle crowd filled the server";
    EXPECT_LT(*connected, 1000ms);
    pair.Exchange(3500ms);  // past the idle limit
    attack.Stop();
    EXPECT_EQ(pair.Lost(), 0u);
    EXPECT_LT(pair.P99(), std::max<std::chrono::microseconds>(HONEST_P99, 3 * baseline)) << pair.Summary();
    size_t idle = 0;
    for (auto& host : crowd) {
        idle += host->disconnectReasons[net::DisconnectReason::Idle];
    }
    EXPECT_EQ(idle, welcomed.load());  // every idle player, and no player of a room
    EXPECT_TRUE(pair.a.closed.empty());
    server.Stop();
    EXPECT_GT(server.Counters().reservedRefusals, 0u);
}

// 2,000 rooms in the lobby, then 10,000 joins a second with a 25-term filter that has to be tested
// against every room (each client at its allowed rate): the honest pair in another lobby plays on. Then
// the flood's 2,200 peers vanish together, and the pair plays on while the server times them out (this
// stalled it for 200-960 ms when the server reported one timeout a pass without reading its socket).
TEST(RelayAttackTest, FilteredJoinsOverALargeLobbyLeaveRelayingAlone) {
    constexpr size_t ROOMS = 2000;
    constexpr size_t JOINERS = 200;
    auto options = FastOptions();
    options.maxPerAddress = 4000;        // the attack here is the work, not the slots
    options.handshakeTimeoutMs = 30000;  // 2,000 connects at once from one socket lose datagrams
    options.rateCreditsPerSecond = 50;
    ServerThread server(options);
    PingPair pair(server.Address());

    CrowdHost creators("127.0.0.2", server.Port(), ROOMS);
    size_t roomsMade = 0;
    creators.onMessage = [&](ENetPeer* peer, const net::ServerMessage& message) {
        if (std::holds_alternative<net::Welcome>(message)) {
            net::CreateRoom room;
            room.properties = {{"C0", static_cast<int32_t>(1000 + roomsMade % 1000)}};
            room.lobbyProperties = {"C0"};
            room.lobby = {"attack", net::LobbyType::Sql};
            CrowdHost::Send(peer, room);
        } else if (std::holds_alternative<net::RoomJoined>(message)) {
            ++roomsMade;
        }
    };
    CrowdHost joiners("127.0.0.3", server.Port(), JOINERS);
    std::string filter;
    for (int i = 1; i <= 25; ++i) {
        filter += fmt::format("{}C0={}", i == 1 ? "" : " OR ", -i);
    }
    ASSERT_LE(filter.size(), net::MAX_FILTER_BYTES);
    size_t joinAnswers = 0;
    joiners.onMessage = [&](ENetPeer*, const net::ServerMessage& message) {
        joinAnswers += std::holds_alternative<net::Failed>(message);
    };
    auto hello = [](ENetPeer* peer) {
        CrowdHost::Send(peer, net::Hello{net::PROTOCOL_VERSION, "2", "x", {}});
    };
    size_t greeted = 0, greetedJoiners = 0;
    auto greet = [&] {
        for (; greeted < creators.connected.size(); ++greeted) {
            hello(creators.connected[greeted]);
        }
        for (; greetedJoiners < joiners.connected.size(); ++greetedJoiners) {
            hello(joiners.connected[greetedJoiners]);
        }
        joiners.Service(0);
        pair.a.client.Service();
        pair.b.client.Service();
    };
    // In batches: thousands of connects at once from one socket overflow the loopback buffers.
    joiners.Connect(JOINERS);
    for (size_t batch = 0; batch < ROOMS; batch += 250) {
        creators.Connect(250);
        ASSERT_TRUE(creators.ServiceUntil(
            [&] {
                greet();
                return roomsMade == batch + 250;
            },
            10000ms))
            << roomsMade << " rooms";
    }
    ASSERT_TRUE(creators.ServiceUntil(
        [&] {
            greet();
            return greetedJoiners == JOINERS;
        },
        10000ms));

    const net::JoinRandom join{{"attack", net::LobbyType::Sql}, filter};
    std::atomic<bool> vanished{false};
    AttackThread attack([&](const std::atomic<bool>& stop) {
        // Each joiner sends one join every 20 ms: 50 a second, its allowance.
        auto next = std::chrono::steady_clock::now();
        while (!stop) {
            if (vanished) {  // nothing read, nothing acknowledged
                std::this_thread::sleep_for(1ms);
                continue;
            }
            if (std::chrono::steady_clock::now() >= next) {
                for (ENetPeer* peer : joiners.connected) {
                    CrowdHost::Send(peer, join);
                }
                next += 20ms;
            }
            joiners.Service(0);
            creators.Service(0);
            std::this_thread::sleep_for(200us);
        }
    });
    pair.Exchange(3000ms);
    std::fprintf(stderr, "honest pair under the join flood: %s\n", pair.Summary().c_str());  // for the docs
    EXPECT_EQ(pair.Lost(), 0u);
    EXPECT_LT(pair.P99(), HONEST_P99) << pair.Summary();
    EXPECT_GT(joinAnswers, JOINERS);  // the joins were served too, only paced

    vanished = true;
    pair.roundTrips.clear();
    pair.Exchange(std::chrono::milliseconds(options.peerTimeoutMs + 1500));
    attack.Stop();
    std::fprintf(stderr, "honest pair as the flood's peers time out: %s\n", pair.Summary().c_str());
    EXPECT_EQ(pair.Lost(), 0u);
    EXPECT_LT(pair.P99(), HONEST_P99) << pair.Summary();
    server.Stop();
    EXPECT_EQ(server.Counters().kicked, 0u);
    EXPECT_GE(server.Counters().drops, ROOMS);
}

TEST(RelayAttackTest, APacedFloodIsDisconnectedAndLogsLittle) {
    auto counter = LogCounter::Install();
    {
        ServerThread server;
        PingPair pair(server.Address());
        RawPeer raw(server.Port());
        raw.alongside = [&] {
            pair.a.client.Service();
            pair.b.client.Service();
        };
        ASSERT_TRUE(raw.WaitConnected());
        raw.Send(net::Encode(net::Hello{net::PROTOCOL_VERSION, "2", "raw", {}}));
        // 199 messages every 22 ms: each pause wins back about one credit, so one message in 199 passes.
        const auto warningsBefore = counter->AtLeast(spdlog::level::warn);
        auto next = std::chrono::steady_clock::now();
        const auto start = next;
        EXPECT_TRUE(raw.Pump(
            [&] {
                if (std::chrono::steady_clock::now() >= next && !raw.disconnectReason) {
                    for (int i = 0; i < 199; ++i) {
                        raw.Send(net::Encode(net::SetRoomOpen{false}));
                    }
                    next += 22ms;
                }
                return raw.disconnectReason.has_value();
            },
            5000ms));
        const auto kickedAfter = std::chrono::steady_clock::now() - start;
        EXPECT_LT(kickedAfter, 2000ms);
        EXPECT_EQ(raw.disconnectReason, net::DisconnectReason::Kicked);
        pair.Exchange(500ms);
        EXPECT_EQ(pair.Lost(), 0u);
        server.Stop();
        const auto warnings = counter->AtLeast(spdlog::level::warn) - warningsBefore;
        std::fprintf(stderr, "paced flood: disconnected after %lld ms, %zu warning lines\n",
                     static_cast<long long>(
                         std::chrono::duration_cast<std::chrono::milliseconds>(kickedAfter).count()),
                     warnings);
        EXPECT_LE(warnings, 6u);
    }
    LogCounter::Remove(counter);
}

// The server stops reading for 2.5 s (as under a stall of its own); a client sending at its allowed rate
// meanwhile has its backlog arrive at once, more than its burst. None of it is refused.
TEST(RelayAttackTest, ABacklogTheServerBuiltUpItselfIsNotHeldAgainstAClient) {
    relay::RelayServer server(FastOptions());
    ASSERT_TRUE(server.Start());
    const std::string address = "127.0.0.1:" + std::to_string(server.Port());
    TestClient a(address, 5000), b(address, 5000);
    auto pump = [&](const std::function<bool()>& done, std::chrono::milliseconds timeout = 3000ms) {
        return PumpUntil(
            {&a, &b},
            [&] {
                server.Poll(0);
                return done();
            },
            timeout);
    };
    a.Start("2", "a", 1500);
    b.Start("2", "b", 1500);
    ASSERT_TRUE(pump([&] { return a.ready && b.ready; }));
    a.client.CreateRoom(GameRoom(1500), SQL_LOBBY);
    ASSERT_TRUE(pump([&] { return a.roomsJoined == 1; }));
    b.client.JoinRandomRoom(SQL_LOBBY, std::nullopt);
    ASSERT_TRUE(pump([&] { return b.roomsJoined == 1 && a.entered.size() == 1; }));

    // 45 events a second (the allowance is 50) while the server does not read: 112 in all.
    int raised = 0;
    const auto stallEnd = std::chrono::steady_clock::now() + 2500ms;
    auto next = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() < stallEnd) {
        if (std::chrono::steady_clock::now() >= next) {
            ASSERT_TRUE(a.client.RaiseEvent(3, nlohmann::json::array({raised++})));
            next += 22ms;
        }
        a.client.Service();
        b.client.Service();
        std::this_thread::sleep_for(1ms);
    }
    ASSERT_GT(raised, static_cast<int>(relay::ServerOptions{}.rateCredits));
    ASSERT_TRUE(pump([&] { return b.GameEvents().size() == static_cast<size_t>(raised); }, 5000ms))
        << b.GameEvents().size() << " of " << raised;
    EXPECT_TRUE(a.serverErrors.empty());
    EXPECT_EQ(server.Counters().rateLimited, 0u);
    server.Shutdown();
}

// Connections come and go; at info level the server writes its start and a summary, not a line each.
TEST(RelayAttackTest, ChurnIsSummedUpNotLoggedLineByLine) {
    auto counter = LogCounter::Install();
    {
        auto options = FastOptions();
        options.summaryIntervalMs = 300;
        ServerThread server(options);
        const auto before = counter->AtLeast(spdlog::level::info);
        for (int round = 0; round < 5; ++round) {
            std::vector<std::unique_ptr<TestClient>> crowd;
            std::vector<TestClient*> all;
            for (int i = 0; i < 20; ++i) {
                crowd.push_back(std::make_unique<TestClient>(server.Address()));
                crowd.back()->Start("2", "p", 1500);
                all.push_back(crowd.back().get());
            }
            ASSERT_TRUE(PumpUntil(all, [&] {
                return std::all_of(all.begin(), all.end(), [](TestClient* c) { return c->ready == 1; });
            }));
            for (auto* c : all) {
                c->client.Disconnect();
            }
            ASSERT_TRUE(PumpUntil(all, [&] {
                return std::all_of(all.begin(), all.end(), [](TestClient* c) { return !c->closed.empty(); });
            }));
        }
        PumpUntil(
            {}, [] { return false; }, 400ms);  // one more summary
        server.Stop();
        const auto lines = counter->AtLeast(spdlog::level::info) - before;
        std::fprintf(stderr, "churn of 100 connections: %zu lines at info\n", lines);
        EXPECT_GE(lines, 1u);   // a summary at least
        EXPECT_LE(lines, 12u);  // 200 connection events would have been 400 lines
        EXPECT_EQ(server.Counters().connections, 100u);
    }
    LogCounter::Remove(counter);
}

}  // namespace
}  // namespace relaytest
