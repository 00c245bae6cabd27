// Crowds of TCP connections at the relay's web port, against the real program: ten thousand idle
// connections from a hundred addresses, and more connections than the process may open files. The
// relay keeps serving an honest pair meanwhile, refuses what it cannot hold, and sheds the idle.
#include <arpa/inet.h>
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>

#include "MixedRoom.h"

namespace relaytest {
namespace {

constexpr auto HONEST_P99 = std::chrono::milliseconds(50);

// Plain TCP connections that never send a byte, each from one of `addresses` loopback addresses.
class IdleCrowd {
  public:
    IdleCrowd(uint16_t port, size_t count, int addresses) {
        for (size_t i = 0; i < count; ++i) {
            const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            if (s < 0) {
                break;
            }
            sockaddr_in local{};
            local.sin_family = AF_INET;
            local.sin_addr.s_addr =
                htonl(0x7f000002 + static_cast<uint32_t>(i % addresses));  // 127.0.0.2 and up
            sockaddr_in server{};
            server.sin_family = AF_INET;
            server.sin_port = htons(port);
            server.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            if (::bind(s, reinterpret_cast<sockaddr*>(&local), sizeof(local)) != 0 ||
                ::connect(s, reinterpret_cast<sockaddr*>(&server), sizeof(server)) != 0) {
                ::close(s);
                continue;
            }
            sockets_.push_back(s);
        }
    }
    ~IdleCrowd() {
        for (int s : sockets_) {
            ::close(s);
        }
    }
    size_t Size() const { return sockets_.size(); }
    // Connections the relay has closed (their read side at its end).
    size_t Closed() {
        std::vector<pollfd> polled;
        for (int s : sockets_) {
            polled.push_back({s, POLLIN, 0});
        }
        ::poll(polled.data(), polled.size(), 0);
        return static_cast<size_t>(std::count_if(polled.begin(), polled.end(), [](const pollfd& p) {
            return (p.revents & (POLLIN | POLLHUP | POLLERR)) != 0;
        }));
    }

  private:
    std::vector<int> sockets_;
};

std::chrono::microseconds P99(std::vector<std::chrono::microseconds> samples) {
    std::sort(samples.begin(), samples.end());
    return samples.empty() ? std::chrono::microseconds::max() : samples[(samples.size() - 1) * 99 / 100];
}

// Round trips of the room while the crowd stands; all must arrive.
std::vector<std::chrono::microseconds> Exchange(MixedRoom& room, int rounds) {
    std::vector<std::chrono::microseconds> trips;
    for (int i = 0; i < rounds; ++i) {
        auto trip = room.RoundTrip();
        EXPECT_TRUE(trip.has_value()) << "round " << i << " lost";
        if (!trip) {
            break;
        }
        trips.push_back(*trip);
    }
    return trips;
}

TEST(RelayWebSocketCrowdTest, TenThousandIdleConnectionsLeaveThePairPlayingAndAreShed) {
    constexpr size_t CROWD = 10000;
    rlimit files{};
    getrlimit(RLIMIT_NOFILE, &files);
    files.rlim_cur = files.rlim_max;
    setrlimit(RLIMIT_NOFILE, &files);
    if (files.rlim_cur < CROWD + 200) {
        GTEST_SKIP() << "this process may open only " << files.rlim_cur << " files";
    }
    RelayProcess relay("", "--handshake-timeout-ms 6000");
    ASSERT_TRUE(relay.Ready());
    MixedRoom room(relay.Address(), relay.webPort);
    ASSERT_EQ(room.web.Count<net::RoomJoined>(), 1u);
    const auto start = std::chrono::steady_clock::now();
    IdleCrowd crowd(relay.webPort, CROWD, 100);  // 100 per address, under its limit
    std::fprintf(stderr, "%zu idle connections opened in %lld ms\n", crowd.Size(),
                 static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                            std::chrono::steady_clock::now() - start)
                                            .count()));
    ASSERT_EQ(crowd.Size(), CROWD);
    const auto trips = Exchange(room, 100);
    std::fprintf(stderr, "beside them: round-trip p99 %lld us of %zu\n",
                 static_cast<long long>(P99(trips).count()), trips.size());
    EXPECT_LT(P99(trips), HONEST_P99);
    // A newcomer gets in beside them.
    WsPeer late(relay.webPort);
    Greet(late, "late");
    // Past their upgrade deadline they are all closed.
    EXPECT_TRUE(room.Pump([&] { return crowd.Closed() == CROWD; }, 20000ms)) << crowd.Closed() << " closed";
    EXPECT_TRUE(room.RoundTrip().has_value());
}

TEST(RelayWebSocketCrowdTest, PastTheFileLimitConnectionsAreRefusedCleanly) {
    // 256 files: about 190 connections; 400 more than that are refused at once, not queued or crashed on.
    RelayProcess relay("ulimit -n 256 &&", "--handshake-timeout-ms 1500");
    ASSERT_TRUE(relay.Ready());
    MixedRoom room(relay.Address(), relay.webPort);
    IdleCrowd crowd(relay.webPort, 600, 10);
    ASSERT_EQ(crowd.Size(), 600u);
    EXPECT_TRUE(room.Pump([&] { return crowd.Closed() >= 400; }, 3000ms)) << crowd.Closed() << " closed";
    EXPECT_LT(crowd.Closed(), 600u) << "nothing held";
    // The pair, already connected, plays on; once the idle are shed, newcomers get in again.
    EXPECT_TRUE(room.RoundTrip().has_value());
    EXPECT_TRUE(room.Pump([&] { return crowd.Closed() == 600; }, 10000ms));
    WsPeer late(relay.webPort);
    Greet(late, "late");
    EXPECT_TRUE(relay.process.Running());
}

}  // namespace
}  // namespace relaytest
