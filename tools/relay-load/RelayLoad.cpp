// Simulated players on net::RelayClient, spread over a few threads that each service their share.
#include "RelayLoad.h"

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <random>
#include <thread>

#include "SocketWaiter.h"
#include "net/RelayClient.h"

namespace relayload {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr uint8_t PING = 1;
constexpr uint8_t PONG = 2;
const net::Lobby LOBBY{"customSqlLobby", net::LobbyType::Sql};

enum class Phase { Connect, Match, Exchange, Done };

int64_t NowNs() {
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

// One player: the game's connect and matchmaking steps, then pings (as room master) or pongs.
class SimPlayer {
  public:
    SimPlayer(int index, int32_t rating, uint16_t port, Shared& shared, uint64_t seed)
        : index_(index),
          rating_(rating),
          shared_(shared),
          random_(seed),
          client_(net::RelaySettings{fmt::format("127.0.0.1:{}", port), net::DEFAULT_PEER_TIMEOUT_MS}) {
        net::RelayCallbacks callbacks;
        callbacks.onServiceReady = [this] { shared_.ready.fetch_add(1); };
        callbacks.onConnectionClosed = [this](net::DisconnectCause cause) {
            if (shared_.phase.load() == Phase::Connect) {
                client_.Connect();  // the server may still be starting
                return;
            }
            shared_.closed.fetch_add(1);
            spdlog::warn("load{}: connection closed ({})", index_, net::ToString(cause));
        };
        callbacks.onOpponentLeft = [this](const net::PlayerInfo&) { shared_.partners.fetch_add(1); };
        callbacks.onRandomJoinFailed = [this](net::ErrorCode, const std::string&) { OnJoinFailed(); };
        callbacks.onCreateRoomFailed = [this](net::ErrorCode code, const std::string& message) {
            spdlog::warn("load{}: search failed ({}): {}", index_, static_cast<int>(code), message);
            searching_ = false;  // searched again on the next tick
        };
        callbacks.onRoomJoined = [this] {
            joinedAt_ = Clock::now();
            if (!matched_) {
                matched_ = true;
                matchUs_ = static_cast<uint32_t>(
                    std::chrono::duration_cast<std::chrono::microseconds>(joinedAt_ - searchStart_).count());
            }
            auto room = client_.CurrentRoom();
            if (room->playerCount == static_cast<int>(room->maxPlayers)) {
                MarkPaired();
            }
        };
        callbacks.onOpponentEntered = [this](const net::PlayerInfo&) {
            client_.SetRoomOpen(false);  // the master closes its full room
            client_.SendOutgoingCommands();
            MarkPaired();
        };
        client_.SetCallbacks(std::move(callbacks));
        client_.AddEventReceiver([this](const net::NetworkEvent& e) { OnEvent(e); });
        client_.SetGameVersion("2");
        client_.SetNickName(fmt::format("load{}", index));
        client_.SetPlayerProperties({{"rating", rating}});
        client_.Connect();
    }

    int Socket() const { return client_.NativeSocket(); }
    void Service() { client_.Service(); }

    // Acts on time: arrival, a search again, due pings.
    void Tick(Clock::time_point now) {
        Phase phase = shared_.phase.load();
        if (phase == Phase::Match) {
            if (!searching_ && !client_.InRoom() &&
                now >= shared_.matchStart + shared_.arrivalSpacing * index_) {
                searching_ = true;
                window_ = 50;
                if (!matched_) {
                    searchStart_ = now;
                }
                Join();
            } else if (client_.InRoom() && !paired_ && now >= shared_.arrivalsDone &&
                       now >= joinedAt_ + backoff_) {
                // Two searches that crossed can leave two lonely creators: search again, as a player would.
                client_.LeaveRoom();
                shared_.retries.fetch_add(1);
                backoff_ = std::chrono::milliseconds(std::uniform_int_distribution<int>(200, 1500)(random_));
                window_ = 450;
                Join();
            }
        } else if (phase == Phase::Exchange) {
            if (!exchangeSeen_) {
                exchangeSeen_ = true;
                host_ =
                    paired_ && client_.IsMasterClient();  // a room counts as formed when the exchange starts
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

  private:
    void Join() {
        if (shared_.oneStep) {
            std::vector<std::optional<std::string>> filters;
            for (int window = 50; window <= 400; window += 50) {
                filters.emplace_back(fmt::format("C0 BETWEEN {} AND {}", rating_ - window, rating_ + window));
            }
            filters.emplace_back();
            client_.JoinOrCreateRoom(LOBBY, filters, RoomOptions());
            client_.SendOutgoingCommands();
            return;
        }
        std::optional<std::string> filter;
        if (window_ <= 400) {
            filter = fmt::format("C0 BETWEEN {} AND {}", rating_ - window_, rating_ + window_);
        }
        client_.JoinRandomRoom(LOBBY, filter);
        client_.SendOutgoingCommands();
    }

    net::RoomOptions RoomOptions() const {
        net::RoomOptions room;
        room.customRoomProperties = {{"C0", rating_}};
        room.customRoomPropertiesForLobby = {"C0"};
        return room;
    }

    void OnJoinFailed() {
        if (window_ >= 401) {
            client_.CreateRoom(RoomOptions(), LOBBY);
            client_.SendOutgoingCommands();
            return;
        }
        window_ += 50;
        Join();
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
            sent |= client_.RaiseEvent(PING, nlohmann::json::array({pingsSent_, NowNs()}));
            ++pingsSent_;
        }
        if (sent) {
            client_.SendOutgoingCommands();
        }
    }

    void OnEvent(const net::NetworkEvent& e) {
        if ((e.code != PING && e.code != PONG) || !e.content.is_array() || e.content.size() != 2) {
            return;
        }
        lastReceive_ = Clock::now();
        auto sequence = e.content[0].get<uint32_t>();
        if (e.code == PING) {
            pings_.Receive(sequence);
            client_.RaiseEvent(PONG, e.content);
            client_.SendOutgoingCommands();
            ++pongsSent_;
            return;
        }
        pongs_.Receive(sequence);
        roundTrips_.push_back(static_cast<uint32_t>((NowNs() - e.content[1].get<int64_t>()) / 1000));
        if (pongs_.Unique() == static_cast<uint64_t>(shared_.pingsPerHost)) {
            shared_.finishedHosts.fetch_add(1);
        }
    }

    int index_;
    // Each pair pings at its own offset within the period, so the load is steady rather than in bursts.
    double phase_ = 1.0 - std::fmod(index_ * 0.6180339887, 1.0);
    int32_t rating_;
    Shared& shared_;
    std::mt19937 random_;
    net::RelayClient client_;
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

template <typename Predicate>
bool WaitFor(Predicate done, Clock::time_point deadline) {
    while (!done()) {
        if (Clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

}  // namespace

PhaseResult RunRelayPhase(const std::vector<uint16_t>& ports, const PhaseSettings& settings) {
    auto hardStop = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                       std::chrono::duration<double>(settings.timeLimitSeconds));
    Shared shared;
    shared.pingsPerHost = settings.eventsPerPair / 2;
    shared.pingsPerSecond = settings.pingsPerSecond;
    shared.oneStep = settings.oneStep;
    shared.window = settings.window;
    // Ratings spread over 1000..2000: partners are found at every width of the search, some only unfiltered.
    std::mt19937 ratings(12345);
    std::uniform_int_distribution<int32_t> rating(1000, 2000);
    std::vector<std::unique_ptr<SimPlayer>> players;
    std::vector<std::vector<SimPlayer*>> shares(settings.threads);
    for (int i = 0; i < settings.clients; ++i) {
        players.push_back(
            std::make_unique<SimPlayer>(i, rating(ratings), ports[i % ports.size()], shared, 777 + i));
        shares[i % settings.threads].push_back(players.back().get());
    }
    std::vector<std::thread> threads;
    for (auto& share : shares) {
        threads.emplace_back(
            [&shared, share] { ServeShare(share, [&] { return shared.phase.load() == Phase::Done; }); });
    }

    PhaseResult result;
    result.clients = settings.clients;
    bool connected = WaitFor([&] { return shared.ready.load() == settings.clients; },
                             std::min(hardStop, Clock::now() + 30s));
    spdlog::info("relay phase: {} of {} players ready", shared.ready.load(), settings.clients);
    if (connected) {
        // Players arrive one after another over about two seconds per thousand, as a crowd would.
        shared.arrivalSpacing = std::chrono::milliseconds(2);
        shared.matchStart = Clock::now();
        shared.arrivalsDone = shared.matchStart + shared.arrivalSpacing * settings.clients + 1s;
        shared.phase = Phase::Match;
        WaitFor([&] { return shared.paired.load() == settings.clients; },
                std::min(hardStop, shared.arrivalsDone + 20s));
        std::this_thread::sleep_for(200ms);  // let the last closes and entries land
        spdlog::info("relay phase: {} of {} players paired ({} searched again)", shared.paired.load(),
                     settings.clients, shared.retries.load());
        shared.exchangeStart = Clock::now() + 100ms;
        shared.phase = Phase::Exchange;
        int hosts = shared.paired.load() / 2;
        double seconds =
            settings.window > 0 ? settings.timeLimitSeconds : shared.pingsPerHost / settings.pingsPerSecond;
        WaitFor([&] { return shared.finishedHosts.load() >= hosts; },
                std::min(hardStop, shared.exchangeStart + std::chrono::duration_cast<Clock::duration>(
                                                              std::chrono::duration<double>(seconds + 10))));
        std::this_thread::sleep_for(100ms);
    }
    shared.phase = Phase::Done;
    for (auto& thread : threads) {
        thread.join();
    }

    Clock::time_point lastReceive = shared.exchangeStart;
    for (auto& player : players) {
        if (player->Host()) {
            ++result.pairs;
        }
        result.sent += player->PingsSent() + player->PongsSent();
        for (const SequenceCheck* check : {&player->Pings(), &player->Pongs()}) {
            result.delivered += check->Unique();
            result.duplicated += check->duplicated;
            result.reordered += check->reordered;
        }
        if (auto match = player->MatchUs()) {
            result.matchUs.push_back(*match);
        }
        auto& rtts = player->RoundTrips();
        result.roundTripsUs.insert(result.roundTripsUs.end(), rtts.begin(), rtts.end());
        lastReceive = std::max(lastReceive, player->LastReceive());
    }
    result.unmatched = settings.clients - 2 * result.pairs;
    result.retries = shared.retries.load();
    if (shared.closed.load() + shared.partners.load() > 0) {
        spdlog::warn("relay phase: {} connections closed, {} partners left", shared.closed.load(),
                     shared.partners.load());
    }
    result.lost = result.sent - std::min(result.sent, result.delivered);
    // A host that never sent its share counts its missing events as lost too.
    result.lost +=
        static_cast<uint64_t>(result.pairs) * settings.eventsPerPair -
        std::min<uint64_t>(static_cast<uint64_t>(result.pairs) * settings.eventsPerPair, result.sent);
    result.exchangeSeconds = std::chrono::duration<double>(lastReceive - shared.exchangeStart).count();
    return result;
}

}  // namespace relayload
