// What only a cluster's lobby does, with two or three lobbies (processes) on one Redis of the test's
// own: redirects and their kept seats, the script's filters against Filter::Matches, processes that
// stop beating, and Redis going away and coming back.
#include "relay/RedisLobby.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>

#include "RedisTestServer.h"
#include "relay/MemoryLobby.h"

namespace relay {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

const net::Lobby LOBBY{"customSqlLobby", net::LobbyType::Sql};

net::CreateRoom GameRoom(int32_t rating) {
    net::CreateRoom room;
    room.properties = {{"C0", rating}};
    room.lobbyProperties = {"C0"};
    room.lobby = LOBBY;
    return room;
}

net::JoinOrCreate Search(int32_t rating) {
    return {
        LOBBY,
        {"C0 BETWEEN " + std::to_string(rating - 50) + " AND " + std::to_string(rating + 50), std::nullopt},
        GameRoom(rating)};
}

class RedisLobbyTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(redis.Started()) << "redis-server did not start";
        options.redis = redis.Address();
        options.heartbeatTtlMs = 400;
        options.seatTtlMs = 300;
    }
    std::unique_ptr<RedisLobby> Process(uint16_t port, uint16_t webPort = 0) {
        auto lobby = std::make_unique<RedisLobby>(options, 100, port);
        EXPECT_TRUE(lobby->Start("127.0.0.1", port, webPort));
        return lobby;
    }
    // Ticks the lobbies (their heartbeats) for a while.
    static void Beat(const std::vector<RedisLobby*>& lobbies, std::chrono::milliseconds time) {
        for (auto end = Clock::now() + time; Clock::now() < end;) {
            for (auto* lobby : lobbies) {
                lobby->Tick(Clock::now());
            }
            std::this_thread::sleep_for(10ms);
        }
    }

    relaytest::RedisTestServer redis;
    ClusterOptions options;
};

TEST_F(RedisLobbyTest, AJoinOfAnotherProcessIsSentThereAndItsSeatTakenOnceWithTheToken) {
    auto a = Process(6001, 8001);  // with a web port, where a browser is sent
    auto b = Process(6002);
    auto created = a->JoinOrCreate(1, "2", Search(1500));
    ASSERT_TRUE(std::holds_alternative<Placement>(created));
    const std::string room = std::get<Placement>(created).room->name;

    auto joined = b->JoinOrCreate(1, "2", Search(1520));
    ASSERT_TRUE(std::holds_alternative<net::Redirect>(joined));
    const net::Redirect redirect = std::get<net::Redirect>(joined);
    EXPECT_EQ(redirect.host, "127.0.0.1");
    EXPECT_EQ(redirect.port, 6001);
    EXPECT_EQ(redirect.webPort, 8001);
    EXPECT_EQ(redirect.token.size(), 32u);
    // The seat is kept: a third searcher finds no room and makes its own.
    auto third = b->JoinOrCreate(2, "2", Search(1500));
    ASSERT_TRUE(std::holds_alternative<Placement>(third));
    EXPECT_TRUE(std::get<Placement>(third).created);

    // Only at the holder, only for the game version, only once.
    EXPECT_TRUE(std::holds_alternative<Refusal>(b->ClaimSeat(5, "2", redirect.token)));
    auto claimed = a->ClaimSeat(7, "2", redirect.token);
    ASSERT_TRUE(std::holds_alternative<const Room*>(claimed));
    EXPECT_EQ(std::get<const Room*>(claimed)->name, room);
    EXPECT_EQ(std::get<const Room*>(claimed)->members, (std::vector<ActorId>{1, 7}));
    auto again = a->ClaimSeat(8, "2", redirect.token);
    ASSERT_TRUE(std::holds_alternative<Refusal>(again));
    EXPECT_EQ(std::get<Refusal>(again).code, net::ErrorCode::SeatExpired);
    EXPECT_TRUE(std::holds_alternative<Refusal>(a->ClaimSeat(8, "2", "0123456789abcdef0123456789abcdef")));
}

TEST_F(RedisLobbyTest, AnUnclaimedSeatGoesBackToItsRoomAfterItsTime) {
    auto a = Process(6001);
    auto b = Process(6002);
    ASSERT_TRUE(std::holds_alternative<Placement>(a->JoinOrCreate(1, "2", Search(1500))));
    auto first = b->JoinOrCreate(1, "2", Search(1500));
    ASSERT_TRUE(std::holds_alternative<net::Redirect>(first));
    Beat({a.get(), b.get()}, 600ms);  // past the seat's 300 ms, with the holder's heartbeat
    auto late = a->ClaimSeat(9, "2", std::get<net::Redirect>(first).token);
    EXPECT_TRUE(std::holds_alternative<Refusal>(late));
    // The seat is free again for the next searcher.
    auto second = b->JoinOrCreate(2, "2", Search(1500));
    ASSERT_TRUE(std::holds_alternative<net::Redirect>(second));
    EXPECT_TRUE(
        std::holds_alternative<const Room*>(a->ClaimSeat(9, "2", std::get<net::Redirect>(second).token)));
}

// The script evaluates the filter tree itself: it must accept exactly the rooms Filter::Matches does.
TEST_F(RedisLobbyTest, TheScriptsFiltersAcceptWhatTheServersFilterAccepts) {
    const char* filters[] = {
        "C0 BETWEEN 1450 AND 1550",
        "C0 NOT BETWEEN 1450 AND 1550",
        "C0 >= 1500 AND C1 = 'abc'",
        "C1 < 'abd' OR C0 = 7",
        "NOT (C1 <> 'ab')",
        "C1 > 'a' AND C1 < 'b'",
        "C0 BETWEEN 1400 AND 1600 AND NOT C2 = 1",
        "C2 = 1",
        "NOT C2 = 1",
        "C0 = C0",
        "1 < 2 AND C0 > -5",
        "9007199254740993 > 9007199254740992 AND C0 <> 'x'",
        "'b' > 'a'",
        "C1 >= 'ab' AND C1 <= 'abc'",
        "C1 = 'ä'",
    };
    struct RoomCase {
        int32_t c0;
        std::string c1;
    };
    const RoomCase rooms[] = {{1500, "abc"}, {1449, "ab"}, {7, "zzz"}, {1551, "ä"}, {-3, "aa"}};
    for (const char* text : filters) {
        for (const RoomCase& r : rooms) {
            SCOPED_TRACE(std::string(text) + " on " + std::to_string(r.c0) + "/" + r.c1);
            redis.Command({"FLUSHALL"});
            auto lobby = Process(6001);
            MemoryLobby memory(10, 1);
            net::CreateRoom room = GameRoom(r.c0);
            room.properties["C1"] = r.c1;
            room.lobbyProperties.push_back("C1");
            ASSERT_TRUE(std::holds_alternative<const Room*>(lobby->Create(1, "2", room)));
            ASSERT_TRUE(std::holds_alternative<const Room*>(memory.Create(1, "2", room)));
            net::JoinOrCreate search{LOBBY, {text}, GameRoom(0)};
            auto inRedis = lobby->JoinOrCreate(2, "2", search);
            auto inMemory = memory.JoinOrCreate(2, "2", search);
            ASSERT_TRUE(std::holds_alternative<Placement>(inRedis));
            ASSERT_TRUE(std::holds_alternative<Placement>(inMemory));
            EXPECT_EQ(std::get<Placement>(inRedis).created, std::get<Placement>(inMemory).created);
        }
    }
}

TEST_F(RedisLobbyTest, TheRoomsOfAProcessThatStopsBeatingLeaveTheLobbyWithinItsTimeToLive) {
    auto a = Process(6001);
    auto b = Process(6002);
    auto waiting = a->JoinOrCreate(1, "2", Search(1500));
    ASSERT_TRUE(std::holds_alternative<Placement>(waiting));
    const std::string room = std::get<Placement>(waiting).room->name;
    auto closed = b->Create(1, "2", GameRoom(1700));
    ASSERT_TRUE(std::holds_alternative<const Room*>(closed));
    b->SetOpen(std::get<const Room*>(closed)->name, false);
    a->PlayerOnline("2");
    Beat({a.get(), b.get()}, 200ms);
    EXPECT_EQ(b->StatsFor("2").playersInRooms, 2u);
    EXPECT_EQ(b->StatsFor("2").playersOnline, 1u);
    // a goes silent (as if killed): within its 400 ms b's heartbeat sweeps its rooms out.
    Beat({b.get()}, 700ms);
    EXPECT_EQ(redis.Command({"EXISTS", "tt:room:" + room}).integer, 0);
    EXPECT_EQ(redis.Command({"SCARD", "tt:proc:" + a->ProcessId() + ":rooms"}).integer, 0);
    EXPECT_EQ(b->StatsFor("2").playersInRooms, 1u);
    EXPECT_EQ(b->StatsFor("2").playersOnline, 0u);
    auto search = b->JoinOrCreate(2, "2", Search(1500));
    ASSERT_TRUE(std::holds_alternative<Placement>(search));  // not sent to the silent process
    EXPECT_TRUE(std::get<Placement>(search).created);
}

// Codes are the cluster's: a second process never hands out one the first holds, a code made in one
// sends its joiner to it from any other, and the code dies with its room, or with its silent process.
TEST_F(RedisLobbyTest, ACodeIsUniqueOverTheClusterAndJoinsFromAnyProcess) {
    auto a = Process(6001);
    auto b = Process(6002);
    a->SetCodeSource([] { return std::string("K7MP9Q"); });
    auto made = a->CreatePrivate(1, "2", net::CreatePrivate{LOBBY, 2, {}});
    ASSERT_TRUE(std::holds_alternative<const Room*>(made));
    const std::string room = std::get<const Room*>(made)->name;
    std::vector<std::string> draws = {"K7MP9Q", "ZZ2345"};
    size_t drawn = 0;
    b->SetCodeSource([&] { return draws[std::min(drawn++, draws.size() - 1)]; });
    auto other = b->CreatePrivate(1, "2", net::CreatePrivate{LOBBY, 2, {}});
    ASSERT_TRUE(std::holds_alternative<const Room*>(other));
    EXPECT_EQ(std::get<const Room*>(other)->code, "ZZ2345");

    // Never in the lobby a random search sees.
    auto search = b->JoinOrCreate(2, "2", Search(1500));
    ASSERT_TRUE(std::holds_alternative<Placement>(search));
    EXPECT_TRUE(std::get<Placement>(search).created);

    auto joined = b->JoinByCode(3, "2", "k7mp9q");
    ASSERT_TRUE(std::holds_alternative<net::Redirect>(joined));
    EXPECT_EQ(std::get<net::Redirect>(joined).port, 6001);
    auto seated = a->ClaimSeat(3, "2", std::get<net::Redirect>(joined).token);
    ASSERT_TRUE(std::holds_alternative<const Room*>(seated));
    EXPECT_EQ(std::get<const Room*>(seated)->name, room);
    auto full = b->JoinByCode(4, "2", "K7MP9Q");
    ASSERT_TRUE(std::holds_alternative<Refusal>(full));
    EXPECT_EQ(std::get<Refusal>(full).code, net::ErrorCode::RoomFull);

    a->Leave(1, room);
    a->Leave(3, room);
    EXPECT_EQ(redis.Command({"EXISTS", "tt:code:K7MP9Q"}).integer, 0);
    auto gone = b->JoinByCode(5, "2", "K7MP9Q");
    ASSERT_TRUE(std::holds_alternative<Refusal>(gone));
    EXPECT_EQ(std::get<Refusal>(gone).code, net::ErrorCode::UnknownCode);

    // b goes silent: its rooms, private ones with their codes, leave the lobby.
    Beat({a.get()}, 700ms);
    EXPECT_EQ(redis.Command({"EXISTS", "tt:code:ZZ2345"}).integer, 0);
    a->SetCodeSource([] { return std::string("ZZ2345"); });
    EXPECT_TRUE(
        std::holds_alternative<const Room*>(a->CreatePrivate(6, "2", net::CreatePrivate{LOBBY, 2, {}})));
}

TEST_F(RedisLobbyTest, WithoutRedisRoomsGoOnAndMatchmakingIsUnavailableUntilTheLobbyIsRebuilt) {
    auto a = Process(6001);
    auto b = Process(6002);
    auto waiting = a->JoinOrCreate(1, "2", Search(1500));
    ASSERT_TRUE(std::holds_alternative<Placement>(waiting));
    const std::string room = std::get<Placement>(waiting).room->name;
    redis.Stop();
    auto refused = b->JoinOrCreate(1, "2", Search(1500));
    ASSERT_TRUE(std::holds_alternative<Refusal>(refused));
    EXPECT_EQ(std::get<Refusal>(refused).code, net::ErrorCode::Unavailable);
    // The room here lives on, and changes to it wait for the lobby to be rebuilt.
    ASSERT_NE(a->Find(room), nullptr);
    a->SetOpen(room, true);

    ASSERT_TRUE(redis.Start());  // empty: no persistence
    Beat({a.get(), b.get()}, 1200ms);
    EXPECT_EQ(redis.Command({"EXISTS", "tt:room:" + room}).integer, 1);  // rebuilt from the live process
    auto joined = b->JoinOrCreate(1, "2", Search(1500));
    ASSERT_TRUE(std::holds_alternative<net::Redirect>(joined));
    EXPECT_EQ(std::get<net::Redirect>(joined).port, 6001);
}

TEST(RedisLobbyPasswordTest, AProcessJoinsAGuardedRedisOnlyWithItsPassword) {
    relaytest::RedisTestServer guarded("secret-of-the-test");
    ASSERT_TRUE(guarded.Started());
    ClusterOptions options;
    options.redis = guarded.Address();
    RedisLobby without(options, 10, 1);
    EXPECT_FALSE(without.Start("127.0.0.1", 6001));
    auto refused = without.JoinOrCreate(1, "2", Search(1500));
    ASSERT_TRUE(std::holds_alternative<Refusal>(refused));
    EXPECT_EQ(std::get<Refusal>(refused).code, net::ErrorCode::Unavailable);
    options.redisPassword = "secret-of-the-test";
    RedisLobby with(options, 10, 1);
    EXPECT_TRUE(with.Start("127.0.0.1", 6002));
    EXPECT_TRUE(std::holds_alternative<Placement>(with.JoinOrCreate(1, "2", Search(1500))));
}

}  // namespace
}  // namespace relay
