// The client library on its own: settings, and failures reported inside Service(), never inside a call.
#include "net/RelayClient.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace net {
namespace {

TEST(RelaySettingsTest, ParsesNumericAddressesOnly) {
    // An empty port means that the address must be refused.
    struct Case {
        const char* text;
        std::optional<uint16_t> port;
    };
    // Ports 1 and 65535 are the ends of the accepted range, with 0 and 65536 just outside it. The
    // name localhost is accepted although it is not numeric; example.org is not.
    const Case cases[] = {
        {"127.0.0.1:5055", 5055}, {"localhost:1", 1},      {"10.0.0.2:65535", 65535},
        {"127.0.0.1:0", {}},      {"127.0.0.1:65536", {}}, {"127.0.0.1", {}},
        {"example.org:5055", {}}, {"127.0.0.1:50x", {}},   {":5055", {}},
        {"1.2.3:5055", {}},
    };
    for (const auto& k : cases) {
        auto endpoint = ParseServerAddress(k.text);
        EXPECT_EQ(endpoint.has_value(), k.port.has_value()) << k.text;
        // When only one side has a value, the line above has already recorded the mismatch, and
        // reading the other would be undefined.
        if (endpoint && k.port) {
            EXPECT_EQ(endpoint->port, *k.port) << k.text;
        }
    }
    EXPECT_EQ(RelaySettings{}.serverAddress, "127.0.0.1:5055");
}

struct Recorder {
    explicit Recorder(RelaySettings settings) : client(std::move(settings)) {
        RelayCallbacks callbacks;
        callbacks.onConnectionClosed = [this](DisconnectCause cause) { closed.push_back(cause); };
        client.SetCallbacks(callbacks);
        client.SetGameVersion("2");
    }
    bool ServiceUntilClosed(std::chrono::milliseconds timeout) {
        auto deadline = std::chrono::steady_clock::now() + timeout;
        while (closed.empty() && std::chrono::steady_clock::now() < deadline) {
            client.Service();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return !closed.empty();
    }
    // Services for the whole time, whatever arrives: a report made twice would show.
    void ServiceFor(std::chrono::milliseconds time) {
        auto deadline = std::chrono::steady_clock::now() + time;
        while (std::chrono::steady_clock::now() < deadline) {
            client.Service();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    RelayClient client;
    std::vector<DisconnectCause> closed;
};

TEST(RelayClientTest, FailuresArriveInServiceWithTheirCause) {
    struct Case {
        const char* name;
        const char* address;
        std::string nickname;
        DisconnectCause cause;
    };
    const Case cases[] = {
        {"bad address", "nowhere:5055", "n", DisconnectCause::InvalidAddress},
        {"nickname over the cap", "127.0.0.1:5055", std::string(MAX_NICKNAME_BYTES + 1, 'n'),
         DisconnectCause::InvalidPlayer},
        {"nobody listening", "127.0.0.1:9", "n", DisconnectCause::ConnectFailed},
    };
    for (const auto& k : cases) {
        Recorder r(RelaySettings{k.address, 300});
        r.client.SetNickName(k.nickname);
        r.client.Connect();
        EXPECT_TRUE(r.closed.empty()) << k.name << ": reported inside Connect";
        ASSERT_TRUE(r.ServiceUntilClosed(std::chrono::seconds(3))) << k.name;
        r.ServiceFor(std::chrono::milliseconds(50));
        EXPECT_EQ(r.closed, std::vector<DisconnectCause>{k.cause}) << k.name;
        EXPECT_FALSE(r.client.IsConnected()) << k.name;
    }
}

// A relay that never answers is given up on when the peer time-out has passed, not at the wire's
// next retry after it (ENet's retries back off 0.5, 1, 2, 4, 8 s: 3.5 s for a 2 s time-out, 15.5 s
// for the default 8 s).
TEST(RelayClientTest, AnUnansweredConnectFailsWithinThePeerTimeOut) {
    Recorder r(RelaySettings{"127.0.0.1:9", 2000});
    r.client.Connect();
    const auto started = std::chrono::steady_clock::now();
    ASSERT_TRUE(r.ServiceUntilClosed(std::chrono::seconds(6)));
    const auto took = std::chrono::steady_clock::now() - started;
    EXPECT_EQ(r.closed, std::vector<DisconnectCause>{DisconnectCause::ConnectFailed});
    EXPECT_GE(took, std::chrono::milliseconds(1950));
    EXPECT_LT(took, std::chrono::milliseconds(3000));
}

TEST(RelayClientTest, DisconnectWhileConnectingIsReportedOnce) {
    Recorder r(RelaySettings{"127.0.0.1:9", 300});
    r.client.Connect();
    EXPECT_TRUE(r.client.IsConnected());
    EXPECT_FALSE(r.client.IsConnectedAndReady());
    EXPECT_FALSE(r.client.JoinRandomRoom(Lobby{}, std::nullopt));
    r.client.Disconnect();
    EXPECT_FALSE(r.client.IsConnected());
    ASSERT_TRUE(r.ServiceUntilClosed(std::chrono::seconds(1)));
    r.ServiceFor(std::chrono::milliseconds(500));
    EXPECT_EQ(r.closed, std::vector<DisconnectCause>{DisconnectCause::ClientDisconnect});
}

}  // namespace
}  // namespace net
