// A client whose connection breaks in a room takes up its session again through the real server on
// loopback: the events of both sides arrive in order, exactly once, and the other side sees only a sign.
#include <gtest/gtest.h>

#include "RelayTestSupport.h"

namespace relaytest {
namespace {

std::vector<int> Numbers(const TestClient& c) {
    std::vector<int> numbers;
    for (const auto& e : c.GameEvents()) {
        numbers.push_back(e.content.at(0).get<int>());
    }
    return numbers;
}

std::vector<int> OneTo(int n) {
    std::vector<int> numbers;
    for (int i = 1; i <= n; ++i) {
        numbers.push_back(i);
    }
    return numbers;
}

TEST(RelayResumeTest, ACutShorterThanTheGraceLosesNothingEitherWay) {
    const struct {
        const char* name;
        uint32_t offlineMs;
        bool roomSeesIt;  // the relay saw the connection break before the client came back
    } cuts[] = {
        {"back before the relay's peer time-out: the new connection takes over", 200, false},
        {"back after it, within the grace", 1600, true},
    };
    for (const auto& cut : cuts) {
        SCOPED_TRACE(cut.name);
        auto options = FastOptions();
        options.resumeGraceMs = 3000;
        ServerThread server(options);
        TestClient a(server.Address());
        TestClient b(server.Address());
        SeatTogether(a, b);
        constexpr int EACH = 40;
        int sentA = 0;
        int sentB = 0;
        bool cutDone = false;
        const auto raise = [](TestClient& c, int& sent) {
            if (sent < EACH && c.client.RaiseEvent(1, nlohmann::json::array({sent + 1}))) {
                ++sent;
            }
        };
        // Both keep raising events, one every few milliseconds, while b's network goes away halfway.
        ASSERT_TRUE(PumpUntil(
            {&a, &b},
            [&] {
                raise(a, sentA);
                raise(b, sentB);
                if (sentB == EACH / 2 && !cutDone) {
                    cutDone = true;
                    b.client.CutConnection(cut.offlineMs);
                    EXPECT_TRUE(b.client.Resuming());
                    raise(b, sentB);  // raised while away: it waits for the resume
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                return sentA == EACH && sentB == EACH && Numbers(a).size() == EACH &&
                       Numbers(b).size() == EACH;
            },
            10000ms))
            << "a got " << Numbers(a).size() << ", b got " << Numbers(b).size() << "; sent " << sentA << "/"
            << sentB << " resuming " << b.client.Resuming() << " closed " << b.closed.size();
        EXPECT_EQ(Numbers(a), OneTo(EACH));
        EXPECT_EQ(Numbers(b), OneTo(EACH));
        EXPECT_TRUE(b.closed.empty());
        EXPECT_TRUE(a.left.empty());
        EXPECT_TRUE(b.client.InRoom());
        if (cut.roomSeesIt) {
            ASSERT_EQ(a.away.size(), 1u);
            EXPECT_EQ(a.away[0].first, b.client.LocalActor());
            EXPECT_LE(a.away[0].second, options.resumeGraceMs);
            EXPECT_EQ(a.back, (std::vector<uint32_t>{b.client.LocalActor()}));
        } else {
            EXPECT_TRUE(a.away.empty());
        }
        server.Stop();
        EXPECT_EQ(server.Counters().resumes, 1u);
    }
}

TEST(RelayResumeTest, ACutLongerThanTheGraceEndsAsADepartureOnBothSides) {
    ServerThread server;  // grace 1 s
    TestClient a(server.Address());
    TestClient b(server.Address());
    SeatTogether(a, b);
    b.client.CutConnection(3500);
    ASSERT_TRUE(PumpUntil(
        {&a, &b}, [&] { return a.left.size() == 1 && b.closed.size() == 1; }, 8000ms));
    EXPECT_EQ(a.away.size(), 1u);
    EXPECT_TRUE(a.back.empty());
    EXPECT_EQ(b.closed[0], net::DisconnectCause::ConnectionLost);
    EXPECT_FALSE(b.client.IsConnected());
    EXPECT_EQ(b.serverErrors.size(), 0u);  // a refused resume is the close, not an error to the game
}

TEST(RelayResumeTest, AGoodbyeIsHeardAtOnceAndNeverResumed) {
    ServerThread server;
    TestClient a(server.Address());
    TestClient b(server.Address());
    SeatTogether(a, b);
    b.client.RaiseEvent(1, nlohmann::json::array({1}));
    b.client.Disconnect();
    ASSERT_TRUE(PumpUntil(
        {&a, &b}, [&] { return a.left.size() == 1; }, 800ms));
    EXPECT_TRUE(a.away.empty());
    EXPECT_EQ(Numbers(a), OneTo(1));
    EXPECT_EQ(b.closed, (std::vector{net::DisconnectCause::ClientDisconnect}));
}

}  // namespace
}  // namespace relaytest
