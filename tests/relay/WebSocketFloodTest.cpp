// Floods of WebSocket frames below the level of messages, against the real program, beside a mixed
// pair whose round trips are compared with their own baseline: pings, unasked pongs, endless
// continuation frames, a message never finished, pings in place of life; and a Hello sent in the same
// packet as the upgrade.
#include <arpa/inet.h>
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>

#include "AttackSupport.h"
#include "MixedRoom.h"

namespace relaytest {
namespace {

// A client frame: masked (with a key of zeros, so the payload goes as it is), FIN and opcode in `first`.
std::string Frame(uint8_t first, std::string_view payload = {}) {
    std::string frame;
    frame += static_cast<char>(first);
    if (payload.size() < 126) {
        frame += static_cast<char>(0x80 | payload.size());
    } else {
        frame += static_cast<char>(0x80 | 126);
        frame += static_cast<char>(payload.size() >> 8);
        frame += static_cast<char>(payload.size() & 0xff);
    }
    frame.append(4, '\0');
    frame += payload;
    return frame;
}
constexpr uint8_t PING = 0x89, PONG = 0x8a, BINARY_PART = 0x02, CONTINUATION = 0x00, BINARY = 0x82;

// A WebSocket client on a bare socket: it says what it is told, frame by frame, never answers a ping,
// and reads the server's frames (the close code among them).
class RawWs {
  public:
    RawWs(uint16_t port, const char* source) {
        fd_ = ConnectFrom(port, source);
        connected_ = fd_ >= 0;
    }
    ~RawWs() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }

    // Sends the upgrade (and `after` in the same write); true once the server switched protocols.
    bool Upgrade(const std::string& after = {}) {
        const std::string request =
            "GET /relay HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
            "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n" +
            after;
        if (!connected_ || !Send(request)) {
            return false;
        }
        const auto deadline = std::chrono::steady_clock::now() + 3s;
        while (in_.find("\r\n\r\n") == std::string::npos && !closed &&
               std::chrono::steady_clock::now() < deadline) {
            Read(10);
        }
        const size_t end = in_.find("\r\n\r\n");
        if (end == std::string::npos || in_.rfind("HTTP/1.1 101", 0) != 0) {
            return false;
        }
        in_.erase(0, end + 4);
        upgraded_ = true;
        Parse();
        return true;
    }
    bool Send(std::string_view bytes) {
        while (!bytes.empty()) {
            const ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n < 0 && errno == EAGAIN) {
                Read(1);
                continue;
            }
            if (n <= 0) {
                closed = true;
                return false;
            }
            bytes.remove_prefix(static_cast<size_t>(n));
        }
        return true;
    }
    // Reads what came within `ms`; notes the end of the connection.
    void Read(int ms) {
        pollfd polled{fd_, POLLIN, 0};
        if (::poll(&polled, 1, ms) <= 0) {
            return;
        }
        char chunk[16384];
        const ssize_t n = ::recv(fd_, chunk, sizeof(chunk), MSG_DONTWAIT);
        if (n <= 0) {
            closed = n == 0 || errno != EAGAIN;
            return;
        }
        in_.append(chunk, static_cast<size_t>(n));
        if (upgraded_) {
            Parse();
        }
    }
    bool WaitClosed(std::chrono::milliseconds timeout) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (!closed && std::chrono::steady_clock::now() < deadline) {
            Read(5);
        }
        return closed;
    }

    bool closed = false;
    std::optional<uint16_t> closeCode;
    std::vector<net::ServerMessage> received;

  private:
    // The server's frames (unmasked, never fragmented by this relay).
    void Parse() {
        while (in_.size() >= 2) {
            const auto byte = [&](size_t i) { return static_cast<uint8_t>(in_[i]); };
            size_t header = 2;
            uint64_t length = byte(1) & 0x7f;
            if (length == 126) {
                header = 4;
                if (in_.size() < header)
                    return;
                length = (uint64_t{byte(2)} << 8) | byte(3);
            } else if (length == 127) {
                return;  // the relay sends nothing so big
            }
            if (in_.size() < header + length) {
                return;
            }
            const std::string_view payload(in_.data() + header, length);
            const uint8_t opcode = byte(0) & 0x0f;
            if (opcode == 0x8 && length >= 2) {
                closeCode = static_cast<uint16_t>((static_cast<uint8_t>(payload[0]) << 8) |
                                                  static_cast<uint8_t>(payload[1]));
            } else if (opcode == 0x2 && length > 0) {
                auto decoded = net::DecodeServerMessage(
                    {reinterpret_cast<const uint8_t*>(payload.data()), payload.size()});
                if (auto* message = std::get_if<net::ServerMessage>(&decoded)) {
                    received.push_back(std::move(*message));
                }
            }
            in_.erase(0, header + length);
        }
    }

    int fd_ = -1;
    bool connected_ = false;
    bool upgraded_ = false;
    std::string in_;
};

std::string EncodedHello(const std::string& nickname) {
    const net::Bytes bytes = net::Encode(net::ClientMessage{HelloFrom(nickname)});
    return std::string(bytes.begin(), bytes.end());
}

std::chrono::microseconds Median(std::vector<std::chrono::microseconds> samples) {
    std::sort(samples.begin(), samples.end());
    return samples.empty() ? std::chrono::microseconds::max() : samples[samples.size() / 2];
}

struct FloodCase {
    const char* name;
    std::string opening;  // sent once after the upgrade
    std::string frame;    // then sent over and over
};

// Each flood from a connection that said Hello, reconnecting whenever it is closed: every connection
// is closed (with 1008, unless the flood's unread bytes make the close a reset) and the pair's median
// round trip stays near its own baseline.
TEST(RelayWebSocketFloodTest, FramesBelowTheMessagesAreCountedAndAFloodIsClosed) {
    const FloodCase cases[] = {
        {"pings", "", Frame(PING)},
        {"pings with a payload", "", Frame(PING, "0123456789")},
        {"pongs nobody asked for", "", Frame(PONG)},
        {"empty continuation frames", Frame(BINARY_PART), Frame(CONTINUATION)},
        {"a message in one-byte frames", Frame(BINARY_PART, "x"), Frame(CONTINUATION, "x")},
    };
    RelayProcess relay("", "");
    ASSERT_TRUE(relay.Ready());
    MixedRoom room(relay.Address(), relay.webPort);
    ASSERT_EQ(room.web.Count<net::RoomJoined>(), 1u);
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        const auto baseline = Median(RoundTrips(room, 60));
        std::atomic<int> connections{0}, closedByPolicy{0}, leftOpen{0};
        std::string burst;
        for (int i = 0; i < 200; ++i) {
            burst += test.frame;
        }
        AttackThread attack([&](const std::atomic<bool>& stop) {
            while (!stop) {
                RawWs flood(relay.webPort, "127.0.0.2");
                if (!flood.Upgrade(Frame(BINARY, EncodedHello("flood")) + test.opening)) {
                    std::this_thread::sleep_for(10ms);
                    continue;
                }
                ++connections;
                while (!stop && !flood.closed && flood.Send(burst)) {
                    flood.Read(0);
                }
                if (stop) {
                    break;
                }
                if (!flood.WaitClosed(2s)) {
                    ++leftOpen;
                } else if (flood.closeCode == 1008) {
                    ++closedByPolicy;
                }
            }
        });
        const auto beside = Median(RoundTrips(room, 120));
        attack.Stop();
        std::fprintf(stderr, "%s: %d connections, %d closed 1008, %d left open; pair p50 %lld -> %lld us\n",
                     test.name, connections.load(), closedByPolicy.load(), leftOpen.load(),
                     static_cast<long long>(baseline.count()), static_cast<long long>(beside.count()));
        EXPECT_GT(closedByPolicy.load(), 0);
        EXPECT_EQ(leftOpen.load(), 0);
        EXPECT_LT(beside, 2 * baseline + 1000us);
    }
    EXPECT_TRUE(relay.process.Running());
}

struct SlowCase {
    const char* name;
    std::string opening;
    std::string frame;  // sent every 400 ms
    std::optional<uint16_t> closeCode;
    std::chrono::milliseconds earliest, latest;  // when the close may come, from the upgrade
};

// Frames that are few but keep nothing alive: a message never finished is closed once its time is up;
// pings in place of messages or pongs do not hold a connection past the peer time-out (2 s here).
TEST(RelayWebSocketFloodTest, FramesThatFinishNothingDoNotKeepAConnection) {
    const SlowCase cases[] = {
        // (pongs for life, or the time-out would come first)
        {"a message never finished", Frame(BINARY_PART, "x"), Frame(CONTINUATION, "x") + Frame(PONG), 1008,
         4500ms, 6500ms},
        {"pings alone", "", Frame(PING), std::nullopt, 1500ms, 3500ms},
        {"empty frames alone", Frame(BINARY_PART), Frame(CONTINUATION), std::nullopt, 1500ms, 3500ms},
    };
    RelayProcess relay("", "");
    ASSERT_TRUE(relay.Ready());
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        RawWs slow(relay.webPort, "127.0.0.3");
        ASSERT_TRUE(slow.Upgrade(Frame(BINARY, EncodedHello("slow")) + test.opening));
        const auto start = std::chrono::steady_clock::now();
        auto next = start;
        while (!slow.closed && std::chrono::steady_clock::now() - start < test.latest + 1s) {
            if (std::chrono::steady_clock::now() >= next) {
                slow.Send(test.frame);
                next += 400ms;
            }
            slow.Read(10);
        }
        const auto after =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
        ASSERT_TRUE(slow.closed);
        EXPECT_GE(after, test.earliest);
        EXPECT_LE(after, test.latest);
        EXPECT_EQ(slow.closeCode, test.closeCode);
    }
}

// A client may send its Hello before the upgrade's answer, in one packet with the request.
TEST(RelayWebSocketFloodTest, AHelloInTheUpgradesPacketIsAnswered) {
    RelayProcess relay("", "");
    ASSERT_TRUE(relay.Ready());
    RawWs eager(relay.webPort, "127.0.0.1");
    ASSERT_TRUE(eager.Upgrade(Frame(BINARY, EncodedHello("eager"))));
    const auto deadline = std::chrono::steady_clock::now() + 3s;
    while (eager.received.empty() && std::chrono::steady_clock::now() < deadline) {
        eager.Read(10);
    }
    ASSERT_FALSE(eager.received.empty());
    EXPECT_TRUE(std::holds_alternative<net::Welcome>(eager.received.front()));
}

}  // namespace
}  // namespace relaytest
