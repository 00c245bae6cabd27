// Simulated players on net::RelayClient (ENet) or WebSocket, spread over a few threads that each service
// their share.
#include "RelayLoad.h"

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <random>
#include <thread>

#include "LoadPlayer.h"
#include "SocketWaiter.h"
#include "WsPlayer.h"
#include "net/RelayClient.h"

namespace relayload {
namespace {

using namespace std::chrono_literals;

// A player over ENet, through the game's own relay client.
class EnetPlayer : public LoadPlayer {
  public:
    // Wires the client's callbacks to the On... calls of LoadPlayer and connects last, so no
    // callback can be missed. The callbacks capture this, so a player must stay at its address;
    // RunRelayPhase therefore keeps each one in a unique_ptr.
    EnetPlayer(int index, int32_t rating, uint16_t port, Shared& shared, uint64_t seed)
        : LoadPlayer(index, rating, shared, seed),
          client_(net::RelaySettings{fmt::format("127.0.0.1:{}", port), net::DEFAULT_PEER_TIMEOUT_MS}) {
        net::RelayCallbacks callbacks;
        callbacks.onServiceReady = [this] { OnReady(); };
        callbacks.onConnectionClosed = [this](net::DisconnectCause cause) {
            // A connection lost in the Connect phase is retried and not counted; after that phase
            // it is reported through OnClosed and the player stays disconnected.
            if (CurrentPhase() == Phase::Connect) {
                client_.Connect();  // the server may still be starting
                return;
            }
            OnClosed(net::ToString(cause));
        };
        callbacks.onOpponentLeft = [this](const net::PlayerInfo&) { OnOpponentLeft(); };
        callbacks.onRandomJoinFailed = [this](net::ErrorCode, const std::string&) { OnJoinFailed(); };
        callbacks.onCreateRoomFailed = [this](net::ErrorCode code, const std::string& message) {
            OnCreateFailed(static_cast<int>(code), message);
        };
        callbacks.onRoomJoined = [this] {
            auto room = client_.CurrentRoom();
            // The second player finds the room full and is paired at once. The creator joins a
            // room with a free place and is paired later, by onOpponentEntered.
            OnRoomJoined(room->playerCount == static_cast<int>(room->maxPlayers));
        };
        callbacks.onOpponentEntered = [this](const net::PlayerInfo&) { OnOpponentEntered(); };
        client_.SetCallbacks(std::move(callbacks));
        client_.AddEventReceiver([this](const net::NetworkEvent& e) { OnEvent(e.code, e.content); });
        client_.SetGameVersion("2");
        client_.SetNickName(fmt::format("load{}", index));
        client_.SetPlayerProperties({{"rating", rating}});
        client_.Connect();
    }

    int Socket() const { return client_.NativeSocket(); }
    void Service() { client_.Service(); }

  private:
    // Carries over the properties only; the lobby is passed separately by the callers.
    static net::RoomOptions Options(const net::CreateRoom& room) {
        net::RoomOptions options;
        options.customRoomProperties = room.properties;
        options.customRoomPropertiesForLobby = room.lobbyProperties;
        return options;
    }
    void SendJoin(const std::optional<std::string>& filter) override {
        client_.JoinRandomRoom(LOBBY, filter);
    }
    void SendJoinOrCreate(const std::vector<std::optional<std::string>>& filters,
                          const net::CreateRoom& room) override {
        client_.JoinOrCreateRoom(LOBBY, filters, Options(room));
    }
    void SendCreate(const net::CreateRoom& room) override { client_.CreateRoom(Options(room), LOBBY); }
    void SendLeave() override { client_.LeaveRoom(); }
    void SendRoomClosed() override { client_.SetRoomOpen(false); }
    bool SendEvent(uint8_t code, const nlohmann::json& content) override {
        // The result tells SendDuePings whether there is anything to flush.
        return client_.RaiseEvent(code, content);
    }
    void Flush() override { client_.SendOutgoingCommands(); }
    bool InRoom() const override { return client_.InRoom(); }
    bool IsMaster() const override { return client_.IsMasterClient(); }

    net::RelayClient client_;
};

// The relay a player asks first: spread by a hash, not by i mod N. Players arriving one after another
// mostly meet their neighbour in arrival order, and a room lives where its creator asked: with i mod N,
// creators (even i) would all ask the even relays and the odd ones would own no room.
size_t RelayOf(int player, size_t relays) {
    // The unsigned product wraps at 32 bits and its upper half picks the relay. With two relays,
    // players 0 to 4 get 0, 1, 0, 0, 1, so even players reach both. There must be at least one
    // relay.
    return static_cast<size_t>((static_cast<uint32_t>(player) * 2654435761u) >> 16) % relays;
}

// Polls every 5 ms. The condition is tested before the deadline, so one that already holds gives
// true even when the time is up.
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

// Builds the players and deals them out to client threads, then leads the threads through the
// phases by storing shared.phase: Connect, Match, Exchange, Done. The players act on the phase in
// their Tick, while this thread only waits on the shared counters. Their results are gathered
// after the threads have been joined.
PhaseResult RunRelayPhase(const std::vector<uint16_t>& ports, uint16_t webPort,
                          const PhaseSettings& settings) {
    // The clock starts before the players are built, and this limit caps every WaitFor below; the
    // short fixed sleeps come on top.
    auto hardStop = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                       std::chrono::duration<double>(settings.timeLimitSeconds));
    Shared shared;
    // Half of the events are pings and half their pongs: 200 events make 100 pings per host.
    shared.pingsPerHost = settings.eventsPerPair / 2;
    shared.pingsPerSecond = settings.pingsPerSecond;
    shared.oneStep = settings.oneStep;
    shared.window = settings.window;
    // Ratings spread over 1000..2000: partners are found at every width of the search, some only unfiltered.
    std::mt19937 ratings(12345);
    // The fixed seed gives the same build the same ratings in each run, so runs with equal
    // settings can be compared.
    std::uniform_int_distribution<int32_t> rating(1000, 2000);
    // With both transports, odd players come by WebSocket and the client threads are split between them.
    const bool mixed = settings.transport == LoadTransport::Mixed;
    // Mixed needs at least one thread for each transport: 5 threads become 2 for WebSocket and 3
    // for ENet, and 1 thread becomes 1 and 1.
    const int webThreads = settings.transport == LoadTransport::Enet ? 0
                           : mixed                                   ? std::max(1, settings.threads / 2)
                                                                     : settings.threads;
    const int enetThreads =
        mixed ? std::max(1, settings.threads - webThreads) : settings.threads - webThreads;
    std::vector<std::unique_ptr<EnetPlayer>> enetPlayers;
    // The shares only borrow the players; enetPlayers owns them and must outlive the threads.
    std::vector<std::vector<EnetPlayer*>> enetShares(enetThreads);
    std::vector<std::unique_ptr<WsShare>> webShares;
    for (int i = 0; i < webThreads; ++i) {
        webShares.push_back(std::make_unique<WsShare>());
    }
    std::vector<std::pair<LoadPlayer*, bool>> players;  // and whether it came by WebSocket
    for (int i = 0; i < settings.clients; ++i) {
        const bool web = settings.transport == LoadTransport::Ws || (mixed && i % 2 == 1);
        // Numbers the players within their own transport. In a mixed run players 0, 2, 4 and 6 get
        // slots 0 to 3 and alternate between two ENet threads; by i itself they would all land on
        // the first.
        const int slot = mixed ? i / 2 : i;
        if (web) {
            players.emplace_back(
                webShares[slot % webThreads]->Add(i, rating(ratings), webPort, shared, 777 + i), true);
        } else {
            enetPlayers.push_back(std::make_unique<EnetPlayer>(
                i, rating(ratings), ports[RelayOf(i, ports.size())], shared, 777 + i));
            enetShares[slot % enetThreads].push_back(enetPlayers.back().get());
            players.emplace_back(enetPlayers.back().get(), false);
        }
    }
    // Holds shared by reference, which is sound because the threads are joined before this
    // function returns.
    const auto done = [&shared] { return shared.phase.load() == Phase::Done; };
    std::vector<std::thread> threads;
    for (auto& share : enetShares) {
        threads.emplace_back([done, share] { ServeShare(share, done); });
    }
    for (auto& share : webShares) {
        // The share is captured by reference, so webShares must not change from here on.
        threads.emplace_back([done, &share] { share->Serve(done); });
    }

    PhaseResult result;
    result.clients = settings.clients;
    // Waits at most 30 s for everyone. If some are not ready, matching and exchange are skipped
    // and the result shows no pairs and all clients unmatched.
    bool connected = WaitFor([&] { return shared.ready.load() == settings.clients; },
                             std::min(hardStop, Clock::now() + 30s));
    spdlog::info("relay phase: {} of {} players ready", shared.ready.load(), settings.clients);
    if (connected) {
        // Players arrive one after another over about two seconds per thousand, as a crowd would.
        shared.arrivalSpacing = std::chrono::milliseconds(2);
        // The times are written before the phase is stored: a thread that reads Match from the
        // atomic also sees them, though they are plain fields.
        shared.matchStart = Clock::now();
        // Nobody searches again before this moment. With 2000 players the last arrives just before
        // 4 s, and this is at 5 s.
        shared.arrivalsDone = shared.matchStart + shared.arrivalSpacing * settings.clients + 1s;
        shared.phase = Phase::Match;
        // Falling short does not end the run: the pairs that did form go on to the exchange, and
        // the rest count as unmatched.
        WaitFor([&] { return shared.paired.load() == settings.clients; },
                std::min(hardStop, shared.arrivalsDone + 20s));
        std::this_thread::sleep_for(200ms);  // let the last closes and entries land
        spdlog::info("relay phase: {} of {} players paired ({} searched again)", shared.paired.load(),
                     settings.clients, shared.retries.load());
        // Set slightly ahead and before the phase, so the threads have time to notice Exchange
        // before pings fall due.
        shared.exchangeStart = Clock::now() + 100ms;
        shared.phase = Phase::Exchange;
        // Each pair has one host, which counts itself finished when its distinct pongs reach
        // pingsPerHost.
        int hosts = shared.paired.load() / 2;
        // At a fixed rate the length is known: 100 pings at 10 per second take 10 s, and the wait
        // below allows 10 s more. A window run goes as fast as the relay answers, so only the time
        // limit bounds it.
        double seconds =
            settings.window > 0 ? settings.timeLimitSeconds : shared.pingsPerHost / settings.pingsPerSecond;
        WaitFor([&] { return shared.finishedHosts.load() >= hosts; },
                std::min(hardStop, shared.exchangeStart + std::chrono::duration_cast<Clock::duration>(
                                                              std::chrono::duration<double>(seconds + 10))));
        // The threads keep serving meanwhile, so late duplicates can still be counted.
        std::this_thread::sleep_for(100ms);
    }
    // Reached on both paths, as the threads end only on Done. The players' counters are not
    // atomic, so they may be read only after the joins.
    shared.phase = Phase::Done;
    for (auto& thread : threads) {
        thread.join();
    }

    // Starting here makes the duration 0, not negative, when no event arrived.
    Clock::time_point lastReceive = shared.exchangeStart;
    for (auto& [player, web] : players) {
        // Only the master of a paired room is a host, so each pair counts once.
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
        auto& byTransport = web ? result.webRoundTripsUs : result.enetRoundTripsUs;
        byTransport.insert(byTransport.end(), rtts.begin(), rtts.end());
        lastReceive = std::max(lastReceive, player->LastReceive());
    }
    result.unmatched = settings.clients - 2 * result.pairs;
    result.retries = shared.retries.load();
    if (shared.closed.load() + shared.partners.load() > 0) {
        spdlog::warn("relay phase: {} connections closed, {} partners left", shared.closed.load(),
                     shared.partners.load());
    }
    // The minimum keeps the unsigned subtraction from wrapping. Example: 10 pairs of 200 events
    // should send 2000; with 1900 sent and 1890 delivered, 10 are lost here and the step below
    // adds the 100 never sent, 110 in all.
    result.lost = result.sent - std::min(result.sent, result.delivered);
    // A host that never sent its share counts its missing events as lost too.
    result.lost +=
        static_cast<uint64_t>(result.pairs) * settings.eventsPerPair -
        std::min<uint64_t>(static_cast<uint64_t>(result.pairs) * settings.eventsPerPair, result.sent);
    // Measured to the last event received, so time spent waiting for missing events does not lower
    // the rate.
    result.exchangeSeconds = std::chrono::duration<double>(lastReceive - shared.exchangeStart).count();
    return result;
}

}  // namespace relayload
