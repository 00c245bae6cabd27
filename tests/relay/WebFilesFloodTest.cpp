// The relay's file server under load, against the real program beside a mixed pair whose round trips
// are compared with their own baseline: a hundred downloads of a wasm-sized file at once, over and
// over, and a keep-alive connection that asks for a file now and then for ever.
#include <arpa/inet.h>
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>

#include "AttackSupport.h"
#include "MixedRoom.h"
#include "support/TempDir.h"

namespace relaytest {
namespace {

constexpr size_t WASM_BYTES = 3'400'000;

bool SendAll(int fd, std::string_view bytes) {
    return ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
}

std::chrono::microseconds Percentile(std::vector<std::chrono::microseconds> samples, size_t percent) {
    std::sort(samples.begin(), samples.end());
    return samples.empty() ? std::chrono::microseconds::max() : samples[(samples.size() - 1) * percent / 100];
}

struct WebRelay {
    WebRelay() {
        std::ofstream(dir / "index.html") << "<!doctype html><title>t</title>";
        std::ofstream wasm(dir / "tictactics.wasm", std::ios::binary);
        const std::string bytes(WASM_BYTES, 'w');
        wasm << bytes;
    }
    testing_support::TempDir dir;
    RelayProcess relay{"", fmt::format("--web {}", dir.Path().string())};
};

TEST(RelayWebFilesFloodTest, AHundredDownloadsAtOnceLeaveRelayingAlone) {
    constexpr size_t DOWNLOADS = 100;
    WebRelay web;
    ASSERT_TRUE(web.relay.Ready());
    MixedRoom room(web.relay.Address(), web.relay.webPort);
    ASSERT_EQ(room.web.Count<net::RoomJoined>(), 1u);
    const auto baseline = RoundTrips(room, 60);
    std::atomic<size_t> complete{0}, short_{0};
    AttackThread downloads([&](const std::atomic<bool>& stop) {
        struct Download {
            int fd = -1;
            size_t bytes = 0;
        };
        std::vector<Download> open(DOWNLOADS);
        std::vector<char> chunk(1 << 16);
        while (!stop) {
            std::vector<pollfd> polled;
            for (auto& d : open) {
                if (d.fd < 0) {
                    d.fd = ConnectFrom(web.relay.webPort, "127.0.0.4");
                    d.bytes = 0;
                    SendAll(d.fd, "GET /tictactics.wasm HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
                }
                polled.push_back({d.fd, POLLIN, 0});
            }
            ::poll(polled.data(), polled.size(), 10);
            for (size_t i = 0; i < open.size(); ++i) {
                if ((polled[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0) {
                    continue;
                }
                const ssize_t n = ::recv(open[i].fd, chunk.data(), chunk.size(), MSG_DONTWAIT);
                if (n > 0) {
                    open[i].bytes += static_cast<size_t>(n);
                } else if (n == 0 || errno != EAGAIN) {
                    ++(open[i].bytes > WASM_BYTES ? complete : short_);  // the headers come before it
                    ::close(open[i].fd);
                    open[i].fd = -1;
                }
            }
        }
        for (auto& d : open) {
            ::close(d.fd);
        }
    });
    const auto beside = RoundTrips(room, 160);
    downloads.Stop();
    std::fprintf(
        stderr, "%zu downloads of %zu bytes done (%zu short); pair p50 %lld -> %lld, p90 %lld -> %lld us\n",
        complete.load(), WASM_BYTES, short_.load(), static_cast<long long>(Percentile(baseline, 50).count()),
        static_cast<long long>(Percentile(beside, 50).count()),
        static_cast<long long>(Percentile(baseline, 90).count()),
        static_cast<long long>(Percentile(beside, 90).count()));
    EXPECT_GE(complete.load(), DOWNLOADS);
    EXPECT_EQ(short_.load(), 0u);
    EXPECT_LT(Percentile(beside, 50), 2 * Percentile(baseline, 50) + 1000us);
    EXPECT_LT(Percentile(beside, 90), 2 * Percentile(baseline, 90) + 2000us);
}

// A request every 2.5 s, each within the time allowed between requests: the connection is still
// answered "Connection: close" once it is old, and closed.
TEST(RelayWebFilesFloodTest, AKeepAliveTrickleIsNotHeldForEver) {
    WebRelay web;
    ASSERT_TRUE(web.relay.Ready());
    const int fd = ConnectFrom(web.relay.webPort, "127.0.0.5");
    ASSERT_GE(fd, 0);
    const auto start = std::chrono::steady_clock::now();
    size_t answers = 0;
    bool closed = false;
    std::string in;
    while (!closed && std::chrono::steady_clock::now() - start < 30s) {
        if (!SendAll(fd, "GET / HTTP/1.1\r\nHost: x\r\n\r\n")) {
            break;
        }
        const auto next = std::chrono::steady_clock::now() + 2500ms;
        while (!closed && std::chrono::steady_clock::now() < next) {
            pollfd polled{fd, POLLIN, 0};
            if (::poll(&polled, 1, 10) > 0) {
                char chunk[4096];
                const ssize_t n = ::recv(fd, chunk, sizeof(chunk), MSG_DONTWAIT);
                closed = n == 0 || (n < 0 && errno != EAGAIN);
                if (n > 0) {
                    in.append(chunk, static_cast<size_t>(n));
                }
            }
        }
        for (size_t at; (at = in.find("HTTP/1.1 200")) != std::string::npos; in.erase(0, at + 1)) {
            ++answers;
        }
    }
    ::close(fd);
    const auto held =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start);
    EXPECT_TRUE(closed) << "held " << held.count() << " s";
    EXPECT_GE(answers, 3u);  // kept alive while young
    EXPECT_LE(held, 15s);
}

}  // namespace
}  // namespace relaytest
