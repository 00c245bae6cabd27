// A simulated player of the load run, whatever its transport: the game's connect and matchmaking steps,
// then pings (as room master) or pongs, and what the run's players share.
#pragma once

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "LoadStats.h"
#include "net/Protocol.h"

namespace relayload {

using Clock = std::chrono::steady_clock;

constexpr uint8_t PING = 1;
constexpr uint8_t PONG = 2;
inline const net::Lobby LOBBY{"customSqlLobby", net::LobbyType::Sql};

enum class Phase { Connect, Match, Exchange, Done };

inline int64_t NowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

struct Shared {
    std::atomic<Phase> phase{Phase::Connect};
    std::atomic<int> ready{0};
    std::atomic<int> paired{0};
    std::atomic<int> finishedHosts{0};
    std::atomic<int> retries{0};
    std::atomic<int> closed{0};    // connections that ended after the players were ready
    std::atomic<int> partners{0};  // partners that left a room

    Clock::time_point matchStart;
    Clock::time_point arrivalsDone;
    Clock::time_point exchangeStart;
    std::chrono::milliseconds arrivalSpacing{0};
    int pingsPerHost = 0;
    double pingsPerSecond = 10;
    bool oneStep = false;
    int window = 0;
};

// One player: the game's connect and matchmaking steps, then pings (as room master) or pongs. What it
// sends goes through its transport (the subclasses); what arrives comes back through the On... calls.
class LoadPlayer {
  public:
    LoadPlayer(int index, int32_t rating, Shared& shared, uint64_t seed)
        : index_(index), rating_(rating), shared_(shared), random_(seed) {}
    virtual ~LoadPlayer() = default;

    // Acts on time: arrival, a search again, due pings.
    void Tick(Clock::time_point now) {
        Phase phase = shared_.phase.load();
        if (phase == Phase::Match) {
            if (!searching_ && !InRoom() && now >= shared_.matchStart + shared_.arrivalSpacing * index_) {
                searching_ = true;
                window_ = 50;
                if (!matched_) {
                    searchStart_ = now;
                }
                Join();
            } else if (InRoom() && !paired_ && now >= shared_.arrivalsDone && now >= joinedAt_ + backoff_) {
                // Two searches that crossed can leave two lonely creators: search again, as a player would.
                SendLeave();
                shared_.retries.fetch_add(1);
                backoff_ = std::chrono::milliseconds(std::uniform_int_distribution<int>(200, 1500)(random_));
                window_ = 450;
                Join();
            }
        } else if (phase == Phase::Exchange) {
            if (!exchangeSeen_) {
                exchangeSeen_ = true;
                host_ = paired_ && IsMaster();  // a room counts as formed when the exchange starts
            }
            if (host_) {
                SendDuePings(now);
            }
        }
    }

    bool Paired() const { return paired_; }
    bool Host() const { return host_; }
    uint64_t PingsSent() const { return pingsSent_; }
    // From the first search to the room joined; none when it never joined one.
    std::optional<uint32_t> MatchUs() const {
        return matched_ ? std::optional<uint32_t>(matchUs_) : std::nullopt;
    }
    uint64_t PongsSent() const { return pongsSent_; }
    const SequenceCheck& Pings() const { return pings_; }
    const SequenceCheck& Pongs() const { return pongs_; }
    std::vector<uint32_t>& RoundTrips() { return roundTrips_; }
    Clock::time_point LastReceive() const { return lastReceive_; }

  protected:
    virtual void SendJoin(const std::optional<std::string>& filter) = 0;
    virtual void SendJoinOrCreate(const std::vector<std::optional<std::string>>& filters,
                                  const net::CreateRoom& room) = 0;
    virtual void SendCreate(const net::CreateRoom& room) = 0;
    virtual void SendLeave() = 0;
    virtual void SendRoomClosed() = 0;
    virtual bool SendEvent(uint8_t code, const nlohmann::json& content) = 0;
    virtual void Flush() = 0;
    virtual bool InRoom() const = 0;
    virtual bool IsMaster() const = 0;

    int Index() const { return index_; }
    int32_t Rating() const { return rating_; }
    Phase CurrentPhase() const { return shared_.phase.load(); }

    void OnReady() { shared_.ready.fetch_add(1); }
    void OnClosed(const std::string& cause) {
        shared_.closed.fetch_add(1);
        spdlog::warn("load{}: connection closed ({})", index_, cause);
    }
    void OnOpponentLeft() { shared_.partners.fetch_add(1); }
    void OnCreateFailed(int code, const std::string& message) {
        spdlog::warn("load{}: search failed ({}): {}", index_, code, message);
        searching_ = false;  // searched again on the next tick
    }
    void OnRoomJoined(bool full) {
        joinedAt_ = Clock::now();
        if (!matched_) {
            matched_ = true;
            matchUs_ = static_cast<uint32_t>(
                std::chrono::duration_cast<std::chrono::microseconds>(joinedAt_ - searchStart_).count());
        }
        if (full) {
            MarkPaired();
        }
    }
    void OnOpponentEntered() {
        SendRoomClosed();  // the master closes its full room
        Flush();
        MarkPaired();
    }
    void OnJoinFailed() {
        if (window_ >= 401) {
            SendCreate(Room());
            Flush();
            return;
        }
        window_ += 50;
        Join();
    }
    void OnEvent(uint8_t code, const nlohmann::json& content) {
        if ((code != PING && code != PONG) || !content.is_array() || content.size() != 2) {
            return;
        }
        lastReceive_ = Clock::now();
        auto sequence = content[0].get<uint32_t>();
        if (code == PING) {
            pings_.Receive(sequence);
            SendEvent(PONG, content);
            Flush();
            ++pongsSent_;
            return;
        }
        pongs_.Receive(sequence);
        roundTrips_.push_back(static_cast<uint32_t>((NowNs() - content[1].get<int64_t>()) / 1000));
        if (pongs_.Unique() == static_cast<uint64_t>(shared_.pingsPerHost)) {
            shared_.finishedHosts.fetch_add(1);
        }
    }

  private:
    void Join() {
        if (shared_.oneStep) {
            std::vector<std::optional<std::string>> filters;
            for (int window = 50; window <= 400; window += 50) {
                filters.emplace_back(fmt::format("C0 BETWEEN {} AND {}", rating_ - window, rating_ + window));
            }
            filters.emplace_back();
            SendJoinOrCreate(filters, Room());
            Flush();
            return;
        }
        std::optional<std::string> filter;
        if (window_ <= 400) {
            filter = fmt::format("C0 BETWEEN {} AND {}", rating_ - window_, rating_ + window_);
        }
        SendJoin(filter);
        Flush();
    }

    net::CreateRoom Room() const {
        net::CreateRoom room;
        room.properties = {{"C0", rating_}};
        room.lobbyProperties = {"C0"};
        room.lobby = LOBBY;
        return room;
    }

    void MarkPaired() {
        if (!paired_) {
            paired_ = true;
            shared_.paired.fetch_add(1);
        }
    }

    void SendDuePings(Clock::time_point now) {
        uint64_t due = 0;
        if (shared_.window > 0) {
            // Refilled here, on the thread's pass, never from inside Service(): a pair answered within the
            // same Service() would keep it reading and starve the thread's other players.
            due = now >= shared_.exchangeStart ? pongs_.Unique() + shared_.window : 0;
        } else {
            auto elapsed = std::chrono::duration<double>(now - shared_.exchangeStart).count();
            due = static_cast<uint64_t>(std::max(0.0, elapsed * shared_.pingsPerSecond + phase_));
        }
        due = std::min<uint64_t>(due, shared_.pingsPerHost);
        bool sent = false;
        while (pingsSent_ < due) {
            sent |= SendEvent(PING, nlohmann::json::array({pingsSent_, NowNs()}));
            ++pingsSent_;
        }
        if (sent) {
            Flush();
        }
    }

    int index_;
    // Each pair pings at its own offset within the period, so the load is steady rather than in bursts.
    double phase_ = 1.0 - std::fmod(index_ * 0.6180339887, 1.0);
    int32_t rating_;
    Shared& shared_;
    std::mt19937 random_;
    bool searching_ = false;
    bool paired_ = false;
    bool exchangeSeen_ = false;
    bool host_ = false;
    int window_ = 50;
    Clock::time_point joinedAt_;
    Clock::time_point searchStart_;
    bool matched_ = false;
    uint32_t matchUs_ = 0;
    std::chrono::milliseconds backoff_{1000};
    uint64_t pingsSent_ = 0;
    uint64_t pongsSent_ = 0;
    SequenceCheck pings_;
    SequenceCheck pongs_;
    std::vector<uint32_t> roundTrips_;
    Clock::time_point lastReceive_;
};

}  // namespace relayload
