// The relay server's passes and its start and end.
#include "relay/RelayServer.h"

#include <spdlog/spdlog.h>

#include <algorithm>

#include "relay/MemoryLobby.h"

namespace relay {
namespace {

// ENet peers beyond maxClients, so a client over the limit can still be told the server is full.
constexpr uint32_t SPARE_PEERS = 16;
// The ENet protocol's own ceiling on peers per host; creating a host with more fails.
constexpr uint32_t ENET_MAX_PEERS = 4095;

// Lowers maxClients so that the spare peers still fit under ENet's ceiling: 5000 becomes 4095 - 16
// = 4079, and the host then asks for exactly 4095 peers. Smaller values pass unchanged.
ServerOptions Clamped(ServerOptions options) {
    options.maxClients = std::min(options.maxClients, ENET_MAX_PEERS - SPARE_PEERS);
    return options;
}

// An empty Redis address selects the lobby of a single process; the constructor's cast then leaves
// cluster_ null, which the rest of the class tests.
std::unique_ptr<Lobby> MakeLobby(const ServerOptions& options) {
    if (options.cluster.redis.empty()) {
        return std::make_unique<MemoryLobby>(options.maxRooms, options.seed);
    }
    return std::make_unique<RedisLobby>(options.cluster, options.maxRooms, options.seed);
}

}  // namespace

// Members are initialised in the order the header declares them, and that order matters: options_
// is clamped before anything reads it, counters_ exists before the transports and clients that are
// given it, and lobby_ before cluster_ and clients_. The metrics callbacks capture this, so the
// object must stay where it was built.
RelayServer::RelayServer(ServerOptions options)
    : options_(Clamped(std::move(options))),
      transport_(EnetLimits{options_.maxClients + SPARE_PEERS, options_.peerTimeoutMs, options_.maxPerAddress,
                            options_.handshakeTimeoutMs},
                 WebSocketLimits{options_.peerTimeoutMs, options_.maxPerAddress, options_.handshakeTimeoutMs},
                 counters_.handshakesExpired),
      lobby_(MakeLobby(options_)),
      cluster_(dynamic_cast<RedisLobby*>(lobby_.get())),
      clients_(options_, transport_, *lobby_, counters_),
      metrics_({[this] { return Metrics(); }, [this] { return Unwell(); }}) {}

bool RelayServer::Start() {
    if (!transport_.Enet().Listen(options_.bind, options_.port)) {
        return false;
    }
    // Files and certificate are set before the web port is bound, so the first connection already
    // meets them.
    if (!options_.webDirectory.empty()) {
        auto files = WebFiles::Open(options_.webDirectory);
        if (!files) {
            return false;
        }
        transport_.Web().ServeFiles(std::move(*files));
    }
    if (!options_.tlsCertificate.empty() &&
        !transport_.Web().UseTls(options_.tlsCertificate, options_.tlsKey)) {
        return false;
    }
    if (options_.webPort && !transport_.ListenWeb(options_.bind, *options_.webPort)) {
        return false;
    }
    if (options_.metricsPort) {
        if (!metrics_.Listen(options_.metricsBind, *options_.metricsPort)) {
            return false;
        }
        // Until this is set, Poll skips the metrics server and MetricsPort() reports 0.
        metricsListening_ = true;
    }
    clients_.Begin(std::chrono::steady_clock::now());
    spdlog::info("relay: listening on {}:{} (protocol {}, at most {} clients and {} rooms, {} per address)",
                 options_.bind, Port(), net::PROTOCOL_VERSION, options_.maxClients, options_.maxRooms,
                 options_.maxPerAddress);
    if (cluster_ != nullptr) {
        std::string host = options_.cluster.advertise.empty() ? options_.bind : options_.cluster.advertise;
        if (host == "0.0.0.0") {
            spdlog::warn(
                "relay: listening on every interface without --advertise: other relays send clients "
                "to 127.0.0.1");
            host = "127.0.0.1";
        }
        // Comes after the listeners because it passes on the ports really bound, which differ from
        // the options when those asked for port 0.
        cluster_->Start(host, Port(), WebPort());
    }
    return true;
}

bool RelayServer::ReloadTls() {
    return transport_.Web().ReloadTls();
}

void RelayServer::Run(const std::function<bool()>& stopRequested) {
    while (!stopRequested()) {
        Poll(10);
    }
    Shutdown();
}

void RelayServer::Poll(uint32_t timeoutMs) {
    if (!transport_.Enet().Listening()) {
        return;
    }
    clients_.NoteReadStart(std::chrono::steady_clock::now());
    // The transports hand what arrives to clients_ during this call, and what they return closes
    // the read interval that NoteReadStart opened.
    clients_.NoteReadEnd(transport_.Poll(clients_.Wait(timeoutMs), clients_));
    clients_.Tick();
    lobby_->Tick(std::chrono::steady_clock::now());
    // Answered on the same thread between passes, so Metrics() reads the state without locks.
    if (metricsListening_) {
        metrics_.Poll();
    }
}

void RelayServer::Shutdown() {
    if (!transport_.Enet().Listening()) {
        return;
    }
    spdlog::info("relay: shutting down, telling {} clients", clients_.Count());
    transport_.Shutdown(net::DisconnectReason::ServerShutdown, options_.shutdownGraceMs);
    // Read after the transports have shut down, so whatever was counted during the grace time is
    // in the totals.
    const auto& c = counters_;
    spdlog::info(
        "relay: stopped; connections={} departures={} drops={} messages_in={} events_relayed={} refused={} "
        "rate_limited={} kicked={} server_full={} rooms_created={} rooms_removed={} handshakes_expired={} "
        "hello_timeouts={} redirects={} sessions_held={} resumes={} sessions_expired={}",
        c.connections, c.departures, c.drops, c.messagesIn, c.eventsRelayed, c.refusedMessages, c.rateLimited,
        c.kicked, c.serverFull, c.roomsCreated, c.roomsRemoved, c.handshakesExpired, c.helloTimeouts,
        c.redirects, c.sessionsHeld, c.resumes, c.sessionsExpired);
}

}  // namespace relay
