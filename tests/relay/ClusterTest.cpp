// Three relay processes sharing one lobby in a Redis of the test's own, all on loopback: players spread
// over the three meet, a hundred pairs searching at once all meet, a process killed mid-load takes only
// its own rooms with it, and Redis stopped and started again mid-load disturbs no running match.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <optional>
#include <random>

#include "RedisTestServer.h"
#include "RelayTestSupport.h"

namespace relaytest {
namespace {

constexpr int RELAYS = 3;
constexpr uint32_t HEARTBEAT_TTL_MS = 1000;
constexpr uint8_t PING = 1;

class ClusterTest : public ::testing::Test {
  public:
    void SetUp() override {
        ASSERT_TRUE(redis.Started()) << "redis-server did not start";
        for (int i = 0; i < RELAYS; ++i) {
            ports.push_back(FreeUdpPort());
            relays.push_back(std::make_unique<ChildProcess>(std::vector<std::string>{
                RELAY_EXECUTABLE, "--port", std::to_string(ports.back()), "--redis", redis.Address(),
                // Patient with the test's players: its thread stops pumping them while it starts Redis.
                "--heartbeat-ttl-ms", std::to_string(HEARTBEAT_TTL_MS), "--peer-timeout-ms", "5000",
                "--stats-interval-ms", "100", "--max-per-address", "4095", "--log-level", "warn"}));
        }
    }

    // Clients spread over the relays (client i on relay i % 3, or all on `relay`), all welcomed; retries
    // while they start.
    std::vector<TestClient*> Crowd(int count, int32_t rating = 1500, std::optional<size_t> relay = {}) {
        std::vector<TestClient*> added;
        for (int i = 0; i < count; ++i) {
            const auto index = clients.size();
            clients.push_back(std::make_unique<TestClient>(Address(relay.value_or(index % RELAYS)), 5000));
            clients.back()->Start("2", "p" + std::to_string(index), rating);
            added.push_back(clients.back().get());
        }
        EXPECT_TRUE(PumpUntil(
            added,
            [&] {
                return std::all_of(added.begin(), added.end(), [](TestClient* c) {
                    if (!c->closed.empty() && c->ready == 0) {
                        c->closed.clear();
                        c->client.Connect();
                    }
                    return c->ready == 1;
                });
            },
            20000ms));
        return added;
    }
    std::string Address(size_t relay) const { return "127.0.0.1:" + std::to_string(ports[relay]); }

    static bool Paired(const TestClient* c) {
        return c->roomsJoined == 1 && c->client.InRoom() && c->client.CurrentRoom()->playerCount == 2;
    }
    static void Search(TestClient* c, int32_t rating) {
        ASSERT_TRUE(c->client.JoinOrCreateRoom(SQL_LOBBY, WideningFilters(rating), GameRoom(rating)));
        c->client.SendOutgoingCommands();
    }
    // Searches all at once and waits until everyone is in a full room.
    static void SearchTogether(const std::vector<TestClient*>& all) {
        for (TestClient* c : all) {
            Search(c, 1500);
        }
        ASSERT_TRUE(PumpUntil(
            all, [&] { return std::all_of(all.begin(), all.end(), Paired); }, 20000ms));
    }
    // The process of the cluster listening on the port, by its heartbeat.
    std::string ProcessOn(uint16_t port) const {
        for (const auto& id : redis.Command({"SMEMBERS", "tt:procs"}).items) {
            const auto info =
                nlohmann::json::parse(redis.Command({"GET", "tt:proc:" + id.text}).text, nullptr, false);
            if (info.is_object() && info.value("port", 0) == port) {
                return id.text;
            }
        }
        return {};
    }
    // Rooms in the lobby over every process.
    int64_t RoomsInLobby() const {
        int64_t rooms = 0;
        for (const auto& id : redis.Command({"SMEMBERS", "tt:procs"}).items) {
            rooms += redis.Command({"SCARD", "tt:proc:" + id.text + ":rooms"}).integer;
        }
        return rooms;
    }
    // Each room's master raises `count` pings numbered from `first`.
    static void Ping(const std::vector<TestClient*>& all, int first, int count) {
        for (TestClient* c : all) {
            if (c->client.IsMasterClient()) {
                for (int i = first; i < first + count; ++i) {
                    c->client.RaiseEvent(PING, nlohmann::json::array({i}));
                }
                c->client.SendOutgoingCommands();
            }
        }
    }
    // True when the client got pings 0..count-1 in order, from one sender, and nothing else.
    static bool GotPings(const TestClient* c, int count) {
        const auto events = c->GameEvents();
        if (static_cast<int>(events.size()) != count) {
            return false;
        }
        for (int i = 0; i < count; ++i) {
            if (events[i].content[0] != i || events[i].sender != events[0].sender) {
                return false;
            }
        }
        return true;
    }

    RedisTestServer redis;
    std::vector<uint16_t> ports;
    std::vector<std::unique_ptr<ChildProcess>> relays;
    std::vector<std::unique_ptr<TestClient>> clients;
};

TEST_F(ClusterTest, PlayersSpreadOverTheProcessesFindEachOther) {
    auto all = Crowd(12);
    // Ratings as in the load test, arriving one after another, each on its own process.
    std::mt19937 random(12345);
    std::uniform_int_distribution<int32_t> rating(1000, 2000);
    for (TestClient* c : all) {
        Search(c, rating(random));
        PumpUntil(
            all, [] { return false; }, 30ms);
    }
    ASSERT_TRUE(PumpUntil(
        all, [&] { return std::all_of(all.begin(), all.end(), Paired); }, 10000ms));
    Ping(all, 0, 5);
    ASSERT_TRUE(PumpUntil(all, [&] {
        return std::all_of(all.begin(), all.end(),
                           [](TestClient* c) { return c->client.IsMasterClient() || GotPings(c, 5); });
    }));
    // The counts are summed over the processes.
    ASSERT_TRUE(PumpUntil(
        all,
        [&] {
            return std::all_of(all.begin(), all.end(),
                               [](TestClient* c) { return c->client.CountOfPlayersInRooms() == 12; });
        },
        5000ms));
    EXPECT_EQ(RoomsInLobby(), 6);
}

// A player sent across to the process holding its room, whose connection then breaks, takes its session up
// again there: the process it speaks to, not the one it first came to.
TEST_F(ClusterTest, AResumeAfterARedirectGoesToTheProcessHoldingTheSession) {
    auto first = Crowd(1, 1500, 0);
    Search(first[0], 1500);
    ASSERT_TRUE(PumpUntil(
        first, [&] { return first[0]->roomsJoined == 1; }, 10000ms));
    auto second = Crowd(1, 1500, 1);
    Search(second[0], 1500);
    TestClient& a = *first[0];
    TestClient& b = *second[0];
    ASSERT_TRUE(PumpUntil(
        {&a, &b}, [&] { return Paired(&a) && Paired(&b); }, 10000ms));
    // Past the relay's peer time-out (5 s): it sees the break and keeps the seat.
    b.client.CutConnection(6000);
    Ping({&a}, 0, 5);
    ASSERT_TRUE(PumpUntil(
        {&a, &b}, [&] { return GotPings(&b, 5) && a.back.size() == 1; }, 15000ms));
    EXPECT_EQ(a.away.size(), 1u);
    EXPECT_TRUE(a.left.empty());
    EXPECT_TRUE(b.closed.empty());
    b.client.RaiseEvent(PING, nlohmann::json::array({0}));
    ASSERT_TRUE(PumpUntil(
        {&a, &b}, [&] { return a.GameEvents().size() == 1; }, 5000ms));
}

TEST_F(ClusterTest, AFriendOnAnotherProcessJoinsByCode) {
    auto hosts = Crowd(1, 1500, 0);
    auto guests = Crowd(2, 1500, 1);
    TestClient* host = hosts[0];
    ASSERT_TRUE(host->client.CreatePrivateRoom(SQL_LOBBY, {}));
    ASSERT_TRUE(PumpUntil({host}, [&] { return !host->roomCode.empty(); }));
    // A random search on any process never finds the private room.
    Search(guests[1], 1500);
    ASSERT_TRUE(PumpUntil(guests, [&] { return guests[1]->roomsJoined == 1; }));
    EXPECT_TRUE(guests[1]->client.IsMasterClient());

    std::string typed = host->roomCode;
    typed[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(typed[0])));
    ASSERT_TRUE(guests[0]->client.JoinRoomByCode(typed));
    std::vector<TestClient*> pair = {host, guests[0]};
    ASSERT_TRUE(PumpUntil(
        pair, [&] { return Paired(host) && Paired(guests[0]); }, 10000ms));
    EXPECT_EQ(guests[0]->client.CurrentRoom()->name, host->client.CurrentRoom()->name);
    Ping(pair, 0, 3);
    ASSERT_TRUE(PumpUntil(pair, [&] { return GotPings(guests[0], 3); }));
    // Full now: a third is told so, from any process.
    auto third = Crowd(1, 1500, 2)[0];
    ASSERT_TRUE(third->client.JoinRoomByCode(host->roomCode));
    ASSERT_TRUE(PumpUntil({third}, [&] { return !third->codeFailures.empty(); }));
    EXPECT_EQ(third->codeFailures[0].code, net::ErrorCode::RoomFull);
}

TEST_F(ClusterTest, AHundredPairsSearchingAtOnceOverThreeProcessesAllMeet) {
    auto all = Crowd(200);
    SearchTogether(all);
    int masters = 0;
    for (TestClient* c : all) {
        masters += c->client.IsMasterClient() ? 1 : 0;
    }
    EXPECT_EQ(masters, 100);
    EXPECT_EQ(RoomsInLobby(), 100);
}

TEST_F(ClusterTest, AKilledProcessTakesOnlyItsOwnRoomsWithIt) {
    auto all = Crowd(60);
    SearchTogether(all);
    Ping(all, 0, 10);
    const std::string killed = ProcessOn(ports[2]);
    ASSERT_FALSE(killed.empty());
    const int64_t killedRooms = redis.Command({"SCARD", "tt:proc:" + killed + ":rooms"}).integer;
    ASSERT_GT(killedRooms, 0);
    const int64_t rooms = RoomsInLobby();
    relays[2]->Kill();
    const auto killedAt = std::chrono::steady_clock::now();
    Ping(all, 10, 10);
    // Its rooms leave the lobby within the heartbeat's time-to-live and the next beat of another (a quarter
    // of it), with room to spare for a loaded machine.
    ASSERT_TRUE(PumpUntil(
        all,
        [&] {
            return redis.Command({"EXISTS", "tt:proc:" + killed + ":rooms"}).integer == 0;
        },
        3000ms));
    EXPECT_LT(std::chrono::steady_clock::now() - killedAt,
              std::chrono::milliseconds(HEARTBEAT_TTL_MS + 2000));
    EXPECT_EQ(RoomsInLobby(), rooms - killedRooms);
    // Its players (both of each of its rooms) see a lost connection once they have tried to take up their
    // session for the resume window; everyone else got every ping, in order.
    auto lost = [&] {
        return std::count_if(all.begin(), all.end(), [](TestClient* c) { return !c->closed.empty(); });
    };
    ASSERT_TRUE(PumpUntil(
        all, [&] { return lost() >= 2 * killedRooms; },
        10000ms + std::chrono::milliseconds(net::DEFAULT_RESUME_WINDOW_MS)));
    ASSERT_TRUE(PumpUntil(
        all,
        [&] {
            return std::all_of(all.begin(), all.end(), [](TestClient* c) {
                return !c->closed.empty() || c->client.IsMasterClient() || GotPings(c, 20);
            });
        },
        10000ms));
    EXPECT_EQ(lost(), 2 * killedRooms);
    for (TestClient* c : all) {
        if (!c->closed.empty()) {
            EXPECT_EQ(c->closed[0], net::DisconnectCause::ConnectionLost);
        }
    }
}

// One client joins 45 times a second (within its rate) on one relay while a player waits on another,
// instead of following its redirects: each join after a redirect gives the seat back and is refused, so
// it holds at most one seat, at most every other join, and an honest searcher beside it meets the waiting
// player within a few tries (before: the seat stayed kept for 5 s from each redirect).
TEST_F(ClusterTest, AClientThatJoinsAgainInsteadOfFollowingItsRedirectsHoardsNoSeat) {
    TestClient* waiting = Crowd(1, 1500, 1)[0];
    TestClient* searcher = Crowd(1, 1500, 0)[0];
    waiting->client.CreateRoom(GameRoom(1500), SQL_LOBBY);
    ASSERT_TRUE(PumpUntil({waiting}, [&] { return waiting->roomsJoined == 1; }));
    const std::string owner = ProcessOn(ports[1]);
    ASSERT_FALSE(owner.empty());

    RawPeer hoarder(ports[0]);
    hoarder.alongside = [&] {
        waiting->client.Service();
        searcher->client.Service();
    };
    ASSERT_TRUE(hoarder.WaitConnected());
    hoarder.Send(net::Encode(net::Hello{net::PROTOCOL_VERSION, "2", "hoarder", {}}));
    // The searcher tries again 20 ms after each failure, as a player's next search would come.
    int tries = 0;
    std::optional<std::chrono::steady_clock::time_point> retryAt;
    searcher->afterJoinFailed = [&] {
        ++tries;
        retryAt = std::chrono::steady_clock::now() + 20ms;
    };
    int64_t mostSeats = 0;
    auto next = std::chrono::steady_clock::now();
    std::optional<std::chrono::steady_clock::time_point> searchStart;
    hoarder.Pump(
        [&] {
            const auto now = std::chrono::steady_clock::now();
            if (now >= next && !hoarder.disconnectReason) {
                hoarder.Send(net::Encode(net::JoinRandom{SQL_LOBBY, std::nullopt}));
                next += 22ms;
                mostSeats =
                    std::max(mostSeats, redis.Command({"ZCARD", "tt:proc:" + owner + ":seats"}).integer);
            }
            if (!searchStart && hoarder.received.size() >= 2) {  // once the hoarder is at it
                searchStart = now;
                searcher->client.JoinRandomRoom(SQL_LOBBY, std::nullopt);
            }
            if (retryAt && now >= *retryAt) {
                retryAt.reset();
                searcher->client.JoinRandomRoom(SQL_LOBBY, std::nullopt);
            }
            return searcher->roomsJoined == 1;
        },
        5000ms);
    const auto met =
        std::chrono::steady_clock::now() - searchStart.value_or(std::chrono::steady_clock::now());
    const auto redirects = std::count_if(hoarder.received.begin(), hoarder.received.end(), [](const auto& m) {
        return std::holds_alternative<net::Redirect>(m);
    });
    const auto refusals = std::count_if(hoarder.received.begin(), hoarder.received.end(), [](const auto& m) {
        const auto* failed = std::get_if<net::Failed>(&m);
        return failed != nullptr && failed->code == net::ErrorCode::RateLimited;
    });
    std::fprintf(stderr,
                 "hoarder: %zd redirects, %zd joins refused after one, at most %lld seats kept; the searcher "
                 "met the waiting player after %d failed tries, %lld ms\n",
                 redirects, refusals, static_cast<long long>(mostSeats), tries,
                 static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(met).count()));
    EXPECT_GE(redirects, 1);
    EXPECT_GE(refusals, 1);
    EXPECT_LE(mostSeats, 1);
    ASSERT_EQ(searcher->roomsJoined, 1);
    EXPECT_LT(met, 1000ms);
    ASSERT_TRUE(PumpUntil({waiting, searcher}, [&] { return waiting->entered.size() == 1; }));
    EXPECT_EQ(waiting->entered[0].nickname, searcher->client.NickName());
}

// A relay holding a waiting player dies. A search at once is sent there (its heartbeat is fresh) and the
// client, finding no answer, reports Unavailable within the redirect's deadline, still connected; a search
// once the dead relay's heartbeat is late passes over it and makes a room of its own at once.
TEST_F(ClusterTest, ASearchJustAfterARelayDiesIsAnsweredWithinTheRedirectDeadline) {
    struct Case {
        size_t relay;
        std::chrono::milliseconds after;  // from the kill to the search
        bool unavailable;                 // else: a room of its own
    };
    const Case cases[] = {{1, 0ms, true}, {2, 700ms, false}};
    TestClient* searcher = Crowd(1, 1500, 0)[0];
    for (const Case& c : cases) {
        SCOPED_TRACE(c.relay);
        TestClient* waiting = Crowd(1, 1500, c.relay)[0];
        waiting->client.CreateRoom(GameRoom(1500), SQL_LOBBY);
        ASSERT_TRUE(PumpUntil({waiting}, [&] { return waiting->roomsJoined == 1; }));
        PumpUntil(
            {waiting}, [] { return false; }, 300ms);  // a heartbeat or two
        if (searcher->client.InRoom()) {
            searcher->client.LeaveRoom();
        }
        relays[c.relay]->Kill();
        PumpUntil(
            {searcher}, [] { return false; }, c.after);
        searcher->roomsJoined = 0;
        searcher->createFailures.clear();
        const auto start = std::chrono::steady_clock::now();
        Search(searcher, 1500);
        ASSERT_TRUE(PumpUntil(
            {searcher}, [&] { return searcher->roomsJoined == 1 || !searcher->createFailures.empty(); },
            5000ms));
        const auto answered = std::chrono::steady_clock::now() - start;
        std::fprintf(
            stderr, "search %lld ms after a relay died: %s after %lld ms\n",
            static_cast<long long>(c.after.count()),
            searcher->roomsJoined == 1 ? "a room of its own" : "Unavailable",
            static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(answered).count()));
        EXPECT_LT(answered, c.unavailable ? 3000ms : 500ms);
        EXPECT_TRUE(searcher->closed.empty());
        if (c.unavailable) {
            ASSERT_EQ(searcher->createFailures.size(), 1u);
            EXPECT_EQ(searcher->createFailures[0].code, net::ErrorCode::Unavailable);
            // Searching again, as a caller may at once, no longer meets the dead relay.
            Search(searcher, 1500);
            ASSERT_TRUE(PumpUntil(
                {searcher}, [&] { return searcher->roomsJoined == 1; }, 1000ms));
            EXPECT_TRUE(searcher->client.IsMasterClient());
        } else {
            EXPECT_TRUE(searcher->client.IsMasterClient());
        }
    }
}

// Redis goes away mid-load and comes back: running matches lose nothing, a search meanwhile is refused as
// Unavailable, and once the lobby holds the processes' rooms again a new pair meets across them.
void OutageLeavesMatchesAlone(ClusterTest& test, const std::function<void()>& outage,
                              const std::function<bool()>& recovery) {
    auto all = test.Crowd(60);
    ClusterTest::SearchTogether(all);
    outage();
    ClusterTest::Ping(all, 0, 10);
    auto late = test.Crowd(2);
    ClusterTest::Search(late[0], 1500);
    ASSERT_TRUE(PumpUntil(
        late, [&] { return !late[0]->createFailures.empty(); }, 5000ms));
    EXPECT_EQ(late[0]->createFailures[0].code, net::ErrorCode::Unavailable);
    ASSERT_TRUE(PumpUntil(all, [&] {
        return std::all_of(all.begin(), all.end(), [](TestClient* c) {
            return c->client.IsMasterClient() || ClusterTest::GotPings(c, 10);
        });
    }));

    ASSERT_TRUE(recovery());
    ASSERT_TRUE(PumpUntil(
        all, [&] { return test.RoomsInLobby() == 30; }, 10000ms));
    ClusterTest::Ping(all, 10, 10);
    late[0]->roomsJoined = 0;
    ClusterTest::Search(late[0], 1500);
    ClusterTest::Search(late[1], 1500);
    ASSERT_TRUE(PumpUntil(
        late, [&] { return ClusterTest::Paired(late[0]) && ClusterTest::Paired(late[1]); }, 5000ms));
    ASSERT_TRUE(PumpUntil(all, [&] {
        return std::all_of(all.begin(), all.end(), [](TestClient* c) {
            return c->client.IsMasterClient() || ClusterTest::GotPings(c, 20);
        });
    }));
    for (TestClient* c : all) {
        EXPECT_TRUE(c->closed.empty());
    }
}

TEST_F(ClusterTest, RedisStoppedAndStartedAgainLeavesRunningMatchesAloneAndMatchmakingResumes) {
    // Started again empty (no persistence): the lobby is rebuilt from the processes.
    OutageLeavesMatchesAlone(
        *this, [&] { redis.Stop(); }, [&] { return redis.Start(); });
}

TEST_F(ClusterTest, RedisHangingForAMomentLeavesRunningMatchesAloneAndMatchmakingResumes) {
    // Accepts and answers nothing, as a stalled host or a partition would, then wakes with its data.
    OutageLeavesMatchesAlone(
        *this, [&] { redis.Signal(SIGSTOP); },
        [&] {
            redis.Signal(SIGCONT);
            return true;
        });
}

}  // namespace
}  // namespace relaytest
