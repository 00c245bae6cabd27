// The lobby through its interface, so every implementation passes the same cases: rooms, seats, the
// master's handover, filters and the counts per game version.
#include "relay/Lobby.h"

#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <memory>

#include "RedisTestServer.h"
#include "relay/MemoryLobby.h"
#include "relay/RedisLobby.h"

namespace relay {
namespace {

// Runs each case against a lobby of its own, which the fixture gets from the factory given as the
// test parameter, and drives it with plain actor ids in place of connected peers. Calls answer
// with a variant, so a case asserts which alternative it holds before std::get, which throws on
// the wrong one. Rooms are passed on by name from one call to the next. The instantiations at the
// end supply the in-process lobby and the one on Redis, so an expectation added here has to hold
// for both.
const net::Lobby LOBBY{"customSqlLobby", net::LobbyType::Sql};

// Two seats, so the creator and one join fill the room. C0 is both set and listed in
// lobbyProperties, which lets the filters below name it; C1 is in neither, and a filter on it is
// refused.
net::CreateRoom GameRoom(int32_t rating) {
    net::CreateRoom room;
    room.maxPlayers = 2;
    room.properties = {{"C0", rating}};
    room.lobbyProperties = {"C0"};
    room.lobby = LOBBY;
    return room;
}

using LobbyFactory = std::function<std::unique_ptr<Lobby>()>;

class LobbyTest : public ::testing::TestWithParam<LobbyFactory> {
  protected:
    // The first call fetches the factory, the second runs it. GoogleTest constructs a new fixture
    // per case, so no rooms or counts carry over in this member.
    std::unique_ptr<Lobby> lobby = GetParam()();
};

TEST_P(LobbyTest, ASeatIsTakenOnceAndTheMasterPassesOnWhenTheCreatorLeaves) {
    auto created = lobby->Create(1, "2", GameRoom(1500));
    ASSERT_TRUE(std::holds_alternative<const Room*>(created));
    // Copied, because the name is still looked up after the room has been removed.
    const std::string name = std::get<const Room*>(created)->name;
    auto joined = lobby->JoinRandom(2, "2", net::JoinRandom{LOBBY, "C0 BETWEEN 1450 AND 1550"});
    ASSERT_TRUE(std::holds_alternative<const Room*>(joined));
    EXPECT_EQ(std::get<const Room*>(joined)->name, name);
    // Full: nobody else is seated, under any filter.
    auto third = lobby->JoinRandom(3, "2", net::JoinRandom{LOBBY, std::nullopt});
    ASSERT_TRUE(std::holds_alternative<Refusal>(third));
    EXPECT_EQ(std::get<Refusal>(third).code, net::ErrorCode::NoMatchingRoom);

    // Actor 1 is the master as creator. With it gone, actor 2 is the only member left, so the
    // handover has one possible outcome.
    Departure departure = lobby->Leave(1, name);
    ASSERT_NE(departure.room, nullptr);
    EXPECT_EQ(departure.master, 2u);
    EXPECT_EQ(lobby->Find(name)->master, 2u);
    EXPECT_EQ(lobby->Leave(2, name).room, nullptr);  // the last one out removes the room
    EXPECT_EQ(lobby->Find(name), nullptr);
    EXPECT_EQ(lobby->RoomCount(), 0u);
}

TEST_P(LobbyTest, JoinsAreRefusedWithACodeAndChangeNothing) {
    struct Case {
        const char* name;
        std::string gameVersion;
        std::optional<std::string> filter;
        net::ErrorCode code;
    };
    // The room made below has C0 = 1500 and a free seat throughout, so each refusal comes from the
    // request alone. A sound filter that fits nothing (1500 is outside 1600 to 1700) must stay
    // distinct from one that cannot be parsed.
    const Case cases[] = {
        {"no room of that version", "3", std::nullopt, net::ErrorCode::NoMatchingRoom},
        {"filter out of range", "2", "C0 BETWEEN 1600 AND 1700", net::ErrorCode::NoMatchingRoom},
        {"filter does not parse", "2", "C0 BETWEEN", net::ErrorCode::InvalidFilter},
        {"filter names a hidden property", "2", "C1 = 3", net::ErrorCode::UnknownFilterProperty},
    };
    auto created = lobby->Create(1, "2", GameRoom(1500));
    ASSERT_TRUE(std::holds_alternative<const Room*>(created));
    const std::string name = std::get<const Room*>(created)->name;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Actor 9 is used for every refusal and again for the join that succeeds at the end. Had a
        // refused join kept the second seat, that last one would find the room full.
        auto joined = lobby->JoinRandom(9, c.gameVersion, net::JoinRandom{LOBBY, c.filter});
        ASSERT_TRUE(std::holds_alternative<Refusal>(joined));
        EXPECT_EQ(std::get<Refusal>(joined).code, c.code);
    }
    // A closed room is out of the lobby until opened again.
    ASSERT_NE(lobby->Find(name), nullptr);
    lobby->SetOpen(name, false);
    EXPECT_TRUE(std::holds_alternative<Refusal>(lobby->JoinRandom(9, "2", net::JoinRandom{LOBBY, {}})));
    lobby->SetOpen(name, true);
    EXPECT_TRUE(std::holds_alternative<const Room*>(lobby->JoinRandom(9, "2", net::JoinRandom{LOBBY, {}})));
}

TEST_P(LobbyTest, JoinOrCreateSeatsInTheFirstFilterThatFitsElseCreates) {
    // Filters are tried in order: 1650 to 1750 first, then nullopt, which takes any room. The
    // lobby is still empty, so the first call falls through both and creates the 1700 room.
    net::JoinOrCreate request{LOBBY, {"C0 BETWEEN 1650 AND 1750", std::nullopt}, GameRoom(1700)};
    auto first = lobby->JoinOrCreate(1, "2", request);
    ASSERT_TRUE(std::holds_alternative<Placement>(first));
    EXPECT_TRUE(std::get<Placement>(first).created);
    // Only the nullopt filter accepts this room, so seating the next searcher here would mean the
    // order of the filters was ignored.
    ASSERT_TRUE(std::holds_alternative<const Room*>(lobby->Create(2, "2", GameRoom(1500))));
    auto second = lobby->JoinOrCreate(3, "2", request);
    ASSERT_TRUE(std::holds_alternative<Placement>(second));
    EXPECT_FALSE(std::get<Placement>(second).created);
    EXPECT_EQ(std::get<Placement>(second).room->master, 1u);  // the 1700 room, not the older fit at 1500
    // A filter that does not parse refuses the whole step: no room is made.
    auto bad = lobby->JoinOrCreate(4, "2", net::JoinOrCreate{LOBBY, {"C0 <", std::nullopt}, GameRoom(1500)});
    // The nullopt behind the broken filter would have fitted the 1500 room, which has a free seat;
    // the request is refused all the same.
    ASSERT_TRUE(std::holds_alternative<Refusal>(bad));
    EXPECT_EQ(std::get<Refusal>(bad).code, net::ErrorCode::InvalidFilter);
    EXPECT_EQ(lobby->RoomCount(), 2u);
}

// C0 is 1500, inside the range searched below, so it is not the rating that keeps this room from
// being found.
const net::CreatePrivate PRIVATE{LOBBY, 2, {{"C0", 1500}}};

TEST_P(LobbyTest, APrivateRoomIsFoundByItsCodeAloneAndFreesItWhenItCloses) {
    auto created = lobby->CreatePrivate(1, "2", PRIVATE);
    ASSERT_TRUE(std::holds_alternative<const Room*>(created));
    const Room& room = *std::get<const Room*>(created);
    const std::string name = room.name;
    const std::string code = room.code;
    ASSERT_EQ(code.size(), 6u);
    EXPECT_FALSE(room.isVisible);

    // Invisible to random matchmaking: a random join finds nothing, a search makes its own room.
    auto random = lobby->JoinRandom(2, "2", net::JoinRandom{LOBBY, std::nullopt});
    ASSERT_TRUE(std::holds_alternative<Refusal>(random));
    EXPECT_EQ(std::get<Refusal>(random).code, net::ErrorCode::NoMatchingRoom);
    net::JoinOrCreate search{LOBBY, {"C0 BETWEEN 1450 AND 1550", std::nullopt}, GameRoom(1500)};
    auto placed = lobby->JoinOrCreate(2, "2", search);
    ASSERT_TRUE(std::holds_alternative<Placement>(placed));
    EXPECT_TRUE(std::get<Placement>(placed).created);
    EXPECT_NE(std::get<Placement>(placed).room->name, name);

    // Codes are accepted in either case. The cast to unsigned char is needed because std::tolower
    // is undefined for negative char values.
    std::string lower = code;
    for (char& c : lower) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    struct Case {
        const char* what;
        std::string gameVersion;
        std::string code;
        std::optional<net::ErrorCode> refusal;
    };
    // The order matters: the first three leave the second seat free, the lower-case join takes it,
    // and only then does the same code give RoomFull.
    const Case cases[] = {
        {"another game version", "3", code, net::ErrorCode::UnknownCode},
        {"a code nobody holds", "2", code == "222222" ? "333333" : "222222", net::ErrorCode::UnknownCode},
        {"not a code", "2", "0O1IL!", net::ErrorCode::UnknownCode},
        {"lower case", "2", lower, std::nullopt},
        {"a third player", "2", code, net::ErrorCode::RoomFull},
    };
    // Each case uses up an id, refused or not: 3, 4 and 5 are refused, 6 is seated, 7 finds the
    // room full. Reordering the cases changes who has to leave below.
    ActorId next = 3;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto joined = lobby->JoinByCode(next++, c.gameVersion, c.code);
        if (c.refusal) {
            ASSERT_TRUE(std::holds_alternative<Refusal>(joined));
            EXPECT_EQ(std::get<Refusal>(joined).code, *c.refusal);
        } else {
            ASSERT_TRUE(std::holds_alternative<const Room*>(joined));
            EXPECT_EQ(std::get<const Room*>(joined)->name, name);
        }
    }
    // Actors 1 and 6 in the private room and actor 2 in its own: private rooms count too.
    EXPECT_EQ(lobby->StatsFor("2").playersInRooms, 3u);

    lobby->Leave(1, name);
    lobby->Leave(6, name);  // the one who joined by code
    EXPECT_EQ(lobby->Find(name), nullptr);
    auto late = lobby->JoinByCode(9, "2", code);
    ASSERT_TRUE(std::holds_alternative<Refusal>(late));
    EXPECT_EQ(std::get<Refusal>(late).code, net::ErrorCode::UnknownCode);
}

TEST_P(LobbyTest, ACodeHeldByAnotherRoomIsDrawnAgainAndNeverShared) {
    // The first room takes the first draw. The second meets the taken code twice and gets BBBBBB
    // on its second redraw, so 1 + 3 = 4 draws.
    std::vector<std::string> draws = {"AAAAAA", "AAAAAA", "AAAAAA", "BBBBBB"};
    size_t drawn = 0;
    // The index stops at the last entry while drawn keeps counting, so a surplus draw shows up in
    // the count instead of reading past the end.
    lobby->SetCodeSource([&] { return draws[std::min(drawn++, draws.size() - 1)]; });
    auto first = lobby->CreatePrivate(1, "2", PRIVATE);
    auto second = lobby->CreatePrivate(2, "2", PRIVATE);
    ASSERT_TRUE(std::holds_alternative<const Room*>(first));
    ASSERT_TRUE(std::holds_alternative<const Room*>(second));
    EXPECT_EQ(std::get<const Room*>(first)->code, "AAAAAA");
    EXPECT_EQ(std::get<const Room*>(second)->code, "BBBBBB");
    EXPECT_EQ(drawn, 4u);

    // A source that only ever repeats a taken code: refused, nothing made.
    lobby->SetCodeSource([] { return std::string("AAAAAA"); });
    // No free code will ever come, so this returns only if the lobby limits its redraws.
    auto third = lobby->CreatePrivate(3, "2", PRIVATE);
    ASSERT_TRUE(std::holds_alternative<Refusal>(third));
    EXPECT_EQ(lobby->RoomCount(), 2u);
    auto joined = lobby->JoinByCode(4, "2", "aaaaaa");
    ASSERT_TRUE(std::holds_alternative<const Room*>(joined));
    // The refused attempt must not have taken the code over from its first holder.
    EXPECT_EQ(std::get<const Room*>(joined)->name, std::get<const Room*>(first)->name);
}

TEST_P(LobbyTest, CountsPlayersOnlineAndInRoomsPerGameVersion) {
    lobby->PlayerOnline("2");
    lobby->PlayerOnline("2");
    lobby->PlayerOnline("3");
    auto created = lobby->Create(1, "2", GameRoom(1500));
    ASSERT_TRUE(std::holds_alternative<const Room*>(created));
    // Creating a room leaves this at 2: online players are counted by PlayerOnline and
    // PlayerOffline, separately from seats.
    EXPECT_EQ(lobby->StatsFor("2").playersOnline, 2u);
    EXPECT_EQ(lobby->StatsFor("2").playersInRooms, 1u);
    EXPECT_EQ(lobby->StatsFor("3").playersInRooms, 0u);
    lobby->JoinRandom(2, "2", net::JoinRandom{LOBBY, {}});
    EXPECT_EQ(lobby->StatsFor("2").playersInRooms, 2u);
    lobby->Leave(1, std::get<const Room*>(created)->name);
    lobby->PlayerOffline("2");
    EXPECT_EQ(lobby->StatsFor("2").playersInRooms, 1u);
    EXPECT_EQ(lobby->StatsFor("2").playersOnline, 1u);
    EXPECT_EQ(lobby->StatsFor("4").playersOnline, 0u);
}

// The parameter is a factory and not a lobby, so each case builds its own when it runs.
INSTANTIATE_TEST_SUITE_P(Memory, LobbyTest, ::testing::Values(LobbyFactory([] {
                             return std::unique_ptr<Lobby>(std::make_unique<MemoryLobby>(100, 7));
                         })));

// One process of a cluster, alone with a Redis of the test's own (emptied for each case).
std::unique_ptr<Lobby> MakeRedisLobby() {
    // Static, so one server starts with the first Redis case and serves the later ones; the Memory
    // cases never need it.
    static relaytest::RedisTestServer redis;
    // EXPECT and not ASSERT, whose bare return does not compile in a function that returns a
    // value.
    EXPECT_TRUE(redis.Started()) << "redis-server did not start";
    // Has to come before Start, so that nothing the new lobby stores is wiped with the leftovers
    // of the previous case.
    redis.Command({"FLUSHALL"});
    ClusterOptions options;
    options.redis = redis.Address();
    auto lobby = std::make_unique<RedisLobby>(options, 100, 7);
    EXPECT_TRUE(lobby->Start("127.0.0.1", 5055));
    return lobby;
}

INSTANTIATE_TEST_SUITE_P(Redis, LobbyTest, ::testing::Values(LobbyFactory(MakeRedisLobby)));

}  // namespace
}  // namespace relay
