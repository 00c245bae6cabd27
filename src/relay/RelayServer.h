// The relay server: one ENet host, serviced on one thread, relaying events between the players of rooms.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

#include "net/EnetLibrary.h"
#include "net/Protocol.h"
#include "relay/CreditBucket.h"
#include "relay/LogLimiter.h"
#include "relay/RoomRegistry.h"
#include "relay/ServerOptions.h"

struct _ENetHost;
struct _ENetPeer;
struct _ENetEvent;

namespace relay {

// What the server has seen since it started; logged at shutdown.
struct ServerCounters {
    uint64_t connections = 0;
    uint64_t departures = 0;  // graceful disconnects
    uint64_t drops = 0;       // peers that went silent past the timeout
    uint64_t messagesIn = 0;
    uint64_t eventsRelayed = 0;    // events delivered to a receiver (one per receiver)
    uint64_t refusedMessages = 0;  // malformed, out of range, in the wrong state
    uint64_t rateLimited = 0;      // refused for lack of credit
    uint64_t kicked = 0;
    uint64_t serverFull = 0;
    uint64_t roomsCreated = 0;
    uint64_t roomsRemoved = 0;
    uint64_t handshakesExpired = 0;  // connections dropped before completing their handshake
    uint64_t helloTimeouts = 0;      // connections dropped for not saying Hello in time
    uint64_t joinsDeferred = 0;      // joins left to a later pass by the matchmaking budget
};

class RelayServer {
  public:
    explicit RelayServer(ServerOptions options);
    ~RelayServer();
    RelayServer(const RelayServer&) = delete;
    RelayServer& operator=(const RelayServer&) = delete;

    // Binds the host; false (logged) when the address is bad or taken.
    bool Start();
    // The bound port, the chosen one when the options asked for port 0.
    uint16_t Port() const { return port_; }

    // Services until stopRequested() is true (checked at least every 10 ms), then shuts down.
    void Run(const std::function<bool()>& stopRequested);
    // One pass: waits up to timeoutMs for traffic, handles everything that arrived, sends.
    void Poll(uint32_t timeoutMs);
    // Tells every client the server is stopping, waits up to the grace time for them, closes the host.
    void Shutdown();

    const ServerCounters& Counters() const { return counters_; }
    size_t ClientCount() const { return clients_.size(); }
    size_t RoomCount() const { return rooms_.RoomCount(); }
    // Rooms a join's filter was evaluated on, over all joins: what matchmaking has cost.
    uint64_t FilterTests() const { return rooms_.FilterTests(); }

  private:
    using Clock = std::chrono::steady_clock;
    struct Client {
        Client(ActorId actor, _ENetPeer* peer, std::string address, CreditBucket credits,
               Clock::time_point now)
            : actor(actor),
              peer(peer),
              address(std::move(address)),
              credits(credits),
              floodWindowStart(now) {}

        ActorId actor = 0;
        _ENetPeer* peer = nullptr;
        std::string address;
        CreditBucket credits;
        bool ready = false;
        bool kicked = false;
        std::string gameVersion;
        std::string nickname;
        net::PlayerProperties properties;
        std::string room;  // empty outside a room
        uint32_t strikes = 0;
        uint32_t loggedRefusals = 0;
        Clock::time_point floodWindowStart;
        uint32_t refusedInWindow = 0;  // messages refused for lack of credit since floodWindowStart
        net::Stats lastStats;
        bool joinPending = false;  // its join waits for the matchmaking of a pass
        // What it sent after that join, handled after it; a vector, as an empty deque still allocates.
        std::vector<net::ClientMessage> deferred;
    };
    struct PendingJoin {
        ActorId actor = 0;
        std::variant<net::JoinRandom, net::JoinOrCreate> request;
    };
    // A peer slot seen in the middle of its handshake, and since when.
    struct Handshake {
        bool open = false;
        uint32_t connectId = 0;
        Clock::time_point since;
    };
    struct VersionStats {
        uint32_t online = 0;
        uint32_t inRooms = 0;
    };

    void Dispatch(_ENetEvent& event);
    void OnConnect(_ENetPeer* peer);
    void OnReceive(Client& client, uint8_t channel, uint32_t flags, std::span<const uint8_t> bytes);
    void OnDisconnect(_ENetPeer* peer, uint32_t data);
    // Removes a client that is gone: leaves its room, updates the counts.
    void Forget(ActorId actor);
    void Handle(Client& client, net::ClientMessage message);
    void HandleHello(Client& client, net::Hello hello);
    // Runs queued joins until the pass's matchmaking budget is spent (at least one per pass), so relaying
    // events never waits behind more than that.
    void RunMatchmaking();
    void Join(Client& client, const net::JoinRandom& request);
    void HandleCreateRoom(Client& client, const net::CreateRoom& request);
    // Queues a join (JoinRandom or JoinOrCreate) for the matchmaking pass.
    void QueueJoin(Client& client, std::variant<net::JoinRandom, net::JoinOrCreate> request);
    void JoinOrCreate(Client& client, const net::JoinOrCreate& request);
    void HandleRaiseEvent(Client& client, net::RaiseEvent request);
    void EnterRoom(Client& client, const Room& room);
    void LeaveRoom(Client& client);
    void Refuse(Client& client, net::ErrorCode code, const std::string& message, bool strike);
    void Kick(Client& client, net::DisconnectReason reason, const std::string& why);
    // Sends the changed counts to the next few clients of the current round; false when the round is done.
    bool SendStats();

    // The guards against cheap resource attacks (RelayServerLimits.cpp).
    // Notes how long the server went without reading, so a backlog it built up itself is not held
    // against the clients' rates.
    void NoteServiceGap(Clock::time_point serviceStart);
    // Drops handshakes past their deadline and logs addresses at their connection limit.
    void CheckHandshakes(Clock::time_point now);
    // Drops connections that have not said Hello within their deadline.
    void CheckHellos(Clock::time_point now);
    // At info level, a line of what happened since the last one.
    void LogSummary(Clock::time_point now);

    void Send(Client& client, const net::ServerMessage& message);
    void SendToMembers(const Room& room, ActorId except, const net::ServerMessage& message);
    Client* Find(ActorId actor);
    net::PlayerInfo InfoOf(const Client& client) const;
    net::Stats StatsFor(const std::string& gameVersion) const;

    ServerOptions options_;
    net::EnetLibrary library_;
    _ENetHost* host_ = nullptr;
    uint16_t port_ = 0;
    RoomRegistry rooms_;
    std::unordered_map<ActorId, Client> clients_;
    std::unordered_map<std::string, VersionStats> versionStats_;
    ActorId nextActor_ = 1;
    ServerCounters counters_;
    Clock::time_point nextStats_;
    bool statsRound_ = false;  // a round of statistics is under way
    size_t statsBucket_ = 0;   // the round resumes at this bucket of clients_
    size_t statsBuckets_ = 0;  // clients_'s bucket count when the round started or last restarted

    std::deque<PendingJoin> joins_;                                     // at most one per client
    std::vector<Handshake> handshakes_;                                 // by peer slot
    std::deque<std::pair<ActorId, Clock::time_point>> helloDeadlines_;  // in connection order
    Clock::time_point nextGuardCheck_;
    Clock::time_point lastServiceEnd_;
    Clock::duration stallAllowance_{};  // how far the clients' buckets may exceed their capacity
    Clock::time_point stallAllowanceUntil_;
    Clock::time_point nextSummary_;
    ServerCounters summarized_;  // the counters at the last summary
    LogLimiter rateLog_{20};
    LogLimiter refusalLog_{20};
    LogLimiter kickLog_{20};
    LogLimiter guardLog_{20};
};

}  // namespace relay
