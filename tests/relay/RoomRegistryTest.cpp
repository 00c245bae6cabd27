// Rooms without sockets: the lobby index finds what the filter accepts, and only that, at a cost that
// does not grow with the lobby for the game's own range filters.
#include "relay/RoomRegistry.h"

#include <gtest/gtest.h>

#include <set>

namespace relay {
namespace {

const net::Lobby LOBBY{"customSqlLobby", net::LobbyType::Sql};

net::CreateRoom GameRoom(int32_t rating, uint32_t maxPlayers = 2) {
    net::CreateRoom room;
    room.maxPlayers = maxPlayers;
    room.properties = {{"C0", rating}};
    room.lobbyProperties = {"C0"};
    room.lobby = LOBBY;
    return room;
}

// Fills a lobby with rooms of ratings 1000..2999; returns each room's name by rating.
std::vector<std::string> Fill(RoomRegistry& rooms, int count) {
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i) {
        auto made = rooms.Create(static_cast<ActorId>(i + 1), "2", GameRoom(1000 + i));
        names.push_back(std::get<const Room*>(made)->name);
    }
    return names;
}

std::optional<int64_t> JoinedRating(RoomRegistry& rooms, ActorId who, std::optional<std::string> filter) {
    auto joined = rooms.JoinRandom(who, "2", net::JoinRandom{LOBBY, std::move(filter)});
    if (!std::holds_alternative<const Room*>(joined)) {
        return std::nullopt;
    }
    return std::get<int64_t>(std::get<const Room*>(joined)->lobbyProperties.at("C0"));
}

TEST(RoomRegistryTest, TheGamesRangeFilterTestsNoRoomHoweverLargeTheLobby) {
    for (int lobbySize : {10, 2000}) {
        RoomRegistry rooms(4000, 7);
        Fill(rooms, lobbySize);
        const auto rating = JoinedRating(rooms, 9000, "C0 BETWEEN 1005 AND 1007");
        ASSERT_TRUE(rating.has_value());
        EXPECT_GE(*rating, 1005);
        EXPECT_LE(*rating, 1007);
        EXPECT_EQ(rooms.FilterTests(), 0u) << lobbySize;
        // A range and another condition: only the rooms in the range are tested.
        EXPECT_EQ(JoinedRating(rooms, 9001, "C0 >= 1003 AND C0 <= 1004 AND C0 <> 1003"), 1004);
        EXPECT_EQ(rooms.FilterTests(), 2u) << lobbySize;
    }
}

TEST(RoomRegistryTest, IndexedJoinsMatchWhatTheFilterSays) {
    struct Case {
        const char* filter;
        std::set<int64_t> possible;  // ratings the join may land on; empty: it fails
    };
    const Case cases[] = {
        {"C0 BETWEEN 1002 AND 1004", {1002, 1003, 1004}},
        {"C0 = 1007", {1007}},
        {"C0 < 1001", {1000}},
        {"C0 > 1008", {1009}},
        {"C0 BETWEEN 1004 AND 1002", {}},
        {"C0 < -9223372036854775808", {}},
        {"C0 BETWEEN 1000 AND 1009 AND C0 <> 1000 AND C0 <= 1001", {1001}},
        {"C0 = 1001 OR C0 = 1008", {1001, 1008}},  // no range: every room is tested
        {"NOT C0 BETWEEN 1001 AND 1009", {1000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.filter);
        std::set<int64_t> seen;
        for (int attempt = 0; attempt < 40; ++attempt) {
            RoomRegistry rooms(100, static_cast<uint64_t>(attempt + 1));
            Fill(rooms, 10);
            const auto rating = JoinedRating(rooms, 500, c.filter);
            if (rating) {
                seen.insert(*rating);
            }
        }
        EXPECT_EQ(seen, c.possible);  // every fitting room is reached, no other
    }
}

TEST(RoomRegistryTest, FullClosedAndReopenedRoomsLeaveAndReenterTheIndex) {
    RoomRegistry rooms(100, 3);
    const auto names = Fill(rooms, 1);
    const std::string filter = "C0 BETWEEN 900 AND 1100";
    ASSERT_EQ(JoinedRating(rooms, 50, filter), 1000);  // now full
    EXPECT_EQ(JoinedRating(rooms, 51, filter), std::nullopt);
    rooms.Leave(50, names[0]);  // space again
    Room* room = rooms.Find(names[0]);
    rooms.SetOpen(*room, false);
    EXPECT_EQ(JoinedRating(rooms, 52, filter), std::nullopt);
    EXPECT_EQ(JoinedRating(rooms, 52, std::nullopt), std::nullopt);
    rooms.SetOpen(*room, true);
    EXPECT_EQ(JoinedRating(rooms, 53, filter), 1000);
    rooms.Leave(53, names[0]);
    rooms.Leave(1, names[0]);  // empty: removed, and out of the index
    EXPECT_EQ(rooms.RoomCount(), 0u);
    EXPECT_EQ(JoinedRating(rooms, 54, std::nullopt), std::nullopt);
}

}  // namespace
}  // namespace relay
