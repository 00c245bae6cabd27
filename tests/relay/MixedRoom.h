// A WebSocket peer and an ENet client seated in one room of the relay, the pair the WebSocket tests
// watch while strangers misbehave, and the small steps that get them there.
#pragma once

#include <arpa/inet.h>
#include <fmt/format.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "RelayTestSupport.h"
#include "WsPeer.h"

namespace relaytest {

inline relay::ServerOptions WebOptions() {
    auto options = FastOptions();
    options.webPort = 0;
    return options;
}

inline net::Hello HelloFrom(const std::string& nickname) {
    return {net::PROTOCOL_VERSION, "2", nickname, {{"rating", 1500}}};
}

// A WebSocket peer that said Hello and was welcomed.
inline void Greet(WsPeer& peer, const std::string& nickname) {
    ASSERT_TRUE(peer.Connect());
    peer.Send(HelloFrom(nickname));
    ASSERT_TRUE(peer.Pump([&] { return peer.Count<net::Welcome>() == 1; }));
}

inline const net::Event* LastEvent(const WsPeer& peer) {
    for (auto it = peer.received.rbegin(); it != peer.received.rend(); ++it) {
        if (auto* event = std::get_if<net::Event>(&*it)) {
            return event;
        }
    }
    return nullptr;
}

// An ENet client and a WebSocket peer seated in one room: the client created it, the peer joined.
struct MixedRoom {
    explicit MixedRoom(ServerThread& server) : MixedRoom(server.Address(), server.WebPort()) {}
    MixedRoom(const std::string& enetAddress, uint16_t webPort) : enet(enetAddress), web(webPort) {
        enet.Start("2", "desk", 1500);
        EXPECT_TRUE(PumpUntil({&enet}, [&] { return enet.ready == 1; }));
        enet.client.CreateRoom(GameRoom(1500), SQL_LOBBY);
        EXPECT_TRUE(PumpUntil({&enet}, [&] { return enet.roomsJoined == 1; }));
        Greet(web, "phone");
        web.Send(net::JoinRandom{SQL_LOBBY, "C0 BETWEEN 1450 AND 1550"});
        EXPECT_TRUE(web.Pump([&] {
            enet.client.Service();
            return web.Count<net::RoomJoined>() == 1 && enet.entered.size() == 1;
        }));
    }
    // Services both until done() or the timeout.
    bool Pump(const std::function<bool()>& done, std::chrono::milliseconds timeout = 3000ms) {
        return web.Pump(
            [&] {
                enet.client.Service();
                return done();
            },
            timeout);
    }
    // Pumps another peer until done(), keeping the room's two serviced meanwhile.
    bool PumpBeside(WsPeer& other, const std::function<bool()>& done,
                    std::chrono::milliseconds timeout = 3000ms) {
        return other.Pump(
            [&] {
                enet.client.Service();
                web.Poll();
                return done();
            },
            timeout);
    }

    // An event from the page to the desktop and one back; how long that took, or nullopt when one of
    // them did not arrive within the timeout.
    std::optional<std::chrono::microseconds> RoundTrip(std::chrono::milliseconds timeout = 3000ms) {
        const auto start = std::chrono::steady_clock::now();
        const size_t before = enet.GameEvents().size();
        web.Send(net::RaiseEvent{7, nlohmann::json::array({++rounds})});
        if (!Pump([&] { return enet.GameEvents().size() == before + 1; }, timeout)) {
            return std::nullopt;
        }
        enet.client.RaiseEvent(8, nlohmann::json::array({rounds}));
        if (!Pump(
                [&] {
                    return LastEvent(web) != nullptr &&
                           LastEvent(web)->content == nlohmann::json::array({rounds}) &&
                           LastEvent(web)->code == 8;
                },
                timeout)) {
            return std::nullopt;
        }
        return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() -
                                                                     start);
    }

    TestClient enet;
    WsPeer web;
    int rounds = 0;
};

// A plain TCP connection from `source` to the web port, or -1.
inline int ConnectFrom(uint16_t port, const char* source) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    inet_pton(AF_INET, source, &local.sin_addr);
    sockaddr_in server{};
    server.sin_family = AF_INET;
    server.sin_port = htons(port);
    server.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof(local)) != 0 ||
        ::connect(fd, reinterpret_cast<sockaddr*>(&server), sizeof(server)) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// `rounds` round trips of the pair, 40 a second (under its message rate), all of which must arrive.
inline std::vector<std::chrono::microseconds> RoundTrips(MixedRoom& room, int rounds) {
    std::vector<std::chrono::microseconds> trips;
    for (int i = 0; i < rounds; ++i) {
        const auto trip = room.RoundTrip();
        EXPECT_TRUE(trip.has_value()) << "round " << i << " lost";
        if (!trip) {
            break;
        }
        trips.push_back(*trip);
        room.Pump([] { return false; }, std::chrono::milliseconds(25) -
                                            std::chrono::duration_cast<std::chrono::milliseconds>(*trip));
    }
    return trips;
}

// The relay program on free ports, its WebSocket endpoint answering; `prefix` runs before it in a shell.
struct RelayProcess {
    RelayProcess(const std::string& prefix, const std::string& options)
        : port(FreeUdpPort()),
          webPort(FreeTcpPort()),
          process(
              {"/bin/sh", "-c",
               fmt::format("{} exec {} --port {} --web-port {} --peer-timeout-ms 2000 --log-level warn {}",
                           prefix, RELAY_EXECUTABLE, port, webPort, options)}) {}
    // Waits until a WebSocket peer is welcomed.
    bool Ready() {
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (std::chrono::steady_clock::now() < deadline) {
            WsPeer probe(webPort);
            if (probe.Connect("/relay", 1000ms)) {
                probe.Send(HelloFrom("probe"));
                if (probe.Pump([&] { return probe.Count<net::Welcome>() == 1; })) {
                    return true;
                }
            }
            std::this_thread::sleep_for(50ms);
        }
        return false;
    }
    std::string Address() const { return fmt::format("127.0.0.1:{}", port); }

    uint16_t port;
    uint16_t webPort;
    ChildProcess process;
};

}  // namespace relaytest
