// Resume: every player's connection is cut once for 1 to 8 s in the middle of an exchange of numbered
// events; what each receives of its partner shows what was lost, duplicated or reordered.
#include "ResumeRun.h"

#include <fmt/format.h>

#include <chrono>
#include <memory>
#include <random>
#include <regex>
#include <thread>
#include <vector>

#include "Processes.h"
#include "Scrape.h"
#include "net/RelayClient.h"

namespace relayload {
namespace {

using Clock = std::chrono::steady_clock;

// Drives all the players from one thread: RunResume calls Service on every client in a loop, and
// the clients' callbacks write into the Player records that the loop tests. The order is fixed:
// all connect, then pair up room by room, then exchange numbered events while each connection is
// cut once. Each receiver checks its partner's numbers against the next one expected, and the sums
// over all players form the result. During the cuts the relay's metrics and memory are sampled for
// the most sessions held at once.
struct Player {
    std::unique_ptr<net::RelayClient> client;
    bool ready = false;
    bool inPair = false;
    bool closed = false;
    bool cut = false;
    int sent = 0;
    int next = 1;  // the partner's next event expected
    uint64_t lost = 0, duplicated = 0, reordered = 0;
    int received = 0;
    uint32_t offlineMs = 0;
};

// Gives -1 when the metrics cannot be had or lack the figure, to tell that from 0 sessions. The
// match points into the scraped text, so that text must live until the number is read.
int HeldNow(uint16_t metricsPort) {
    const auto metrics = ScrapeMetrics(metricsPort);
    std::smatch m;
    static const std::regex away("tictactics_relay_sessions_away ([0-9.e+]+)");
    return metrics && std::regex_search(*metrics, m, away) ? static_cast<int>(std::stod(m[1])) : -1;
}

}  // namespace

ResumeResult RunResume(pid_t relay, uint16_t port, uint16_t metricsPort, int sessions, int eventsEach,
                       double rate, uint64_t seed) {
    ResumeResult result;
    result.sessions = sessions;
    std::mt19937_64 random(seed);
    std::uniform_int_distribution<uint32_t> offline(1000, 8000);
    const net::Lobby lobby{"customSqlLobby", net::LobbyType::Sql};
    // Sized once and never grown, since the callbacks keep references to its elements.
    std::vector<Player> players(static_cast<size_t>(sessions));
    for (int i = 0; i < sessions; ++i) {
        Player& p = players[static_cast<size_t>(i)];
        p.client = std::make_unique<net::RelayClient>(
            net::RelaySettings{fmt::format("127.0.0.1:{}", port), net::DEFAULT_PEER_TIMEOUT_MS});
        // Drawn in player order from the seed, so the same seed repeats the same offline times in
        // the same build.
        p.offlineMs = offline(random);
        net::RelayCallbacks callbacks;
        callbacks.onServiceReady = [&p] { p.ready = true; };
        callbacks.onConnectionClosed = [&p](net::DisconnectCause) { p.closed = true; };
        p.client->SetCallbacks(std::move(callbacks));
        p.client->AddEventReceiver([&p](const net::NetworkEvent& e) {
            if (e.code != 1) {
                return;
            }
            const int n = e.content.at(0).get<int>();
            ++p.received;
            // If 4 is expected and 6 arrives, that is one reordering and two lost (4 and 5), and 7
            // is expected next. A 5 that comes later counts as duplicated, and the lost count
            // stays.
            if (n == p.next) {
                ++p.next;
            } else if (n < p.next) {
                ++p.duplicated;
            } else {
                ++p.reordered;
                p.lost += static_cast<uint64_t>(n - p.next);
                p.next = n + 1;
            }
        });
        p.client->SetGameVersion("2");
        p.client->SetNickName(fmt::format("r{}", i));
        p.client->SetPlayerProperties({{"rating", 1500}});
        p.client->Connect();
    }
    // Services every client until the condition holds or the time is up. A step that times out
    // does not end the run; what it left undone shows in the figures.
    const auto pump = [&](const auto& done, double seconds) {
        const auto end = Clock::now() + std::chrono::duration<double>(seconds);
        while (!done() && Clock::now() < end) {
            for (auto& p : players) {
                p.client->Service();
            }
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
        return done();
    };
    // Turns a test of one player into a condition on all. The test is captured by copy because the
    // returned function outlives this call.
    const auto all = [&](auto test) {
        return [&players, test] {
            for (const auto& p : players) {
                if (!test(p)) {
                    return false;
                }
            }
            return true;
        };
    };
    pump(all([](const Player& p) { return p.ready; }), 60);
    // Pairs by an exact filter: player 2k and 2k+1 meet in room k.
    for (int i = 0; i < sessions; ++i) {
        // Players 6 and 7 both get k = 3 and search "C0 BETWEEN 3 AND 3", which matches no other
        // pair's room.
        const int k = i / 2;
        net::RoomOptions room;
        room.customRoomProperties = {{"C0", k}};
        room.customRoomPropertiesForLobby = {"C0"};
        players[static_cast<size_t>(i)].client->JoinOrCreateRoom(
            lobby, {fmt::format("C0 BETWEEN {} AND {}", k, k)}, room);
        // The even player must be in its room before the odd one searches, or the odd one could
        // find nothing and create a second room.
        if (i % 2 == 0) {
            pump([&] { return players[static_cast<size_t>(i)].client->InRoom(); }, 10);
        }
    }
    // Every player needs a partner here, so sessions must be even; otherwise this wait runs its
    // full 60 s.
    pump(all([](const Player& p) { return p.client->InRoom() && p.client->OtherPlayers().size() == 1; }), 60);
    // The baseline, taken with all rooms full and before any cut.
    result.rssBeforeMb = MemoryMb(relay, "VmRSS:");

    // The exchange: everyone raises one event per 1/rate s; all are cut together a quarter of the way in.
    const auto start = Clock::now();
    // With 100 events at 10 per second the cut comes at 2.5 s, sampling runs from 3.5 s to 8.5 s,
    // and the loop gives up after 40 s.
    const double cutAt = eventsEach / rate / 4;
    double nextSample = cutAt + 1.0;
    const double limit = eventsEach / rate + 30;
    while (true) {
        const double t = std::chrono::duration<double>(Clock::now() - start).count();
        bool done = true;
        for (auto& p : players) {
            // The added 1 makes the first event due at once: at 10 per second, 3 events are due
            // after 0.25 s.
            const int due = std::min(eventsEach, static_cast<int>(t * rate) + 1);
            // A refused event leaves the count as it was, so the same number is tried again on the
            // next pass and the sender itself leaves no gaps.
            while (p.sent < due && p.client->RaiseEvent(1, nlohmann::json::array({p.sent + 1}))) {
                ++p.sent;
            }
            if (!p.cut && t >= cutAt) {
                p.cut = true;
                p.client->CutConnection(p.offlineMs);
            }
            p.client->Service();
            // A closed player counts as done, or it would hold the loop until the limit.
            done = done && (p.closed || (p.sent == eventsEach && p.received >= eventsEach));
        }
        // Sampled while the relay sees the breaks (its peer time-out) and the sessions come back: the
        // most held at once, and the relay's memory then.
        if (t >= nextSample && t <= cutAt + 6.0) {
            // Spaced out because no player is serviced while a scrape runs.
            nextSample = t + 0.25;
            const int held = HeldNow(metricsPort);
            // Memory is read only at a new peak, so both figures describe nearly the same moment.
            if (held > result.heldAtPeak) {
                result.heldAtPeak = held;
                result.rssHeldMb = MemoryMb(relay, "VmRSS:");
            }
        }
        if (done || t > limit) {
            break;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    for (const auto& p : players) {
        // Ending the run still trying to resume counts as not resumed, just like a closed
        // connection.
        const bool resumed = !p.closed && !p.client->Resuming();
        result.resumed += resumed;
        // A gap shows only when a later event arrives, so events missing at the end are added
        // here: with 100 events and 98 expected next, 98, 99 and 100 are missing, 3 in all.
        const uint64_t missing = p.next <= eventsEach ? static_cast<uint64_t>(eventsEach + 1 - p.next) : 0;
        result.lost += p.lost + missing;
        result.duplicated += p.duplicated;
        result.reordered += p.reordered;
        // Adds 1 only for a player that resumed with all four counts at zero.
        result.clean += resumed && p.lost + missing + p.duplicated + p.reordered == 0;
    }
    return result;
}

}  // namespace relayload
