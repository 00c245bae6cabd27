// The relay server put together: the transports (ENet, and WebSocket when asked for) hand messages to the
// clients, which act on the lobby (in memory, or a cluster's in Redis); serviced on one thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "relay/Clients.h"
#include "relay/Lobby.h"
#include "relay/MetricsServer.h"
#include "relay/RedisLobby.h"
#include "relay/ServerCounters.h"
#include "relay/ServerOptions.h"
#include "relay/Transports.h"

namespace relay {

class RelayServer {
  public:
    explicit RelayServer(ServerOptions options);
    RelayServer(const RelayServer&) = delete;
    RelayServer& operator=(const RelayServer&) = delete;

    // Binds the host; false (logged) when the address is bad or taken.
    bool Start();
    // The bound port, the chosen one when the options asked for port 0.
    uint16_t Port() const { return transport_.Enet().Port(); }
    // The bound TCP port of WebSocket, 0 without one.
    uint16_t WebPort() const { return transport_.Web().Listening() ? transport_.Web().Port() : 0; }
    // The bound TCP port of the metrics, 0 without one.
    uint16_t MetricsPort() const { return metricsListening_ ? metrics_.Port() : 0; }

    // Reads the web port's certificate and key again: the next connections get them, open ones keep
    // theirs; on failure (logged) the ones in use stay.
    bool ReloadTls();
    // Services until stopRequested() is true (checked at least every 10 ms), then shuts down.
    void Run(const std::function<bool()>& stopRequested);
    // One pass: waits up to timeoutMs for traffic, handles everything that arrived, sends.
    void Poll(uint32_t timeoutMs);
    // Tells every client the server is stopping, waits up to the grace time for them, closes the host.
    void Shutdown();

    const ServerCounters& Counters() const { return counters_; }
    size_t ClientCount() const { return clients_.Count(); }
    size_t RoomCount() const { return lobby_->RoomCount(); }
    // Rooms a join's filter was evaluated on, over all joins: what matchmaking has cost.
    uint64_t FilterTests() const { return lobby_->FilterTests(); }
    // The cluster's lobby; null for a single process.
    const RedisLobby* Cluster() const { return cluster_; }
    // What /metrics shows (RelayMetrics.cpp), and why /healthz would answer 503, or none.
    std::string Metrics() const;
    std::optional<std::string> Unwell() const;

  private:
    ServerOptions options_;
    ServerCounters counters_;
    Transports transport_;
    std::unique_ptr<Lobby> lobby_;
    RedisLobby* cluster_ = nullptr;  // lobby_, when it is a cluster's
    Clients clients_;
    MetricsServer metrics_;
    bool metricsListening_ = false;
};

}  // namespace relay
