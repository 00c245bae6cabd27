// The relay's web port over TLS on loopback: a page's wss:// meets a desktop over ENet, only TLS 1.2 and
// newer are spoken, a key open to others or a mismatched pair is refused, and SIGHUP brings in a renewed
// certificate for the next connections while the matches under way go on.
#include <gtest/gtest.h>

#include <fstream>

#include "MixedRoom.h"
#include "TlsPeer.h"

namespace relaytest {
namespace {

// An ENet client in a room it created and a TLS peer that joined it: a match under way.
struct TlsRoom {
    TlsRoom(const std::string& enetAddress, uint16_t webPort) : enet(enetAddress), web(webPort) {
        enet.Start("2", "desk", 1500);
        EXPECT_TRUE(PumpUntil({&enet}, [&] { return enet.ready == 1; }));
        enet.client.CreateRoom(GameRoom(1500), SQL_LOBBY);
        EXPECT_TRUE(PumpUntil({&enet}, [&] { return enet.roomsJoined == 1; }));
        EXPECT_TRUE(web.Connect());
        web.Send(HelloFrom("phone"));
        web.Send(net::JoinRandom{SQL_LOBBY, "C0 BETWEEN 1450 AND 1550"});
        EXPECT_TRUE(Pump([&] { return web.All<net::RoomJoined>().size() == 1 && enet.entered.size() == 1; }));
    }
    bool Pump(const std::function<bool()>& done, std::chrono::milliseconds timeout = 3000ms) {
        return web.Pump(
            [&] {
                enet.client.Service();
                return done();
            },
            timeout);
    }
    // An event each way, with this content; true when both arrived.
    bool Exchange(int value) {
        const size_t toDesk = enet.GameEvents().size();
        const size_t toPhone = web.All<net::Event>().size();
        web.Send(net::RaiseEvent{3, nlohmann::json::array({value})});
        enet.client.RaiseEvent(4, nlohmann::json::array({value + 1}));
        return Pump([&] {
                   return enet.GameEvents().size() == toDesk + 1 &&
                          web.All<net::Event>().size() == toPhone + 1;
               }) &&
               enet.GameEvents().back().content == nlohmann::json::array({value}) &&
               web.All<net::Event>().back().content == nlohmann::json::array({value + 1});
    }

    TestClient enet;
    TlsPeer web;
};

relay::ServerOptions TlsOptions(const testing_support::TempDir& dir) {
    auto options = WebOptions();
    options.tlsCertificate = (dir / "cert.pem").string();
    options.tlsKey = (dir / "key.pem").string();
    return options;
}

TEST(RelayTlsTest, APageOverWssMeetsADesktopOverEnetAndOnlyModernTlsIsSpoken) {
    testing_support::TempDir dir;
    ASSERT_TRUE(MakeCertificate(dir / "cert.pem", dir / "key.pem", "relay-one"));
    auto options = TlsOptions(dir);
    options.handshakeTimeoutMs = 500;
    ServerThread server(options);
    ASSERT_TRUE(server.Started());
    TlsRoom room(server.Address(), server.WebPort());
    EXPECT_EQ(room.web.PresentedName(), "relay-one");
    EXPECT_TRUE(room.Exchange(1));

    struct Case {
        const char* name;
        int maxVersion;
        bool spoken;
    };
    for (const Case& c : {Case{"TLS 1.0", TLS1_VERSION, false}, Case{"TLS 1.1", TLS1_1_VERSION, false},
                          Case{"TLS 1.2", TLS1_2_VERSION, true}, Case{"TLS 1.3", TLS1_3_VERSION, true}}) {
        SCOPED_TRACE(c.name);
        TlsPeer peer(server.WebPort(), c.maxVersion);
        EXPECT_EQ(peer.Connect(), c.spoken);
    }
    // Plain WebSocket on the TLS port gets nowhere, and the match goes on.
    WsPeer plain(server.WebPort());
    EXPECT_FALSE(plain.Connect("/relay", 2000ms));
    // A connection that never begins its TLS handshake is closed at the handshake's deadline.
    WsPeer silent(server.WebPort());
    ASSERT_TRUE(silent.OpenTcp());
    silent.WatchTcp();
    const auto opened = std::chrono::steady_clock::now();
    EXPECT_TRUE(silent.WaitClosed(3000ms));
    EXPECT_GE(std::chrono::steady_clock::now() - opened, 400ms);
    EXPECT_TRUE(room.Exchange(5));
    server.Stop();
    EXPECT_GE(server.Counters().handshakesExpired, 1u);
}

TEST(RelayTlsKeyTest, AKeyOpenToOthersOrNotOfTheCertificateIsRefused) {
    testing_support::TempDir dir;
    ASSERT_TRUE(MakeCertificate(dir / "cert.pem", dir / "key.pem", "one"));
    ASSERT_TRUE(MakeCertificate(dir / "other.pem", dir / "other-key.pem", "other"));
    struct Case {
        const char* name;
        std::string key;
        mode_t mode;
        bool starts;
    };
    const Case cases[] = {
        {"the owner's only", "key.pem", 0600, true},
        {"owner read-only", "key.pem", 0400, true},
        {"readable by its group", "key.pem", 0640, false},
        {"readable by anyone", "key.pem", 0644, false},
        {"writable by its group", "key.pem", 0620, false},
        {"another certificate's key", "other-key.pem", 0600, false},
        {"no such file", "missing.pem", 0600, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ::chmod((dir / c.key).c_str(), c.mode);
        auto options = TlsOptions(dir);
        options.tlsKey = (dir / c.key).string();
        relay::RelayServer server(options);
        EXPECT_EQ(server.Start(), c.starts);
        ::chmod((dir / c.key).c_str(), 0600);
    }
}

// Waits until the relay process answers on its web port over TLS; the peer that got through.
std::unique_ptr<TlsPeer> ConnectWhenUp(uint16_t webPort) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        auto peer = std::make_unique<TlsPeer>(webPort);
        if (peer->Connect()) {
            return peer;
        }
        std::this_thread::sleep_for(50ms);
    }
    return nullptr;
}

TEST(RelayTlsReloadTest, SighupBringsTheRenewedCertificateToNewConnectionsAndMatchesGoOn) {
    testing_support::TempDir dir;
    const auto cert = dir / "cert.pem";
    const auto key = dir / "key.pem";
    ASSERT_TRUE(MakeCertificate(cert, key, "before"));
    const uint16_t port = FreeUdpPort();
    const uint16_t webPort = FreeTcpPort();
    ChildProcess relay({RELAY_EXECUTABLE, "--port", std::to_string(port), "--web-port",
                        std::to_string(webPort), "--tls-cert", cert.string(), "--tls-key", key.string(),
                        "--peer-timeout-ms", "2000", "--log-level", "warn"});
    ASSERT_NE(ConnectWhenUp(webPort), nullptr);
    TlsRoom room("127.0.0.1:" + std::to_string(port), webPort);
    ASSERT_TRUE(room.Exchange(1));

    // The ACME client's renewal: new files in place, then the signal.
    ASSERT_TRUE(MakeCertificate(dir / "new-cert.pem", dir / "new-key.pem", "after"));
    std::filesystem::rename(dir / "new-cert.pem", cert);
    std::filesystem::rename(dir / "new-key.pem", key);
    relay.Signal(SIGHUP);
    std::string presented;
    for (int attempt = 0; attempt < 50 && presented != "after"; ++attempt) {
        TlsPeer next(webPort);
        ASSERT_TRUE(next.Connect());
        presented = next.PresentedName();
        room.Pump([] { return false; }, 20ms);
    }
    EXPECT_EQ(presented, "after");
    EXPECT_TRUE(room.Exchange(3)) << "the match under way stopped at the reload";
    EXPECT_EQ(room.web.PresentedName(), "before");

    // A renewal gone wrong (a key others may read) keeps what is in use.
    ::chmod(key.c_str(), 0644);
    relay.Signal(SIGHUP);
    room.Pump([] { return false; }, 200ms);
    TlsPeer later(webPort);
    ASSERT_TRUE(later.Connect());
    EXPECT_EQ(later.PresentedName(), "after");
    EXPECT_TRUE(room.Exchange(5));
}

}  // namespace
}  // namespace relaytest
