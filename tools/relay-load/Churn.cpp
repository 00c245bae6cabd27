// Churn: a fixed set of clients, each cycling through connect, Hello, a room of its own and disconnect.
#include "Churn.h"

#include <fmt/format.h>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "net/RelayClient.h"

namespace relayload {

// The callbacks share two tallies: `started` rises before each Connect, and one of the result's
// totals rises when a connection closes. The loop at the end takes their difference as the
// connections still open.
ChurnResult RunChurn(uint16_t port, uint64_t cycles, int concurrency, double timeLimitSeconds) {
    using Clock = std::chrono::steady_clock;
    ChurnResult result;
    uint64_t started = 0;
    const net::Lobby lobby{"customSqlLobby", net::LobbyType::Sql};
    // Declared after the counters and the lobby, so the clients are destroyed before the things
    // their callbacks refer to.
    std::vector<std::unique_ptr<net::RelayClient>> clients;
    for (int i = 0; i < concurrency; ++i) {
        auto client = std::make_unique<net::RelayClient>(
            net::RelaySettings{fmt::format("127.0.0.1:{}", port), net::DEFAULT_PEER_TIMEOUT_MS});
        // The unique_ptr moves into the vector below, but the client keeps its address, so the
        // callbacks can hold this pointer.
        net::RelayClient* c = client.get();
        net::RelayCallbacks callbacks;
        callbacks.onServiceReady = [c, &lobby] {
            net::RoomOptions room;
            room.customRoomProperties = {{"C0", 1500}};
            room.customRoomPropertiesForLobby = {"C0"};
            c->CreateRoom(room, lobby);
        };
        callbacks.onRoomJoined = [c] { c->Disconnect(); };
        callbacks.onConnectionClosed = [c, &result, &started, cycles](net::DisconnectCause cause) {
            ++(cause == net::DisconnectCause::ClientDisconnect ? result.cycles : result.failed);
            // A failed connection uses up a cycle too: with 5 cycles and 2 clients, two start
            // below and three from here, however they end.
            if (started < cycles) {
                ++started;
                c->Connect();
            }
        };
        c->SetCallbacks(std::move(callbacks));
        c->SetGameVersion("2");
        c->SetNickName(fmt::format("churn{}", i));
        c->SetPlayerProperties({{"rating", 1500}});
        clients.push_back(std::move(client));
    }
    const auto start = Clock::now();
    const auto deadline = start + std::chrono::duration<double>(timeLimitSeconds);
    for (auto& client : clients) {
        if (started < cycles) {
            ++started;
            client->Connect();
        }
    }
    // Connections still open at the deadline count in neither total.
    while (result.cycles + result.failed < started && Clock::now() < deadline) {
        for (auto& client : clients) {
            client->Service();
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    result.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return result;
}

}  // namespace relayload
