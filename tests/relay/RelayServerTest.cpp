// The relay server and client library together over loopback: matchmaking, rooms, master handover,
// events, statistics, drops, shutdown, and input the server must refuse without harm to others.
#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/socket.h>

#include <algorithm>
#include <fstream>
#include <memory>

#include "RelayTestSupport.h"
#include "relay/EnetTransport.h"

namespace relaytest {
namespace {

using net::ErrorCode;

// The game's search for an opponent: half-widths 50 to 400 around its rating, then no filter, then a
// room of its own.
struct Matchmaker {
    // Both arguments are stored as given and nothing is sent. The search starts with the first
    // call to Join and goes on through OnFailed.
    Matchmaker(TestClient& c, int32_t rating) : c(c), rating(rating) {}

    // Held by reference, so the client must outlive the matchmaker. The matchmaker must in turn
    // stay alive while the client is pumped, because Matchmake installs a callback that refers to
    // it.
    TestClient& c;
    int32_t rating;
    // Half-width of the next attempt. It runs 50, 100 and so on to 400, then 450, a value that
    // serves only as the mark for the unfiltered attempt.
    int window = 50;
    // Set when the search gives up and asks for a room of its own, so a test can tell a match from
    // a creation.
    bool created = false;

    // Sends one attempt for the current window. For rating 1500 and window 50 the filter is "C0
    // BETWEEN 1450 AND 1550"; for rating -20 it is "C0 BETWEEN -70 AND 30". Once the window has
    // passed 400 the optional stays empty, which asks for any open room.
    void Join() {
        std::optional<std::string> filter;
        if (window <= 400) {
            filter = fmt::format("C0 BETWEEN {} AND {}", rating - window, rating + window);
        }
        ASSERT_TRUE(c.client.JoinRandomRoom(SQL_LOBBY, filter));
    }
    // Advances the search by one step for each failed join. The failure at 400 raises the window
    // to 450 and Join goes out without a filter; the failure of that attempt finds the window
    // above 400 and creates the room. A search that meets nobody therefore fails nine times before
    // it creates.
    void OnFailed() {
        if (window >= 401) {
            created = true;
            ASSERT_TRUE(c.client.CreateRoom(GameRoom(rating), SQL_LOBBY));
            return;
        }
        window += 50;
        Join();
    }
};

// Connects a client under the game's version and runs the matchmaking to a room.
void Matchmake(TestClient& c, Matchmaker& m, const std::string& nickname) {
    // Installed before the first join, so that no failure can go by without the next attempt
    // following it. The callback holds m by reference and runs later, while the caller pumps.
    c.afterJoinFailed = [&] { m.OnFailed(); };
    c.Start("2", nickname, m.rating);
    ASSERT_TRUE(PumpUntil({&c}, [&] { return c.ready == 1; }));
    // This only sends the first attempt. The widening happens inside the caller's next PumpUntil,
    // which has to wait for roomsJoined itself.
    m.Join();
}

// One creator and one joiner. The expected window is the smallest step that covers the distance
// between the ratings: 1500 and 1551 are 51 apart, so 50 misses and 100 matches.
struct WideningCase {
    const char* name;
    int32_t creatorRating;
    int32_t joinerRating;
    int matchedWindow;  // 450: matched only by the unfiltered attempt
};

// The one socket of thousands of players holds their bursts: ENet's own 256 KiB overflowed at the load
// test's ceiling, and the dropped datagrams came back as resends seconds late and lost connections.
TEST(RelaySocketTest, TheSocketBuffersAreAsLargeAsTheKernelAllowsUpToFourMebibytes) {
    relay::ConnectionNumbers numbers;
    uint64_t expired = 0;
    relay::EnetTransport transport({}, numbers, expired);
    // Port 0 lets the system choose a free port, so the test cannot collide with another server on
    // the machine.
    ASSERT_TRUE(transport.Listen("127.0.0.1", 0));
    // Each option is checked against the limit the running kernel gives for it, so the expected
    // size follows the machine and is not fixed in the test.
    for (const auto& [option, limitFile] : {std::pair{SO_RCVBUF, "/proc/sys/net/core/rmem_max"},
                                            std::pair{SO_SNDBUF, "/proc/sys/net/core/wmem_max"}}) {
        // Stays 0 if the file cannot be opened, and the assertion below then stops the test before
        // a meaningless comparison.
        long limit = 0;
        std::ifstream(limitFile) >> limit;
        ASSERT_GT(limit, 0) << limitFile;
        int size = 0;
        socklen_t length = sizeof size;
        // Reads back what the kernel really set, since setting a buffer size above the limit is
        // cut down without an error. With a limit of 212992 the expected size is 425984; with any
        // limit of 4194304 or more it is 8388608.
        ASSERT_EQ(getsockopt(transport.Socket(), SOL_SOCKET, option, &size, &length), 0);
        // Linux reports twice what was granted (the rest is its bookkeeping).
        EXPECT_EQ(size, 2 * std::min<long>(limit, 4 << 20)) << limitFile;
    }
}

// The creator searches an empty server first and so has to end in its own room; only then does the
// joiner start, and the window at which its search stops is compared with the distance between the
// two ratings.
TEST(RelayMatchmakingTest, WideningMatchesAPartnerOrCreatesARoom) {
    // The filter is built around the joiner's rating. A joiner at 1550 asks for 1500 to 1600 and
    // meets the creator at the lower end; one at 1100 reaches 1500 only with 700 to 1500; one at
    // 1099 gets no further than 1499, which leaves the unfiltered attempt. The joiner at 30 asks
    // for -20 to 80.
    const WideningCase cases[] = {
        {"same rating", 1500, 1500, 50},
        {"upper bound inclusive", 1500, 1550, 50},
        {"one past the first window", 1500, 1551, 100},
        {"widest filter", 1500, 1100, 400},
        {"401 apart: unfiltered only", 1500, 1099, 450},
        {"negative lower bound", -20, 30, 50},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        // A new server for each case, so that no room of an earlier case can match this one's
        // search.
        ServerThread server;
        ASSERT_TRUE(server.Started());
        TestClient creator(server.Address());
        TestClient joiner(server.Address());
        Matchmaker creatorSearch(creator, k.creatorRating);
        Matchmaker joinerSearch(joiner, k.joinerRating);

        Matchmake(creator, creatorSearch, "creator");
        // Only the creator is pumped, and the joiner has not yet started. Its nine failures and
        // the creation all happen within this wait.
        ASSERT_TRUE(PumpUntil({&creator}, [&] { return creator.roomsJoined == 1; }));
        EXPECT_TRUE(creatorSearch.created);
        EXPECT_EQ(creator.joinFailures.size(), 9u);  // 50 ... 400 and the unfiltered attempt
        EXPECT_TRUE(creator.client.IsMasterClient());
        EXPECT_EQ(creator.client.CurrentRoom()->playerCount, 1);

        Matchmake(joiner, joinerSearch, "joiner");
        // The joiner's own confirmation and the creator's notice of the newcomer reach two
        // different clients, so both are awaited before either side is examined.
        ASSERT_TRUE(PumpUntil({&creator, &joiner},
                              [&] { return joiner.roomsJoined == 1 && !creator.entered.empty(); }));
        EXPECT_FALSE(joinerSearch.created);
        // Only a failure changes the window, so after a match it still holds the value of the
        // attempt that succeeded.
        EXPECT_EQ(joinerSearch.window, k.matchedWindow);
        EXPECT_FALSE(joiner.client.IsMasterClient());
        EXPECT_EQ(creator.entered[0].nickname, "joiner");
        EXPECT_EQ(creator.entered[0].properties.at("rating"), k.joinerRating);
        ASSERT_EQ(joiner.client.OtherPlayers().size(), 1u);
        EXPECT_EQ(joiner.client.OtherPlayers()[0].properties.at("rating"), k.creatorRating);
        // The master closes the full room, as the game does; the joiner may not open it again.
        creator.client.SetRoomOpen(false);
        joiner.client.SetRoomOpen(true);
        EXPECT_TRUE(PumpUntil({&creator, &joiner}, [&] { return !joiner.serverErrors.empty(); }));
        EXPECT_EQ(joiner.serverErrors[0], ErrorCode::NotMaster);
        EXPECT_FALSE(creator.client.CurrentRoom()->isOpen);
    }
}

// One call carries the whole list of filters and the room to create if none of them fits, so the
// client makes no further round trips between the steps. The ratings are chosen so that the age of
// a room and its closeness point to different rooms.
TEST(RelayMatchmakingTest, JoinOrCreatePicksTheNarrowestFittingRoomInOneStep) {
    ServerThread server;
    ASSERT_TRUE(server.Started());
    TestClient low(server.Address());
    TestClient high(server.Address());
    TestClient far(server.Address());
    TestClient joiner(server.Address());
    std::vector<TestClient*> all{&low, &high, &far, &joiner};
    low.Start("2", "low", 1500);
    high.Start("2", "high", 1700);
    far.Start("2", "far", 3000);
    joiner.Start("2", "joiner", 1690);
    ASSERT_TRUE(PumpUntil(all, [&] { return low.ready && high.ready && far.ready && joiner.ready; }));
    // The rooms are made one after the other, each awaited, so that the one at 1500 is certainly
    // the older. A search that went by age alone would then pick the wrong room for the joiner.
    for (TestClient* waiting : {&low, &high}) {
        ASSERT_TRUE(waiting->client.CreateRoom(GameRoom(waiting == &low ? 1500 : 1700), SQL_LOBBY));
        ASSERT_TRUE(PumpUntil(all, [&] { return waiting->roomsJoined == 1; }));
        EXPECT_TRUE(waiting->client.IsMasterClient());
        EXPECT_EQ(std::get<int32_t>(waiting->client.CurrentRoom()->properties.at("C0")),
                  waiting == &low ? 1500 : 1700);
    }
    // 1690 is within 50 of 1700: that room, not the older one at 1500 that a wider filter fits.
    ASSERT_TRUE(joiner.client.JoinOrCreateRoom(SQL_LOBBY, WideningFilters(1690), GameRoom(1690)));
    // The filter 1640 to 1740 already holds 1700, while 1500 is 190 away and would need a
    // half-width of 200. The notice at the room's owner shows which of the two rooms was taken.
    ASSERT_TRUE(PumpUntil(all, [&] { return joiner.roomsJoined == 1 && !high.entered.empty(); }));
    EXPECT_FALSE(joiner.client.IsMasterClient());
    EXPECT_TRUE(low.entered.empty());
    EXPECT_EQ(joiner.client.OtherPlayers().at(0).nickname, "high");
    // 3000 is more than 400 from 1500: only the unfiltered attempt reaches that room.
    ASSERT_TRUE(far.client.JoinOrCreateRoom(SQL_LOBBY, WideningFilters(3000), GameRoom(3000)));
    ASSERT_TRUE(PumpUntil(all, [&] { return far.roomsJoined == 1 && !low.entered.empty(); }));
    EXPECT_EQ(far.client.OtherPlayers().at(0).nickname, "low");
    // A filter that does not parse refuses the whole step: no room is made.
    TestClient bad(server.Address());
    bad.Start("2", "bad", 1500);
    ASSERT_TRUE(PumpUntil({&bad}, [&] { return bad.ready == 1; }));
    // The list also holds an unfiltered attempt, so the refusal shows that a broken filter is not
    // just skipped in favour of the next one. The failure arrives as a create failure, not as a
    // join failure.
    ASSERT_TRUE(
        bad.client.JoinOrCreateRoom(SQL_LOBBY, {std::string("C0 BETWEEN"), std::nullopt}, GameRoom(1500)));
    ASSERT_TRUE(PumpUntil({&bad}, [&] { return !bad.createFailures.empty(); }));
    EXPECT_EQ(bad.createFailures[0].code, net::ErrorCode::InvalidFilter);
    EXPECT_FALSE(bad.client.InRoom());
}

// Everybody searches in the same moment: each pair must meet, nobody may wait alone.
TEST(RelayMatchmakingTest, AHundredPairsSearchingAtOnceAllMeet) {
    auto options = FastOptions();
    options.maxPerAddress = 256;  // all of them come from the loopback address
    ServerThread server(options);
    ASSERT_TRUE(server.Started());
    // Owned through pointers so that the clients keep their addresses while the vector grows; the
    // list of raw pointers beside it and the callbacks rely on that.
    std::vector<std::unique_ptr<TestClient>> clients;
    std::vector<TestClient*> all;
    for (int i = 0; i < 200; ++i) {
        clients.push_back(std::make_unique<TestClient>(server.Address(), 5000));
        all.push_back(clients.back().get());
        clients.back()->Start("2", fmt::format("p{}", i), 1500);
    }
    // Nobody searches until all 200 are ready. The requests then fall together and do not spread
    // out over the time the connections take.
    ASSERT_TRUE(PumpUntil(
        all, [&] { return std::all_of(all.begin(), all.end(), [](TestClient* c) { return c->ready == 1; }); },
        20000ms));
    for (TestClient* c : all) {
        // All ratings are equal, so the narrowest filter fits every waiting room and no search has
        // a reason to pass one by.
        ASSERT_TRUE(c->client.JoinOrCreateRoom(SQL_LOBBY, WideningFilters(1500), GameRoom(1500)));
    }
    // Flushes every client before any of them is pumped, so that the searches leave as one burst.
    for (TestClient* c : all) {
        c->client.SendOutgoingCommands();
    }
    ASSERT_TRUE(PumpUntil(
        all,
        [&] {
            return std::all_of(all.begin(), all.end(), [](TestClient* c) {
                return c->roomsJoined == 1 && c->client.CurrentRoom()->playerCount == 2;
            });
        },
        20000ms));
    // With 200 players in rooms of two there must be one master to each room. A room with two
    // masters, or with none, would move the sum away from 100.
    int masters = 0;
    for (TestClient* c : all) {
        masters += c->client.IsMasterClient() ? 1 : 0;
    }
    EXPECT_EQ(masters, 100);
}

// Rooms a random join must never reach, each set up by its creator (and a partner where it needs one).
TEST(RelayMatchmakingTest, NoJoinReachesAFullClosedInvisibleOrForeignRoom) {
    // Each case gives the room one reason to be out of reach and keeps the rest of the setup as
    // harmless as it can.
    struct Case {
        const char* name;
        uint32_t maxPlayers;
        bool visible;
        bool closeAfterCreate;
        bool partner;
        // The creator and the partner always use version "2", so a seeker with "3" belongs to
        // another game version.
        const char* seekerVersion;
    };
    // The closed room has three seats and two players. One seat is free, so only its being closed
    // can keep the seeker out.
    const Case cases[] = {
        {"full", 2, true, false, true, "2"},
        {"closed with space", 3, true, true, true, "2"},
        {"invisible", 2, false, false, false, "2"},
        {"other game version", 2, true, false, false, "3"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        ServerThread server;
        // The partner is started only in the cases that need one. In the others it stays
        // unconnected, though it is still passed to the pump.
        TestClient creator(server.Address()), partner(server.Address()), seeker(server.Address());
        creator.Start("2", "creator", 1500);
        seeker.Start(k.seekerVersion, "seeker", 1500);
        ASSERT_TRUE(PumpUntil({&creator, &seeker}, [&] { return creator.ready && seeker.ready; }));
        auto options = GameRoom(1500);
        options.maxPlayers = k.maxPlayers;
        options.isVisible = k.visible;
        creator.client.CreateRoom(options, SQL_LOBBY);
        ASSERT_TRUE(PumpUntil({&creator}, [&] { return creator.roomsJoined == 1; }));
        // The partner has to be seated before the room is closed, since a closed room would turn
        // it away like the seeker.
        if (k.partner) {
            partner.Start("2", "partner", 1500);
            ASSERT_TRUE(PumpUntil({&partner}, [&] { return partner.ready == 1; }));
            partner.client.JoinRandomRoom(SQL_LOBBY, std::nullopt);
            ASSERT_TRUE(PumpUntil({&creator, &partner}, [&] { return partner.roomsJoined == 1; }));
        }
        if (k.closeAfterCreate) {
            creator.client.SetRoomOpen(false);
            // The server tells the room's members once it has closed it: the seeker asks after that.
            ASSERT_TRUE(
                PumpUntil({&creator, &partner}, [&] { return !partner.client.CurrentRoom()->isOpen; }));
        }

        // Asks without a filter, the widest search there is, so a refusal cannot be put down to
        // the rating.
        seeker.client.JoinRandomRoom(SQL_LOBBY, std::nullopt);
        ASSERT_TRUE(PumpUntil({&creator, &partner, &seeker}, [&] { return !seeker.joinFailures.empty(); }));
        EXPECT_EQ(seeker.joinFailures[0].code, ErrorCode::NoMatchingRoom);
        EXPECT_EQ(seeker.roomsJoined, 0);
        // A closed room stays listed: its lobby-visible names still count for filters.
        seeker.client.JoinRandomRoom(SQL_LOBBY, "C0 BETWEEN 1450 AND 1550");
        ASSERT_TRUE(
            PumpUntil({&creator, &partner, &seeker}, [&] { return seeker.joinFailures.size() == 2; }));
        // The range holds the room's rating of 1500, so the filter itself would fit. The code must
        // be that of a search without a match, not that of an unknown property.
        EXPECT_EQ(seeker.joinFailures[1].code, ErrorCode::NoMatchingRoom) << seeker.joinFailures[1].message;
        // The creator saw the partner enter, if there was one, and nobody else, so the seeker was
        // not let in even for a moment.
        EXPECT_TRUE(creator.entered.size() == (k.partner ? 1u : 0u));
    }
}

// The room has a C0 of 30. The range -20 to 80 holds it and 31 and above misses it by one, which
// separates a valid filter that finds nothing from a filter that is refused.
TEST(RelayMatchmakingTest, FilterFaultsFailTheJoinWithACode) {
    struct Case {
        std::string filter;
        std::optional<ErrorCode> failure;  // none: the join succeeds
    };
    // The long filter names C0 = 30 first and so would fit the room if its length were accepted.
    // Only the cap can be the cause of its refusal.
    const Case cases[] = {
        {"C0 BETWEEN -20 AND 80", std::nullopt},
        {"C0 >= 31", ErrorCode::NoMatchingRoom},
        {"C0 BETWEEN", ErrorCode::InvalidFilter},
        {"C0 = 'unclosed", ErrorCode::InvalidFilter},
        {"C1 = 5", ErrorCode::UnknownFilterProperty},
        {"C0 = 30 OR " + std::string(300, ' ') + "C0 = 1", ErrorCode::InvalidFilter},  // over the cap
        {"", std::nullopt},  // an empty filter matches any room
    };
    for (const auto& k : cases) {
        // Cut to 40 characters, so that the filter with 300 blanks does not fill the trace.
        SCOPED_TRACE(k.filter.substr(0, 40));
        ServerThread server;
        TestClient creator(server.Address()), seeker(server.Address());
        creator.Start("2", "creator", 30);
        seeker.Start("2", "seeker", 30);
        ASSERT_TRUE(PumpUntil({&creator, &seeker}, [&] { return creator.ready && seeker.ready; }));
        creator.client.CreateRoom(GameRoom(30), SQL_LOBBY);
        ASSERT_TRUE(PumpUntil({&creator}, [&] { return creator.roomsJoined == 1; }));
        ASSERT_TRUE(seeker.client.JoinRandomRoom(SQL_LOBBY, k.filter));
        // Waits for either outcome. A join that succeeds where a failure was expected, or the
        // reverse, is then reported by the checks below and not as a timeout.
        ASSERT_TRUE(
            PumpUntil({&seeker}, [&] { return seeker.roomsJoined + seeker.joinFailures.size() > 0; }));
        if (k.failure) {
            ASSERT_EQ(seeker.joinFailures.size(), 1u);
            EXPECT_EQ(seeker.joinFailures[0].code, *k.failure) << seeker.joinFailures[0].message;
            EXPECT_FALSE(seeker.joinFailures[0].message.empty());
        } else {
            EXPECT_EQ(seeker.roomsJoined, 1);
        }
    }
}

TEST(RelayRoomTest, MasterPassesToTheRemainingPlayerAndAnEmptyRoomGoes) {
    ServerThread server;
    TestClient a(server.Address()), b(server.Address()), c(server.Address()), late(server.Address());
    std::vector<TestClient*> all{&a, &b, &c, &late};
    for (auto* client : all) {
        client->Start("2", "p", 1500);
    }
    ASSERT_TRUE(PumpUntil(all, [&] { return a.ready && b.ready && c.ready && late.ready; }));
    auto options = GameRoom(1500);
    // Three seats, so that two players remain when the master leaves and there is a choice of
    // successor.
    options.maxPlayers = 3;
    a.client.CreateRoom(options, SQL_LOBBY);
    // Each entry is awaited before the next request is sent. This fixes the order a, b, c, on
    // which the expected handover to b depends.
    ASSERT_TRUE(PumpUntil(all, [&] { return a.roomsJoined == 1; }));
    b.client.JoinRandomRoom(SQL_LOBBY, std::nullopt);
    ASSERT_TRUE(PumpUntil(all, [&] { return b.roomsJoined == 1; }));
    c.client.JoinRandomRoom(SQL_LOBBY, std::nullopt);
    ASSERT_TRUE(PumpUntil(all, [&] { return c.roomsJoined == 1 && b.entered.size() == 1; }));
    EXPECT_TRUE(a.client.IsMasterClient());
    EXPECT_EQ(c.client.OtherPlayers().size(), 2u);

    // Taken before the disconnect, while the client is still in the room. All four share the
    // nickname "p", so the actor number is what identifies who left.
    uint32_t actorA = a.client.LocalActor();
    a.client.Disconnect();  // the master leaves: the first of the others to join takes over
    ASSERT_TRUE(PumpUntil(all, [&] { return b.left.size() == 1 && c.left.size() == 1; }));
    EXPECT_EQ(b.left[0].actor, actorA);
    EXPECT_TRUE(b.client.IsMasterClient());
    EXPECT_FALSE(c.client.IsMasterClient());
    EXPECT_EQ(c.client.CurrentRoom()->playerCount, 2);

    b.client.LeaveRoom();
    ASSERT_TRUE(PumpUntil(all, [&] { return c.left.size() == 2; }));
    EXPECT_TRUE(c.client.IsMasterClient());
    // The statistics reach every client in order: with c still in the room they count a player in a
    // room; once they count none, c's departure has removed the room.
    ASSERT_TRUE(PumpUntil(all, [&] { return late.client.CountOfPlayersInRooms() == 1; }));
    c.client.LeaveRoom();
    ASSERT_TRUE(PumpUntil(all, [&] { return late.client.CountOfPlayersInRooms() == 0; }));
    late.client.JoinRandomRoom(SQL_LOBBY, std::nullopt);
    ASSERT_TRUE(PumpUntil(all, [&] { return late.joinFailures.size() == 1; }));
    EXPECT_EQ(late.joinFailures[0].code, ErrorCode::NoMatchingRoom);
    // The counters are read after the stop, when the totals are final. Three players left one by
    // one, yet only the last departure counts as a removed room.
    server.Stop();
    EXPECT_EQ(server.Counters().roomsRemoved, 1u);
}

TEST(RelayRoomTest, ServerLimitsRefuseWithACode) {
    auto options = FastOptions();
    options.maxClients = 2;
    options.maxRooms = 1;
    ServerThread server(options);
    TestClient a(server.Address()), b(server.Address()), c(server.Address());
    a.Start("2", "a", 1500);
    b.Start("2", "b", 1500);
    // Both seats of the server must be taken before c connects; otherwise c might be one of the
    // two admitted.
    ASSERT_TRUE(PumpUntil({&a, &b}, [&] { return a.ready && b.ready; }));
    c.Start("2", "c", 1500);
    ASSERT_TRUE(PumpUntil({&a, &b, &c}, [&] { return !c.closed.empty(); }));
    EXPECT_EQ(c.closed[0], net::DisconnectCause::ServerFull);

    auto named = GameRoom(1500);
    named.name = "only";
    a.client.CreateRoom(named, SQL_LOBBY);
    ASSERT_TRUE(PumpUntil({&a, &b}, [&] { return a.roomsJoined == 1; }));
    b.client.CreateRoom(named, SQL_LOBBY);  // the limit of one room is checked before the name
    ASSERT_TRUE(PumpUntil({&a, &b}, [&] { return b.createFailures.size() == 1; }));
    EXPECT_EQ(b.createFailures[0].code, ErrorCode::RoomLimitReached);
    a.client.LeaveRoom();  // one peer's messages are handled in order: the room is gone before the next
    // The same name is used again, so success shows that leaving gave back both the room's place
    // under the limit and its name.
    a.client.CreateRoom(named, SQL_LOBBY);
    // roomsJoined counts over the client's whole life, so 2 means the second room and not the
    // first one still being reported.
    ASSERT_TRUE(PumpUntil({&a, &b}, [&] { return a.roomsJoined == 2; }));
    b.client.CreateRoom(named, SQL_LOBBY);
    ASSERT_TRUE(PumpUntil({&a, &b}, [&] { return b.createFailures.size() == 2; }));
    EXPECT_EQ(b.createFailures[1].code, ErrorCode::RoomLimitReached);
}

// The room limit is not lowered here, unlike in the test of the limits, so the second creation
// gets as far as the check of the name.
TEST(RelayRoomTest, ARoomNameIsTakenOnce) {
    ServerThread server;
    TestClient a(server.Address()), b(server.Address());
    a.Start("2", "a", 1500);
    b.Start("2", "b", 1500);
    ASSERT_TRUE(PumpUntil({&a, &b}, [&] { return a.ready && b.ready; }));
    auto named = GameRoom(1500);
    named.name = "duel";
    a.client.CreateRoom(named, SQL_LOBBY);
    ASSERT_TRUE(PumpUntil({&a, &b}, [&] { return a.roomsJoined == 1; }));
    EXPECT_EQ(a.client.CurrentRoom()->name, "duel");
    b.client.CreateRoom(named, SQL_LOBBY);
    ASSERT_TRUE(PumpUntil({&a, &b}, [&] { return b.createFailures.size() == 1; }));
    EXPECT_EQ(b.createFailures[0].code, ErrorCode::RoomNameTaken);
    EXPECT_FALSE(b.client.InRoom());
}

// Two players in a room of their own, for the event tests.
struct Pair {
    // Both clients are constructed before the body runs, and the tests raise events as soon as the
    // constructor returns, so the seating has to be complete by then.
    explicit Pair(ServerThread& server) : a(server.Address()), b(server.Address()) { SeatTogether(a, b); }
    TestClient a, b;
};

// The last event of a match is raised, flushed and followed at once by the disconnect: it must arrive.
TEST(RelayEventTest, TheLastEventBeforeADisconnectArrives) {
    ServerThread server;
    // Whether the event or the disconnect wins would depend on timing, so the sequence is
    // repeated. The server stays the same and the pair is new in each round.
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        Pair pair(server);
        ASSERT_TRUE(pair.a.client.RaiseEvent(4, nullptr));
        pair.a.client.SendOutgoingCommands();
        pair.a.client.Disconnect();
        // The receiver is pumped only until it hears of the departure. The event must already be
        // there at that point, so it has to arrive ahead of the notice and not merely at some
        // time.
        ASSERT_TRUE(PumpUntil({&pair.a, &pair.b}, [&] { return !pair.b.left.empty(); }));
        ASSERT_EQ(pair.b.GameEvents().size(), 1u);
        EXPECT_EQ(pair.b.GameEvents()[0].code, 4);
        ASSERT_TRUE(PumpUntil({&pair.a}, [&] { return !pair.a.closed.empty(); }));
        EXPECT_EQ(pair.a.closed[0], net::DisconnectCause::ClientDisconnect);
    }
}

TEST(RelayEventTest, EventsArriveInOrderAtTheOthersAndNeverEcho) {
    auto options = FastOptions();
    options.rateCredits = 1000;  // a burst far above the game's, to crowd the channel
    ServerThread server(options);
    Pair pair(server);
    constexpr int COUNT = 300;
    // Both sides send at once. The codes of a run 1, 2, 3, 4, 5 and begin again at i = 5, and its
    // content holds i as text, so a lost, doubled or swapped event shows at its index.
    for (int i = 0; i < COUNT; ++i) {
        ASSERT_TRUE(pair.a.client.RaiseEvent(static_cast<uint8_t>(1 + i % 5),
                                             nlohmann::json::array({std::to_string(i)})));
        ASSERT_TRUE(pair.b.client.RaiseEvent(
            3, i % 2 == 0 ? nlohmann::json() : nlohmann::json::array({i, true, 0.5})));
        // Flushes a at i = 0, 50 and so on to 250, so its events leave in several batches while
        // more are still being raised.
        if (i % 50 == 0) {
            pair.a.client.SendOutgoingCommands();
        }
    }
    // Asks for at least COUNT, so that surplus events end the wait and are caught by the exact
    // sizes below.
    ASSERT_TRUE(PumpUntil({&pair.a, &pair.b}, [&] {
        return pair.a.GameEvents().size() >= COUNT && pair.b.GameEvents().size() >= COUNT;
    }));
    // The condition is never true, so this pumps for the full 50 ms. Its result says nothing and
    // is ignored.
    PumpUntil(
        {&pair.a, &pair.b}, [] { return false; }, 50ms);  // anything extra would show now
    auto atB = pair.b.GameEvents();
    auto atA = pair.a.GameEvents();
    ASSERT_EQ(atB.size(), static_cast<size_t>(COUNT));
    ASSERT_EQ(atA.size(), static_cast<size_t>(COUNT));
    for (int i = 0; i < COUNT; ++i) {
        EXPECT_EQ(atB[i].code, 1 + i % 5);
        EXPECT_EQ(atB[i].content, nlohmann::json::array({std::to_string(i)}));
        EXPECT_EQ(atB[i].sender, pair.a.client.LocalActor());
        EXPECT_EQ(atA[i].sender, pair.b.client.LocalActor());  // only b's: nothing of a's came back
        EXPECT_EQ(atA[i].content.is_null(), i % 2 == 0);
    }
    // The service's own codes reach the receivers too: b's entry at a.
    ASSERT_FALSE(pair.a.events.empty());
    // The full list of events holds the service's own as well, while GameEvents leaves them out;
    // that is why the counts above are exactly COUNT.
    EXPECT_EQ(pair.a.events[0].code, net::SERVICE_EVENT_JOIN);
}

TEST(RelayEventTest, ClientRefusesEventsItMustNotSend) {
    ServerThread server;
    TestClient lone(server.Address());
    lone.Start("2", "lone", 1500);
    ASSERT_TRUE(PumpUntil({&lone}, [&] { return lone.ready == 1; }));
    EXPECT_FALSE(lone.client.RaiseEvent(1, nullptr));  // not in a room
    Pair pair(server);
    // Each refusal shows at once in the return value, without pumping. Code 1 is a valid game
    // code, so the three calls after this one fail for their content alone: a list within a list,
    // an object in place of a list, and a text of 5000 characters.
    EXPECT_FALSE(pair.a.client.RaiseEvent(net::SERVICE_EVENT_JOIN, nullptr));
    EXPECT_FALSE(pair.a.client.RaiseEvent(1, nlohmann::json::array({nlohmann::json::array()})));
    EXPECT_FALSE(pair.a.client.RaiseEvent(1, nlohmann::json::object()));
    EXPECT_FALSE(pair.a.client.RaiseEvent(1, nlohmann::json::array({std::string(5000, 'x')})));
}

TEST(RelayEventTest, RemovedReceiverGetsNothingMore) {
    ServerThread server;
    Pair pair(server);
    int seen = 0;
    // Filters on code 1, since a receiver may be handed events other than the one under test. The
    // handle is what removes exactly this receiver later.
    int handle = pair.b.client.AddEventReceiver([&](const net::NetworkEvent& e) {
        if (e.code == 1) {
            ++seen;
        }
    });
    pair.a.client.RaiseEvent(1, nullptr);
    ASSERT_TRUE(PumpUntil({&pair.a, &pair.b}, [&] { return seen == 1; }));
    pair.b.client.RemoveEventReceiver(handle);
    pair.a.client.RaiseEvent(1, nullptr);
    // The client's own record still grows after the receiver is gone. Waiting for it to reach two
    // proves that the second event arrived, so an unchanged count means it was not passed on.
    ASSERT_TRUE(PumpUntil({&pair.a, &pair.b}, [&] { return pair.b.GameEvents().size() == 2; }));
    EXPECT_EQ(seen, 1);
}

TEST(RelayStatisticsTest, CountsPlayersOnlineAndInRoomsPerGameVersion) {
    ServerThread server;
    Pair pair(server);
    TestClient idle(server.Address()), foreign(server.Address());
    idle.Start("2", "idle", 1500);
    foreign.Start("3", "foreign", 1500);
    std::vector<TestClient*> all{&pair.a, &pair.b, &idle, &foreign};
    // Version "2" has three players, two of them in a room. The client under "3" must see only
    // itself and nobody in a room, although all four share one server.
    EXPECT_TRUE(PumpUntil(all, [&] {
        for (auto* c : {&pair.a, &pair.b, &idle}) {
            if (c->client.CountOfPlayers() != 3 || c->client.CountOfPlayersInRooms() != 2) {
                return false;
            }
        }
        return foreign.ready == 1 && foreign.client.CountOfPlayers() == 1 &&
               foreign.client.CountOfPlayersInRooms() == 0;
    }));
    // The room lives on with one player, so both figures fall by exactly one: from 3 to 2 online
    // and from 2 to 1 in rooms.
    pair.b.client.Disconnect();
    EXPECT_TRUE(PumpUntil(
        all, [&] { return idle.client.CountOfPlayers() == 2 && idle.client.CountOfPlayersInRooms() == 1; }));
}

// The server hands out statistics a few clients per pass; a crowd larger than one pass must all be told.
TEST(RelayStatisticsTest, EveryClientOfACrowdLearnsTheCount) {
    ServerThread server;
    // A constexpr, so that the lambda below can use it without a capture.
    constexpr int CROWD = 100;
    std::vector<std::unique_ptr<TestClient>> crowd;
    std::vector<TestClient*> all;
    for (int i = 0; i < CROWD; ++i) {
        crowd.push_back(std::make_unique<TestClient>(server.Address()));
        crowd.back()->Start("2", "p" + std::to_string(i), 1500);
        all.push_back(crowd.back().get());
    }
    EXPECT_TRUE(PumpUntil(
        all,
        [&] {
            // The count reaches 100 only with the last arrival. Clients that were told a lower
            // figure earlier must therefore be told again.
            return std::all_of(all.begin(), all.end(),
                               [](TestClient* c) { return c->client.CountOfPlayers() == CROWD; });
        },
        5000ms));
}

TEST(RelayDropTest, KilledClientProcessIsReportedAsLeft) {
    ServerThread server;
    ChildProcess victim({RELAY_TEST_PEER, server.Address(), "victim-room"});
    // Shows only that the process is up. Its connection and its room may come later, which is why
    // the survivor keeps retrying.
    ASSERT_TRUE(victim.Running());
    TestClient survivor(server.Address());
    // Joins stay within one game version, so this has to be the version the child process plays
    // under.
    survivor.Start("kill", "survivor", 1500);
    ASSERT_TRUE(PumpUntil({&survivor}, [&] { return survivor.ready == 1; }));
    // Retry until the child has created its room.
    survivor.afterJoinFailed = [&] { survivor.client.JoinRandomRoom(SQL_LOBBY, std::nullopt); };
    survivor.client.JoinRandomRoom(SQL_LOBBY, std::nullopt);
    ASSERT_TRUE(PumpUntil(
        {&survivor}, [&] { return survivor.roomsJoined == 1; }, 5000ms));
    EXPECT_EQ(survivor.client.CurrentRoom()->name, "victim-room");
    // A killed process sends no farewell, so the server can learn of the loss only from its
    // silence. The wait below is longer for that reason.
    victim.Kill();
    ASSERT_TRUE(PumpUntil(
        {&survivor}, [&] { return survivor.left.size() == 1; }, 5000ms));
    EXPECT_EQ(survivor.left[0].nickname, "victim");
    EXPECT_TRUE(survivor.client.IsMasterClient());
    server.Stop();
    // One drop, that of the victim. The survivor was still connected when the server stopped and
    // is not counted.
    EXPECT_EQ(server.Counters().drops, 1u);
}

TEST(RelayDropTest, ClientsSeeTheServerShutDown) {
    ServerThread server;
    Pair pair(server);
    // Only asks for the stop, so the clients can be pumped from this thread while the server is
    // closing their connections.
    server.RequestStop();
    ASSERT_TRUE(
        PumpUntil({&pair.a, &pair.b}, [&] { return !pair.a.closed.empty() && !pair.b.closed.empty(); }));
    EXPECT_EQ(pair.a.closed[0], net::DisconnectCause::ServerShutdown);
    EXPECT_EQ(pair.b.closed[0], net::DisconnectCause::ServerShutdown);
    EXPECT_FALSE(pair.a.client.IsConnected());
    EXPECT_FALSE(pair.a.client.InRoom());
}

// The server program itself: SIGTERM is a shutdown the clients hear of; SIGKILL is a loss they detect.
TEST(RelayDropTest, ServerProgramStopsCleanlyOnSigtermAndIsLostOnSigkill) {
    struct Case {
        int signal;
        net::DisconnectCause cause;
    };
    for (const auto& k : {Case{SIGTERM, net::DisconnectCause::ServerShutdown},
                          Case{SIGKILL, net::DisconnectCause::ConnectionLost}}) {
        SCOPED_TRACE(k.signal);
        // A fresh port for each run, so that the second server does not depend on the first having
        // released its own.
        uint16_t port = FreeUdpPort();
        ChildProcess relay({RELAY_EXECUTABLE, "--port", std::to_string(port), "--peer-timeout-ms", "1000",
                            "--log-level", "warn"});
        TestClient client("127.0.0.1:" + std::to_string(port));
        // The process may take a moment to bind: connect again after each failed attempt.
        client.Start("2", "c", 1500);
        ASSERT_TRUE(PumpUntil(
            {&client},
            [&] {
                // The record is cleared before each new attempt. When the client is ready the list
                // is empty, so the first entry after the signal is the one the signal caused.
                if (!client.closed.empty()) {
                    client.closed.clear();
                    client.client.Connect();
                }
                return client.ready == 1;
            },
            5000ms));
        relay.Signal(k.signal);
        ASSERT_TRUE(PumpUntil(
            {&client}, [&] { return !client.closed.empty(); }, 5000ms));
        EXPECT_EQ(client.closed[0], k.cause);
        // Only SIGTERM can be handled and end in an exit status of the program's own. A process
        // ended by SIGKILL has none to check.
        if (k.signal == SIGTERM) {
            EXPECT_EQ(relay.Wait(), 0);
        }
    }
}

// A raw peer that has said a valid Hello and been welcomed.
void Greet(RawPeer& raw) {
    // An ASSERT here returns from this function only, so callers wrap it in
    // ASSERT_NO_FATAL_FAILURE to stop as well.
    ASSERT_TRUE(raw.WaitConnected());
    raw.Send(net::Encode(net::Hello{net::PROTOCOL_VERSION, "2", "raw", {}}));
    ASSERT_TRUE(raw.Pump([&] { return !raw.received.empty(); }));
    ASSERT_TRUE(std::holds_alternative<net::Welcome>(raw.received[0]));
}

// Encodes any JSON value directly, which allows messages the typed encoder has no way to express,
// such as unknown types and extra fields.
net::Bytes Msgpack(const nlohmann::json& j) {
    return nlohmann::json::to_msgpack(j);
}

// Each case sends one bad message from a peer of its own, checks the first error code that comes
// back, and then has an honest pair exchange a move on the same server.
TEST(RelayBadInputTest, RefusedWithAnErrorOrADisconnectAndOthersUnaffected) {
    using nlohmann::json;
    struct Case {
        const char* name;
        bool greetFirst;
        net::Bytes bytes;
        ErrorCode expected;
        // If empty, no disconnect is expected, and the test does not look for one.
        std::optional<net::DisconnectReason> disconnect;
        // Reliable unless a case says otherwise. The "unreliable" case sets 0 and sends a message
        // that is well formed, so the way it was sent is its only fault.
        uint32_t flags = ENET_PACKET_FLAG_RELIABLE;
    };
    // The sender of this and of the next message is not in a room, yet the expected code is
    // InvalidField and not NotInRoom: the fields are checked before the state of the sender.
    json nestedContent = {{"t", 6}, {"code", 1}, {"content", json::array({json::array({1})})}};
    json serviceCode = {{"t", 6}, {"code", 255}, {"content", nullptr}};
    json extraField = {{"t", 4}, {"x", 1}};
    json tooManyProps = {{"t", 1}, {"v", 1}, {"game", "2"}, {"nick", "n"}, {"props", json::object()}};
    // Nine properties, p0 to p8. The rest of the Hello is in order, so their number is the only
    // thing to refuse.
    for (int i = 0; i < 9; ++i) {
        tooManyProps["props"]["p" + std::to_string(i)] = i;
    }
    auto hello = [](const std::string& nick, uint32_t version = net::PROTOCOL_VERSION) {
        return net::Encode(net::Hello{version, "2", nick, {}});
    };
    const Case cases[] = {
        {"not MessagePack", true, {0xc1}, ErrorCode::Malformed, {}},
        {"an array, not a map", true, Msgpack(json::array({1, 2})), ErrorCode::Malformed, {}},
        {"no type", true, Msgpack({{"x", 1}}), ErrorCode::Malformed, {}},
        {"unknown type", true, Msgpack({{"t", 99}}), ErrorCode::UnknownMessage, {}},
        {"unknown field", true, Msgpack(extraField), ErrorCode::InvalidField, {}},
        {"event outside a room", true, net::Encode(net::RaiseEvent{1, nullptr}), ErrorCode::NotInRoom, {}},
        {"service event code", true, Msgpack(serviceCode), ErrorCode::InvalidField, {}},
        {"nested content", true, Msgpack(nestedContent), ErrorCode::InvalidField, {}},
        {"oversized",
         true,
         net::Encode(net::RaiseEvent{1, json::array({std::string(5000, 'x')})}),
         ErrorCode::TooLarge,
         {}},
        {"unreliable", true, net::Encode(net::LeaveRoom{}), ErrorCode::Malformed, {}, 0},
        {"second Hello", true, hello("again"), ErrorCode::NotReady, {}},
        {"room operation before Hello", false, net::Encode(net::LeaveRoom{}), ErrorCode::NotReady, {}},
        {"nickname over the cap", false, hello(std::string(net::MAX_NICKNAME_BYTES + 1, 'n')),
         ErrorCode::InvalidText, net::DisconnectReason::Kicked},
        {"nickname not UTF-8", false, hello("bad\xff"), ErrorCode::InvalidText,
         net::DisconnectReason::Kicked},
        {"overlong UTF-8 nickname", false, hello("\xc0\xaf"), ErrorCode::InvalidText,
         net::DisconnectReason::Kicked},
        {"too many properties", false, Msgpack(tooManyProps), ErrorCode::InvalidField,
         net::DisconnectReason::Kicked},
        {"other protocol version", false, hello("n", 99), ErrorCode::ProtocolMismatch,
         net::DisconnectReason::ProtocolMismatch},
    };
    // One server and one pair serve all the cases, so damage done by an early message would still
    // show in the later ones.
    ServerThread server;
    Pair pair(server);
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        RawPeer raw(server.Port());
        // Keeps the pair serviced while the raw peer waits; otherwise their connections would go
        // unattended through each of its waits.
        raw.alongside = [&] {
            pair.a.client.Service();
            pair.b.client.Service();
        };
        if (k.greetFirst) {
            ASSERT_NO_FATAL_FAILURE(Greet(raw));
        } else {
            ASSERT_TRUE(raw.WaitConnected());
        }
        raw.Send(k.bytes, k.flags);
        ASSERT_TRUE(raw.Pump([&] { return !raw.ErrorCodes().empty(); }));
        EXPECT_EQ(raw.ErrorCodes()[0], k.expected);
        if (k.disconnect) {
            ASSERT_TRUE(raw.Pump([&] { return raw.disconnectReason.has_value(); }));
            EXPECT_EQ(*raw.disconnectReason, *k.disconnect);
        }
        // The honest pair still plays.
        size_t before = pair.b.GameEvents().size();
        pair.a.client.RaiseEvent(3, json::array({"move"}));
        ASSERT_TRUE(PumpUntil({&pair.a, &pair.b}, [&] { return pair.b.GameEvents().size() == before + 1; }));
    }
    server.Stop();
    EXPECT_GE(server.Counters().refusedMessages, std::size(cases));
    // Five cases expect a disconnect: four with the reason Kicked and one with ProtocolMismatch,
    // so the counter has to take in both reasons.
    EXPECT_GE(server.Counters().kicked, 5u);
}

// ENet itself refuses to assemble a packet over its limit, so the sender alone stalls and is dropped.
TEST(RelayBadInputTest, PacketOverTheEnetLimitCostsOnlyItsSender) {
    ServerThread server;
    Pair pair(server);
    RawPeer raw(server.Port());
    // The honest pair is serviced meanwhile: left alone for as long as the stalled sender takes to drop,
    // it would time out itself on a busy machine.
    raw.alongside = [&] {
        pair.a.client.Service();
        pair.b.client.Service();
    };
    ASSERT_NO_FATAL_FAILURE(Greet(raw));
    // Three times the limit, in one packet. The bytes are valid MessagePack, each an empty array,
    // so it is the size and not the content that matters.
    raw.Send(net::Bytes(net::ENET_PACKET_LIMIT * 3, 0x90));
    ASSERT_TRUE(raw.Pump([&] { return raw.disconnectReason.has_value(); }, 5000ms));
    EXPECT_TRUE(raw.ErrorCodes().empty());  // nothing of it ever reached the decoder
    pair.a.client.RaiseEvent(3, nullptr);
    ASSERT_TRUE(PumpUntil({&pair.a, &pair.b}, [&] { return pair.b.GameEvents().size() == 1; }));
    // The sender's neighbour in the pair lost nobody: the event went through and b is still in the
    // room.
    EXPECT_TRUE(pair.a.left.empty());
}

TEST(RelayBadInputTest, RepeatedMalformedMessagesDisconnectTheSender) {
    ServerThread server;
    RawPeer raw(server.Port());
    ASSERT_NO_FATAL_FAILURE(Greet(raw));
    // 0xc1 is the one byte MessagePack never uses, so each of the five messages fails at its first
    // byte. A single one of them brings only an error.
    for (int i = 0; i < 5; ++i) {
        raw.Send({0xc1});
    }
    ASSERT_TRUE(raw.Pump([&] { return raw.disconnectReason.has_value(); }));
    EXPECT_EQ(*raw.disconnectReason, net::DisconnectReason::Kicked);
}

TEST(RelayBadInputTest, FloodIsRateLimitedThenDisconnected) {
    auto options = FastOptions();
    // The limits are far below the burst of 200 messages, and the loop that sends them is too
    // quick for ten credits a second to make up the difference.
    options.rateCredits = 20;
    options.rateCreditsPerSecond = 10;
    options.floodKickAfter = 50;
    ServerThread server(options);
    Pair pair(server);
    RawPeer raw(server.Port());
    raw.alongside = [&] {
        pair.a.client.Service();
        pair.b.client.Service();
    };
    ASSERT_NO_FATAL_FAILURE(Greet(raw));
    for (int i = 0; i < 200; ++i) {
        raw.Send(net::Encode(net::SetRoomOpen{false}));
    }
    ASSERT_TRUE(raw.Pump([&] { return raw.disconnectReason.has_value(); }));
    EXPECT_EQ(*raw.disconnectReason, net::DisconnectReason::Kicked);
    // Searched for anywhere in the list. The messages accepted before the credits ran out may
    // bring errors of their own, as this peer is in no room.
    EXPECT_THAT(raw.ErrorCodes(), ::testing::Contains(ErrorCode::RateLimited));
    pair.a.client.RaiseEvent(3, nullptr);
    ASSERT_TRUE(PumpUntil({&pair.a, &pair.b}, [&] { return pair.b.GameEvents().size() == 1; }));
    server.Stop();
    EXPECT_GE(server.Counters().rateLimited, 50u);
    // Only the flooding peer was removed. The pair is held to the same low limits, and its event
    // still went through, so one peer's flood does not use up the credits of the others.
    EXPECT_EQ(server.Counters().kicked, 1u);
}

}  // namespace
}  // namespace relaytest
