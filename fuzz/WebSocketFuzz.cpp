// Fuzzes the relay's WebSocket transport over a real loopback connection: the input's first byte picks
// raw bytes as the HTTP request, or a valid upgrade followed by the rest as raw WebSocket frames. The
// transport must never crash, report only messages within the size cap of connections it announced,
// and close or keep the connection cleanly.
#include <utility>  // before Asio: g++ 12 in C++20 needs it there

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <spdlog/spdlog.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>

#include "relay/WebSocketTransport.h"

namespace {

void Check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

// Checks what the transport reports, and answers a message as the relay's clients would (an echo).
struct Recorder : relay::TransportEvents {
    relay::Transport* transport = nullptr;
    std::set<relay::ConnectionId> open;
    void OnConnected(relay::ConnectionId connection, const std::string&) override {
        Check(open.insert(connection).second);
    }
    void OnMessage(relay::ConnectionId connection, std::span<const uint8_t> bytes, bool) override {
        Check(open.contains(connection));
        Check(bytes.size() <= net::ENET_PACKET_LIMIT);
        transport->Send(connection, net::Error{net::ErrorCode::Malformed, "echo"});
    }
    void OnDisconnected(relay::ConnectionId connection, bool) override { Check(open.erase(connection) == 1); }
};

struct Fixture {
    relay::ConnectionNumbers numbers;
    uint64_t expired = 0;
    relay::WebSocketTransport transport{relay::WebSocketLimits{2000, 4096, 200}, numbers, expired};
    Recorder recorder;
    Fixture() {
        spdlog::set_level(spdlog::level::off);
        Check(transport.Listen("127.0.0.1", 0));
        recorder.transport = &transport;
    }
};

// A connection to the transport, or -1 when the machine has none to give (its ports or the listen
// queue exhausted for a moment): the input is then skipped, it says nothing about the transport.
int Connect(Fixture& fixture) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(fixture.transport.Port());
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    for (int attempt = 0; attempt < 20; ++attempt) {
        const int s = ::socket(AF_INET, SOCK_STREAM, 0);
        if (s < 0) {
            return -1;
        }
        // Closed with a reset, so thousands of runs leave no ports waiting in TIME_WAIT.
        const linger abort{1, 0};
        ::setsockopt(s, SOL_SOCKET, SO_LINGER, &abort, sizeof(abort));
        if (::connect(s, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0) {
            return s;
        }
        ::close(s);
        fixture.transport.Poll(1, fixture.recorder);
    }
    return -1;
}

const std::string UPGRADE =
    "GET /relay HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
    "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Fixture fixture;
    if (size == 0) {
        return 0;
    }
    const int s = Connect(fixture);
    if (s < 0) {
        return 0;
    }
    std::string bytes = (data[0] & 1) != 0 ? UPGRADE : std::string();
    bytes.append(reinterpret_cast<const char*>(data + 1), size - 1);
    ::send(s, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    ::shutdown(s, SHUT_WR);
    // A few passes read it and answer; the connection ends when the client's end is read.
    for (int pass = 0; pass < 8; ++pass) {
        fixture.transport.Poll(0, fixture.recorder);
        char sink[4096];
        while (::recv(s, sink, sizeof(sink), MSG_DONTWAIT) > 0) {
        }
    }
    ::close(s);
    for (int pass = 0; pass < 50 && fixture.transport.OpenSockets() > 0; ++pass) {
        fixture.transport.Poll(1, fixture.recorder);
    }
    return 0;
}
