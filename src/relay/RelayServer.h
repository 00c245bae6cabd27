// The relay server: one ENet host, serviced on one thread, relaying events between the players of rooms.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>

#include "net/EnetLibrary.h"
#include "net/Protocol.h"
#include "relay/CreditBucket.h"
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

  private:
    using Clock = std::chrono::steady_clock;
    struct Client {
        Client(ActorId actor, _ENetPeer* peer, std::string address, CreditBucket credits)
            : actor(actor), peer(peer), address(std::move(address)), credits(credits) {}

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
        uint32_t refusedInARow = 0;
        net::Stats lastStats;
    };
    struct VersionStats {
        uint32_t online = 0;
        uint32_t inRooms = 0;
    };

    void Dispatch(_ENetEvent& event);
    void OnConnect(_ENetPeer* peer);
    void OnReceive(Client& client, uint8_t channel, uint32_t flags, std::span<const uint8_t> bytes);
    void OnDisconnect(_ENetPeer* peer, uint32_t data);
    void Handle(Client& client, net::ClientMessage message);
    void HandleHello(Client& client, net::Hello hello);
    void HandleJoinRandom(Client& client, const net::JoinRandom& request);
    void HandleCreateRoom(Client& client, const net::CreateRoom& request);
    void HandleRaiseEvent(Client& client, net::RaiseEvent request);
    void EnterRoom(Client& client, const Room& room);
    void LeaveRoom(Client& client);
    void Refuse(Client& client, net::ErrorCode code, const std::string& message, bool strike);
    void Kick(Client& client, net::DisconnectReason reason, const std::string& why);
    // Sends the changed counts to the next few clients of the current round; false when the round is done.
    bool SendStats();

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
};

}  // namespace relay
