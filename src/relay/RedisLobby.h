// The lobby of a cluster: the rooms this process holds live here, with their members; Redis holds every
// process's rooms for matchmaking (LobbyScript.cpp), the heartbeats and the counts. A join whose room
// another process holds is answered with a Redirect there and a token for the seat kept. While Redis
// cannot be reached, rooms here go on, matchmaking is refused as Unavailable, and once it is back this
// process puts its rooms into the lobby again.
#pragma once

#include <chrono>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "relay/ClusterOptions.h"
#include "relay/Lobby.h"
#include "relay/RedisConnection.h"
#include "relay/VersionCounts.h"

namespace relay {

class RedisLobby : public Lobby {
  public:
    using Clock = std::chrono::steady_clock;

    // `options.redis` is HOST:PORT as net::ParseServerAddress reads it; nothing is sent before Start.
    RedisLobby(const ClusterOptions& options, uint32_t maxRooms, uint64_t seed);

    // Announces this process at host:port and its WebSocket port (0: none), where other relays send its
    // clients, and begins the heartbeat; false (logged) when Redis cannot be reached now, which is
    // retried in Tick.
    bool Start(const std::string& host, uint16_t port, uint16_t webPort = 0);
    // The process's name in the lobby, random for each start.
    const std::string& ProcessId() const { return processId_; }
    // True while Redis answers.
    bool Available() const { return redis_.Connected() && published_; }
    const RedisConnection& Redis() const { return redis_; }

    std::variant<const Room*, Refusal> Create(ActorId creator, const std::string& gameVersion,
                                              const net::CreateRoom& request) override;
    std::variant<const Room*, net::Redirect, Refusal> JoinRandom(ActorId client,
                                                                 const std::string& gameVersion,
                                                                 const net::JoinRandom& request) override;
    std::variant<Placement, net::Redirect, Refusal> JoinOrCreate(ActorId client,
                                                                 const std::string& gameVersion,
                                                                 const net::JoinOrCreate& request) override;
    std::variant<const Room*, Refusal> ClaimSeat(ActorId client, const std::string& gameVersion,
                                                 const std::string& token) override;
    void GiveBackSeat(const std::string& token) override;
    std::variant<const Room*, Refusal> CreatePrivate(ActorId creator, const std::string& gameVersion,
                                                     const net::CreatePrivate& request) override;
    std::variant<const Room*, net::Redirect, Refusal> JoinByCode(ActorId client,
                                                                 const std::string& gameVersion,
                                                                 const std::string& code) override;
    void SetOpen(const std::string& roomName, bool isOpen) override;
    Departure Leave(ActorId member, const std::string& roomName) override;
    const Room* Find(const std::string& roomName) const override;

    void PlayerOnline(const std::string& gameVersion) override { counts_.Online(gameVersion); }
    void PlayerOffline(const std::string& gameVersion) override { counts_.Offline(gameVersion); }
    // This process's counts now plus the other processes' at their last heartbeat.
    net::Stats StatsFor(const std::string& gameVersion) const override;

    // The heartbeat, kept seats given up, processes gone silent swept out, reconnecting to Redis.
    void Tick(Clock::time_point now) override;

    size_t RoomCount() const override { return rooms_.size(); }
    uint64_t FilterTests() const override { return 0; }  // filters run in Redis

  private:
    // What one run of the lobby script answered: its first word and the rest.
    struct Answer {
        std::string word;
        RedisReply reply;
    };
    // The script's reply for these arguments after op, prefix and process; a Refusal when Redis
    // cannot be reached (matchmaking is then unavailable) or the script failed.
    std::variant<Answer, Refusal> Run(const std::string& op, std::vector<std::string> args);
    // The Redis key of a lobby: version and name length-prefixed, so no two lobbies share one.
    std::string LobbyKey(const std::string& gameVersion, const net::Lobby& lobby) const;
    // The room's creation fields for the script.
    nlohmann::json RoomJson(const net::CreateRoom& request) const;
    // What a join's answer means here: a seat in a room of this process, a new room, or a redirect.
    std::variant<Placement, net::Redirect, Refusal> Outcome(ActorId client, const std::string& gameVersion,
                                                            const net::CreateRoom& room, const Answer& answer,
                                                            const std::string& token);
    // A join's script run, as the join's answer: a room of this process, a redirect or a refusal.
    std::variant<const Room*, net::Redirect, Refusal> Joined(ActorId client, const std::string& gameVersion,
                                                             const std::variant<Answer, Refusal>& run,
                                                             const std::string& token);
    // Runs an update of this process's own room; on failure the lobby is rebuilt once Redis is back.
    void Update(const std::string& op, std::vector<std::string> args);
    // Redis stopped answering: matchmaking is unavailable until it is back and the rooms are published.
    void Lost();
    // How old the heartbeat of a room's owner may be for a search to send a client there (ms).
    uint32_t MaxBeatAge() const;
    Room* MakeRoom(const std::string& name, ActorId creator, const std::string& gameVersion,
                   const net::CreateRoom& request);
    void Seat(ActorId client, Room& room);
    bool Beat(Clock::time_point now);
    // Writes every room of this process into the lobby, replacing what it held of them.
    bool Publish();

    ClusterOptions options_;
    uint32_t maxRooms_;
    std::mt19937_64 random_;
    std::string processId_;
    std::string prefix_ = "tt:";
    std::string info_;  // this process's address, as other processes read it from its heartbeat
    RedisConnection redis_;
    bool started_ = false;
    bool published_ = false;  // the lobby holds this process's rooms as they are
    Clock::time_point nextBeat_;
    Clock::time_point nextConnect_;
    Clock::duration reconnectInterval_ = std::chrono::milliseconds(500);
    uint64_t nextRoomNumber_ = 1;
    std::map<std::string, std::unique_ptr<Room>, std::less<>> rooms_;
    VersionCounts counts_;
    std::unordered_map<std::string, net::Stats> others_;  // the other processes' counts, summed
};

}  // namespace relay
