// What the relay shows an operator: /metrics in the text format, and the health /healthz reports.
#include <cstdint>

#include "relay/MetricsText.h"
#include "relay/RelayServer.h"

namespace relay {
namespace {

// Turns the relay's live state into the text of the metrics page and into a health verdict. Both
// functions only read: running totals come mostly from counters_, while present figures are asked
// of the transports, the clients and the lobby at the moment of the call. The RelayServer
// constructor hands both to metrics_ as callbacks. Each metric family is declared once with its
// type and help, then followed by its samples. What concerns Redis appears only when cluster_ is
// set.
constexpr const char* ENET = "enet";
constexpr const char* WEBSOCKET = "websocket";

}  // namespace

std::string RelayServer::Metrics() const {
    const ServerCounters& c = counters_;
    relay::MetricsText out;
    // These two helpers serve families with a single unlabelled sample; a family with labels is
    // declared by hand and gets one sample per label value. The cast to double is exact up to
    // 2^53, so a counter beyond that would be rounded.
    const auto counter = [&out](const char* name, const char* help, uint64_t value) {
        out.Counter(name, help);
        out.Sample(name, static_cast<double>(value));
    };
    const auto gauge = [&out](const char* name, const char* help, double value) {
        out.Gauge(name, help);
        out.Sample(name, value);
    };

    // The version is text for a label, not a quantity, so the sample's value is fixed and the
    // label carries the information.
    out.Gauge("tictactics_relay_info", "The relay's protocol version, as a label; always 1.");
    out.Sample("tictactics_relay_info", 1, {{"protocol", std::to_string(net::PROTOCOL_VERSION)}});

    // Both pairs are filled in one walk over the players, so they describe the same moment and
    // inRooms cannot exceed online. Two ENet players, one of them in a room, and one WebSocket
    // player in a room give online {2, 1} and inRooms {1, 1}.
    uint64_t online[2] = {0, 0};  // ENet, WebSocket
    uint64_t inRooms[2] = {0, 0};
    clients_.ForEachPlayer([&](ConnectionId connection, bool inRoom) {
        // Only the web transport is asked; a connection it does not own counts as ENet.
        const int transport = transport_.Web().Owns(connection) ? 1 : 0;
        ++online[transport];
        inRooms[transport] += inRoom ? 1 : 0;
    });
    out.Gauge("tictactics_relay_players_online", "Players connected that said Hello, by transport.");
    // Both transports are written even at zero, so neither series vanishes when its last player
    // leaves.
    out.Sample("tictactics_relay_players_online", static_cast<double>(online[0]), {{"transport", ENET}});
    out.Sample("tictactics_relay_players_online", static_cast<double>(online[1]), {{"transport", WEBSOCKET}});
    out.Gauge("tictactics_relay_players_in_rooms", "Players in a room, by transport.");
    out.Sample("tictactics_relay_players_in_rooms", static_cast<double>(inRooms[0]), {{"transport", ENET}});
    out.Sample("tictactics_relay_players_in_rooms", static_cast<double>(inRooms[1]),
               {{"transport", WEBSOCKET}});
    // Can exceed the websocket players above, since a socket counts before any upgrade or Hello.
    gauge("tictactics_relay_websocket_connections_open",
          "TCP connections of the web port open now, upgraded to WebSocket or not.",
          static_cast<double>(transport_.Web().OpenSockets()));

    gauge("tictactics_relay_rooms_open", "Rooms this process holds now.",
          static_cast<double>(lobby_->RoomCount()));
    counter("tictactics_relay_rooms_opened_total", "Rooms created.", c.roomsCreated);
    counter("tictactics_relay_rooms_closed_total", "Rooms removed, their last member gone.", c.roomsRemoved);

    counter("tictactics_relay_connections_total", "Connections that completed their handshake.",
            c.connections);
    counter("tictactics_relay_departures_total", "Players that said they were leaving.", c.departures);
    counter("tictactics_relay_drops_total", "Players that went silent past the peer time-out.", c.drops);
    counter("tictactics_relay_messages_received_total", "Protocol messages received.", c.messagesIn);
    counter("tictactics_relay_events_relayed_total", "Events delivered to a receiver, one per receiver.",
            c.eventsRelayed);
    counter("tictactics_relay_sessions_held_total",
            "Players in a room whose connection broke, their seat kept for the grace.", c.sessionsHeld);
    counter("tictactics_relay_resumes_total", "Sessions taken up again on a new connection.", c.resumes);
    counter("tictactics_relay_sessions_expired_total",
            "Held sessions that ended as departures: the grace over, or their queue full.",
            c.sessionsExpired);
    // A present figure asked of the clients, not the session counters subtracted from each other:
    // those only grow, while this one falls again as sessions end or resume.
    gauge("tictactics_relay_sessions_away", "Sessions whose connection broke, waiting for a resume now.",
          static_cast<double>(clients_.HeldSessions()));
    counter("tictactics_relay_redirects_total", "Joins sent to the relay of the cluster holding their room.",
            c.redirects);
    counter("tictactics_relay_joins_deferred_total", "Joins left to a later pass by the matchmaking budget.",
            c.joinsDeferred);

    // One family with a reason label, so the four reasons can be summed or compared in one query.
    out.Counter("tictactics_relay_refusals_total",
                "Messages or connections refused, by reason: rate (no credit left), invalid (malformed, out "
                "of range or in the wrong state; strikes toward a kick), server_full (the cap of players), "
                "connection_cap (WebSocket connections past the cap of all or of one address; ENet ignores "
                "those inside its library, uncounted).");
    out.Sample("tictactics_relay_refusals_total", static_cast<double>(c.rateLimited), {{"reason", "rate"}});
    // The counter behind "invalid" is refusedMessages, which the line logged at shutdown prints as
    // refused.
    out.Sample("tictactics_relay_refusals_total", static_cast<double>(c.refusedMessages),
               {{"reason", "invalid"}});
    out.Sample("tictactics_relay_refusals_total", static_cast<double>(c.serverFull),
               {{"reason", "server_full"}});
    // The web transport keeps this count itself, outside counters_, so it is missing from the
    // totals logged at shutdown.
    out.Sample("tictactics_relay_refusals_total", static_cast<double>(transport_.Web().RefusedConnections()),
               {{"reason", "connection_cap"}});
    counter("tictactics_relay_kicks_total", "Players disconnected for strikes or floods.", c.kicked);
    out.Counter("tictactics_relay_timeouts_total",
                "Connections dropped for a deadline: handshake (not completed in time), hello (no Hello in "
                "time), idle (welcomed but in no room too long).");
    out.Sample("tictactics_relay_timeouts_total", static_cast<double>(c.handshakesExpired),
               {{"stage", "handshake"}});
    out.Sample("tictactics_relay_timeouts_total", static_cast<double>(c.helloTimeouts), {{"stage", "hello"}});
    out.Sample("tictactics_relay_timeouts_total", static_cast<double>(c.idleTimeouts), {{"stage", "idle"}});

    gauge("tictactics_relay_joins_queued", "Joins waiting for a matchmaking pass.",
          static_cast<double>(clients_.QueuedJoins()));
    gauge("tictactics_relay_websocket_queued_bytes",
          "Bytes waiting to be sent over WebSocket, all connections.",
          static_cast<double>(transport_.Web().QueuedBytes()));

    out.Histogram("tictactics_relay_hop_seconds",
                  "From an event's arrival in the relay's client layer to its hand-over to the receivers' "
                  "transport.");
    // relayHop is a whole distribution, not one number, hence Samples where the other families use
    // Sample.
    out.Samples("tictactics_relay_hop_seconds", c.relayHop);

    // A single process leaves these families out instead of reporting zeros, so an alert on
    // redis_up being 0 cannot fire for a relay that uses no Redis.
    if (cluster_ != nullptr) {
        // The same test as in Unwell, so a 0 here and an unhealthy answer have one cause.
        gauge("tictactics_relay_redis_up",
              "1 while the cluster's Redis answers and holds this process's rooms.",
              cluster_->Available() ? 1 : 0);
        out.Histogram("tictactics_relay_redis_call_seconds",
                      "Each Redis command's time to its reply or failure.");
        out.Samples("tictactics_relay_redis_call_seconds", cluster_->Redis().Calls());
        counter("tictactics_relay_redis_failures_total", "Redis commands that got no reply.",
                cluster_->Redis().Failures());
    }
    return out.Text();
}

// Redis is the one dependency judged here, so a relay without a cluster always gets nullopt,
// meaning healthy. Otherwise the returned text is the reason, with the last Redis error appended
// to show the cause.
std::optional<std::string> RelayServer::Unwell() const {
    if (cluster_ != nullptr && !cluster_->Available()) {
        return "redis unavailable: " + cluster_->Redis().LastError();
    }
    return std::nullopt;
}

}  // namespace relay
