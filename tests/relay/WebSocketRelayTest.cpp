// The relay's WebSocket side over loopback: a browser's connection meets an ENet client in the same
// lobby, departures are seen within the peer time-out, bad frames and bad upgrades cost only their
// sender, the guards hold, and the web build's files are served and nothing else.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "MixedRoom.h"
#include "relay/WebSocketTransport.h"

namespace relaytest {
namespace {

// Runs a real relay in a ServerThread and drives its clients from the test. A WsPeer plays the
// page; MixedRoom seats one beside an ENet client, and other tests add strangers, silent peers or
// plain HttpRequest calls. A WsPeer handles what arrives only while it is pumped, so a check on
// what came in follows a pump with a time limit, and leaving a peer unpumped is how a test makes a
// page fall silent. The relay's counters are read after Stop.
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

    // The two directions use different codes. Were event 3 echoed to the page, LastEvent would be
    // set before the desktop's answer came, and the check for code 4 below would fail.
    room.web.Send(net::RaiseEvent{3, nlohmann::json::array({1, "two"})});
    ASSERT_TRUE(room.Pump([&] { return room.enet.GameEvents().size() == 1; }));
    EXPECT_EQ(room.enet.GameEvents()[0].sender, webActor);
    EXPECT_EQ(room.enet.GameEvents()[0].content, nlohmann::json::array({1, "two"}));

    room.enet.client.RaiseEvent(4, nlohmann::json::array({5}));
    ASSERT_TRUE(room.Pump([&] { return LastEvent(room.web) != nullptr; }));
    EXPECT_EQ(LastEvent(room.web)->code, 4);
    EXPECT_EQ(LastEvent(room.web)->sender, joined.players[0].actor);
}

// Whether the room's two still exchange an event each way, after whatever a stranger did.
void ExpectRoomStillWorks(MixedRoom& room) {
    EXPECT_TRUE(room.RoundTrip().has_value());
}

// A row sets exactly one of closeCode and error. The loop looks at closeCode first and otherwise
// dereferences error, so a row with neither would read an empty optional.
struct BadFrameCase {
    const char* name;
    bool greetFirst;
    std::function<void(WsPeer&)> send;
    std::optional<uint16_t> closeCode;    // the connection is closed with this code
    std::optional<net::ErrorCode> error;  // or answered with this Error and kept
};

TEST(RelayWebSocketBadInputTest, ABadFrameCostsOnlyItsSender) {
    const net::Bytes hello = net::Encode(HelloFrom("split"));
    // Two limits meet here. A message above ENET_PACKET_LIMIT ends the connection with too_big,
    // whether sent whole or summed over 1000-byte fragments; one above MAX_MESSAGE_BYTES but
    // within ENET_PACKET_LIMIT is answered with TooLarge. That row holds only while
    // MAX_MESSAGE_BYTES + 100 does not pass the larger limit.
    const std::vector<BadFrameCase> cases{
        {"text frame", true,
         [](WsPeer& p) {
             p.Send(net::Bytes{'h', 'i'}, false);
         },
         std::nullopt, net::ErrorCode::Malformed},
        {"text frame of no UTF-8", true, [](WsPeer& p) { p.Send(net::Encode(net::LeaveRoom{}), false); },
         websocket::close_code::bad_payload, std::nullopt},
        {"message over the size cap", true,
         [](WsPeer& p) { p.Send(net::Bytes(net::ENET_PACKET_LIMIT + 1, 0x90)); },
         websocket::close_code::too_big, std::nullopt},
        {"fragments beyond the cap", true,
         [](WsPeer& p) { p.SendFragmented(net::Bytes(3 * net::ENET_PACKET_LIMIT, 0x90), 1000); },
         websocket::close_code::too_big, std::nullopt},
        {"under the size cap, over the message limit", true,
         [](WsPeer& p) { p.Send(net::Bytes(net::MAX_MESSAGE_BYTES + 100, 0x90)); }, std::nullopt,
         net::ErrorCode::TooLarge},
        {"garbage before Hello", false,
         [](WsPeer& p) {
             p.Send(net::Bytes{0xc1, 0xff, 0x00});
         },
         relay::CloseCodeOf(net::DisconnectReason::Kicked), std::nullopt},
        {"empty message before Hello", false, [](WsPeer& p) { p.Send(net::Bytes{}); },
         relay::CloseCodeOf(net::DisconnectReason::Kicked), std::nullopt},
        {"another protocol version", false,
         [](WsPeer& p) {
             p.Send(net::Hello{net::PROTOCOL_VERSION + 1, "2", "old", {}});
         },
         relay::CloseCodeOf(net::DisconnectReason::ProtocolMismatch), std::nullopt},
    };
    ServerThread server(WebOptions());
    MixedRoom room(server);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new peer for each row: some rows end their connection, and ErrorCodes gathers
        // everything received since the start.
        WsPeer stranger(server.WebPort());
        ASSERT_TRUE(stranger.Connect());
        if (c.greetFirst) {
            stranger.Send(HelloFrom("stranger"));
            ASSERT_TRUE(room.PumpBeside(stranger, [&] { return stranger.Count<net::Welcome>() == 1; }));
        }
        c.send(stranger);
        if (c.closeCode) {
            EXPECT_TRUE(room.PumpBeside(stranger, [&] { return stranger.closed; }));
            // Data the relay never read can turn its close into a reset before the close frame is read.
            EXPECT_EQ(stranger.closeCode.value_or(*c.closeCode), c.closeCode);
        } else {
            EXPECT_TRUE(room.PumpBeside(stranger, [&] { return !stranger.ErrorCodes().empty(); }));
            // The whole list is compared, so a second Error for one bad frame fails as well.
            EXPECT_EQ(stranger.ErrorCodes(), std::vector<net::ErrorCode>{*c.error});
            EXPECT_FALSE(stranger.closed);
        }
        ExpectRoomStillWorks(room);
    }
    // A message in fragments within the cap is one message.
    WsPeer split(server.WebPort());
    ASSERT_TRUE(split.Connect());
    // Frames of five bytes, the last taking the rest. SendFragmented writes at once and past
    // Send's queue, so no other write may be in flight; here Hello is the first message.
    split.SendFragmented(hello, 5);
    EXPECT_TRUE(split.Pump([&] { return split.Count<net::Welcome>() == 1; }));
}

TEST(RelayWebSocketBadInputTest, ABadUpgradeIsRefusedWithAStatus) {
    ServerThread server(WebOptions());
    WsPeer elsewhere(server.WebPort());
    // The refusal is an HTTP response, which the failed handshake leaves in the peer, so its
    // status can be checked.
    EXPECT_FALSE(elsewhere.Connect("/other"));
    EXPECT_EQ(elsewhere.refusedStatus, 404u);
    // No Sec-WebSocket-Key: Beast answers 400.
    const auto response = HttpRequest(server.WebPort(), http::verb::get, "/relay",
                                      {{"Connection", "Upgrade"}, {"Upgrade", "websocket"}});
    ASSERT_TRUE(response);
    EXPECT_EQ(response->result_int(), 400u);
    // A plain request at the endpoint is told to upgrade.
    const auto plain = HttpRequest(server.WebPort(), http::verb::get, "/relay");
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->result_int(), 426u);
    WsPeer fine(server.WebPort());
    Greet(fine, "fine");
}

TEST(RelayWebSocketDropTest, DeparturesAreSeenWithinThePeerTimeout) {
    auto options = WebOptions();
    ServerThread server(options);
    const auto timeout = std::chrono::milliseconds(options.peerTimeoutMs);
    const auto grace = std::chrono::milliseconds(options.resumeGraceMs);
    {
        // The TCP connection closed without a close frame, as by a killed browser: its seat is kept for
        // the grace, then the room hears it left.
        MixedRoom room(server);
        room.web.Kill();
        EXPECT_TRUE(PumpUntil(
            {&room.enet}, [&] { return room.enet.left.size() == 1; }, timeout + grace));
    }
    {
        // A page that stops answering (no pong, nothing read): a half-open connection.
        MixedRoom room(server);
        const auto start = std::chrono::steady_clock::now();
        // The page is left out of this pump, so its pending read is never handled and the relay's
        // pings go unanswered, though the TCP connection stays open.
        ASSERT_TRUE(PumpUntil(
            {&room.enet}, [&] { return room.enet.left.size() == 1; }, 4 * timeout + grace));
        const auto seen = std::chrono::steady_clock::now() - start;
        std::fprintf(
            stderr, "a silent page was dropped after %lld ms (peer time-out %lld ms)\n",
            static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(seen).count()),
            static_cast<long long>(timeout.count()));
        // The relay last heard the page before `start` was taken, so the measured time can be
        // shorter than the real silence. Half the time-out plus the whole grace is the floor asked
        // for.
        EXPECT_GE(seen, timeout / 2 + grace) << "dropped before its time-out and grace";
        room.web.Pump([&] { return room.web.closed; }, 1000ms);
    }
    {
        // A page that leaves says so, and counts as a departure; its partner hears at once.
        MixedRoom room(server);
        room.web.Close(relay::CloseCodeOf(net::DisconnectReason::ClientLeaving));
        // The grace is left out of this wait, unlike the two above: a seat given up with
        // ClientLeaving is not kept.
        EXPECT_TRUE(PumpUntil(
            {&room.enet}, [&] { return room.enet.left.size() == 1; }, timeout));
    }
    MixedRoom last(server);
    // RequestStop and Stop are kept apart: between them the page is pumped, so it can read the
    // close frame that carries ServerShutdown.
    server.RequestStop();
    EXPECT_TRUE(last.web.WaitClosed());
    server.Stop();
    EXPECT_EQ(last.web.closeCode, relay::CloseCodeOf(net::DisconnectReason::ServerShutdown));
    // The page that said it was leaving is the one departure; the killed page and the silent one
    // are the two drops.
    EXPECT_GE(server.Counters().departures, 1u);
    EXPECT_GE(server.Counters().drops, 2u);
}

TEST(RelayWebSocketDropTest, AnIdleConnectionHearsFromTheRelayEverySecond) {
    ServerThread server(WebOptions());
    WsPeer peer(server.WebPort());
    Greet(peer, "idle");
    const size_t framesBefore = peer.frames;
    // The condition never holds, so the pump lasts the full 3500 ms. At one message a second about
    // three fit in; asking for two leaves room for a late one.
    peer.Pump([] { return false; }, 3500ms);
    EXPECT_GE(peer.frames - framesBefore, 2u);
    EXPECT_FALSE(peer.closed);
}

TEST(RelayWebSocketGuardTest, UnfinishedUpgradesSilenceAndCrowdsFromOneAddressAreClosed) {
    auto options = WebOptions();
    // The fifth connection below must be closed within 1000 ms, well under these 2500 ms, so its
    // close cannot come from the handshake deadline.
    options.handshakeTimeoutMs = 2500;
    options.helloTimeoutMs = 400;
    options.maxPerAddress = 4;
    ServerThread server(options);
    // Four TCP connections that never send a request: held till the deadline; a fifth is refused at once
    // (well before the deadline).
    std::vector<std::unique_ptr<WsPeer>> idle;
    for (int i = 0; i < 4; ++i) {
        // Held by pointer because a WsPeer cannot be moved: it owns its io_context, and its
        // handlers keep `this`.
        idle.push_back(std::make_unique<WsPeer>(server.WebPort(), "127.0.0.2"));
        ASSERT_TRUE(idle.back()->OpenTcp());
        // Without an upgrade ReadNext never starts, so this one read is what lets the peer notice
        // the relay's close.
        idle.back()->WatchTcp();
    }
    WsPeer fifth(server.WebPort(), "127.0.0.2");
    ASSERT_TRUE(fifth.OpenTcp());
    fifth.WatchTcp();
    EXPECT_TRUE(fifth.WaitClosed(1000ms)) << "over its address's limit";
    // Another address is not held back by them.
    WsPeer other(server.WebPort(), "127.0.0.3");
    Greet(other, "other");
    for (auto& peer : idle) {
        EXPECT_TRUE(peer->WaitClosed(6000ms)) << "never sent a request";
    }
    // Upgraded but no Hello: dropped after the Hello deadline.
    WsPeer silent(server.WebPort(), "127.0.0.2");
    ASSERT_TRUE(silent.Connect());
    EXPECT_TRUE(silent.WaitClosed(3000ms));
    server.Stop();
    // The 3000 ms wait above is longer than both deadlines, so the counters tell which guard
    // acted: four expired handshakes for the idle peers, one Hello time-out for the silent one.
    EXPECT_GE(server.Counters().handshakesExpired, 4u);
    EXPECT_GE(server.Counters().helloTimeouts, 1u);
}

TEST(RelayWebSocketGuardTest, AReaderThatNeverReadsIsClosedPastItsQueueCap) {
    auto options = WebOptions();
    options.peerTimeoutMs = 60000;  // its unanswered pings would drop it too, later
    ServerThread server(options);
    TestClient sender(server.Address());
    sender.Start("2", "sender", 1500);
    ASSERT_TRUE(PumpUntil({&sender}, [&] { return sender.ready == 1; }));
    sender.client.CreateRoom(GameRoom(1500), SQL_LOBBY);
    ASSERT_TRUE(PumpUntil({&sender}, [&] { return sender.roomsJoined == 1; }));
    WsPeer slow(server.WebPort());
    // The size is only stored here and set on the socket by OpenTcp, so this has to come before
    // the peer connects.
    slow.SetReceiveBuffer(4096);
    Greet(slow, "slow");
    slow.Send(net::JoinRandom{SQL_LOBBY, std::nullopt});
    // Pump runs the slow peer's io_context alone, so the condition services the sender too;
    // otherwise the sender would not see the newcomer enter.
    ASSERT_TRUE(slow.Pump([&] {
        sender.client.Service();
        return sender.entered.size() == 1;
    }));
    // From here the slow peer reads nothing; events of 3 KB at the sender's allowed rate.
    const nlohmann::json content = nlohmann::json::array({std::string(3000, 'x')});
    bool left = false;
    // The departure is watched from the sender's side, since pumping the slow peer to see its
    // close would make it read.
    const bool dropped = PumpUntil(
        {&sender},
        [&, next = std::chrono::steady_clock::now()]() mutable {
            // One event per 25 ms is 40 a second, about 120 KB; the 30 s limit allows some 1200
            // events, 3.6 MB. `next` advances by a fixed step, so a late round is caught up, not
            // skipped.
            if (std::chrono::steady_clock::now() >= next) {
                sender.client.RaiseEvent(9, content);
                next += 25ms;
            }
            left = left || !sender.left.empty();
            return left;
        },
        30000ms);
    EXPECT_TRUE(dropped) << "the relay kept queueing for a reader that never reads";
}

TEST(RelayWebFilesTest, TheWebBuildIsServedWithIsolationHeadersAndNothingElse) {
    const auto dir = std::filesystem::temp_directory_path() / fmt::format("relay-web-{}", ::getpid());
    std::filesystem::create_directories(dir / "sub");
    std::ofstream(dir / "tictactics.html") << "<html></html>";
    std::ofstream(dir / "tictactics.wasm") << "wasm";
    std::ofstream(dir / "tictactics.js") << "js";
    std::ofstream(dir / "tictactics.data") << "data";
    std::ofstream(dir / "CMakeCache.txt") << "build";
    std::ofstream(dir / ".hidden.js") << "hidden";
    std::filesystem::create_symlink("/etc/hostname", dir / "out");
    auto options = WebOptions();
    options.webDirectory = dir.string();
    {
        ServerThread server(options);
        ASSERT_TRUE(server.Started());
        struct Case {
            std::string target;
            unsigned status;
            std::string type;
        };
        // Escapes are judged after decoding: /sub/..%2f..%2fetc%2fpasswd becomes
        // /sub/../../etc/passwd and gets 403 like the plain /../etc/passwd. A name that is absent
        // or not for serving gets 404; a broken escape such as %zz, or a full URL as target, gets
        // 400. The ?v=3 query plays no part in finding the file.
        const std::vector<Case> cases{
            {"/", 200, "text/html; charset=utf-8"},
            {"/tictactics.wasm?v=3", 200, "application/wasm"},
            {"/tictactics.js", 200, "application/javascript"},
            {"/tictactics.data", 200, "application/octet-stream"},
            {"/missing.js", 404, ""},
            {"/CMakeCache.txt", 404, ""},
            {"/.hidden.js", 404, ""},
            {"/sub", 404, ""},
            {"/../etc/passwd", 403, ""},
            {"/%2e%2e/etc/passwd", 403, ""},
            {"/sub/..%2f..%2fetc%2fpasswd", 403, ""},
            {"//etc/passwd", 404, ""},
            {"/out", 403, ""},
            {"/a%00.html", 403, ""},
            {"/%zz", 400, ""},
            {"http://127.0.0.1/etc/passwd", 400, ""},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.target);
            const auto response = HttpRequest(server.WebPort(), http::verb::get, c.target);
            ASSERT_TRUE(response);
            EXPECT_EQ(response->result_int(), c.status);
            // Asked of refusals too. Browsers give a page SharedArrayBuffer only when it is
            // isolated by both headers.
            EXPECT_EQ((*response)["Cross-Origin-Opener-Policy"], "same-origin");
            EXPECT_EQ((*response)["Cross-Origin-Embedder-Policy"], "require-corp");
            if (!c.type.empty()) {
                EXPECT_EQ((*response)[http::field::content_type], c.type);
            }
        }
        const auto page = HttpRequest(server.WebPort(), http::verb::get, "/");
        EXPECT_EQ(page->body(), "<html></html>");
        const auto head = HttpRequest(server.WebPort(), http::verb::head, "/tictactics.wasm");
        ASSERT_TRUE(head);
        EXPECT_EQ(head->result_int(), 200u);
        // The file holds the 4 bytes "wasm": HEAD reports the length a GET would have, without the
        // body.
        EXPECT_EQ((*head)[http::field::content_length], "4");
        EXPECT_TRUE(head->body().empty());
        const auto post = HttpRequest(server.WebPort(), http::verb::post, "/");
        ASSERT_TRUE(post);
        EXPECT_EQ(post->result_int(), 405u);
        // The WebSocket endpoint answers beside the files.
        WsPeer peer(server.WebPort());
        Greet(peer, "web");
    }
    // Without a web directory, only the endpoint answers.
    ServerThread bare(WebOptions());
    const auto none = HttpRequest(bare.WebPort(), http::verb::get, "/");
    ASSERT_TRUE(none);
    EXPECT_EQ(none->result_int(), 404u);
    // remove_all deletes the link `out` itself and does not follow it to its target.
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace relaytest
