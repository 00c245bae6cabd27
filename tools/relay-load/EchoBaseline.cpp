// Bare ENet forwarder and clients for the baseline round trip.
#include "EchoBaseline.h"

#include <enet/enet.h>
#include <spdlog/spdlog.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <thread>
#include <unordered_map>

#include "SocketWaiter.h"
#include "net/EnetLibrary.h"

namespace relayload {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr uint8_t JOIN = 0;
constexpr uint8_t PING = 1;
constexpr uint8_t PONG = 2;
// About the size of a relayed ping event, so both phases move the same bytes.
constexpr size_t PACKET_BYTES = 32;

int64_t NowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

// On the wire the fields take 1 + 4 + 8 = 13 bytes at offsets 0, 1 and 5, and zeros fill the rest.
// Make and Read must agree on these offsets.
struct Packet {
    uint8_t kind = 0;
    uint32_t value = 0;  // the pair for JOIN, the sequence number otherwise
    int64_t sentNs = 0;
};

// The fields are copied with memcpy because offsets 1 and 5 aren't aligned. They stay in the
// machine's own byte order, since both ends run in this process. ENet copies the array, so it may
// go out of scope.
ENetPacket* Make(const Packet& p) {
    std::array<uint8_t, PACKET_BYTES> bytes{};
    bytes[0] = p.kind;
    std::memcpy(&bytes[1], &p.value, sizeof p.value);
    std::memcpy(&bytes[5], &p.sentNs, sizeof p.sentNs);
    return enet_packet_create(bytes.data(), bytes.size(), ENET_PACKET_FLAG_RELIABLE);
}

Packet Read(const ENetPacket* packet) {
    Packet p;
    // Keeps the copies below inside the received data.
    if (packet->dataLength >= 13) {
        p.kind = packet->data[0];
        std::memcpy(&p.value, &packet->data[1], sizeof p.value);
        std::memcpy(&p.sentNs, &packet->data[5], sizeof p.sentNs);
    }
    return p;
}

// Pairs peers by the pair number of their first packet and passes every later packet to the partner.
void Forward(ENetHost* host, const std::atomic<bool>& stop, std::atomic<int>& linkedPairs) {
    std::unordered_map<uint32_t, ENetPeer*> waiting;
    ENetEvent event;
    while (!stop.load()) {
        // Waits up to 1 ms for traffic, so an idle forwarder still looks at the stop flag about a
        // thousand times a second.
        if (enet_host_service(host, &event, 1) <= 0) {
            continue;
        }
        // Takes the events ENet has already queued before waiting on the socket again. A continue
        // inside this loop jumps to the condition at its end, which fetches the next event.
        do {
            if (event.type == ENET_EVENT_TYPE_RECEIVE) {
                // A peer's data field holds its partner, and is null until the second JOIN of the
                // pair arrives.
                auto* partner = static_cast<ENetPeer*>(event.peer->data);
                Packet p = Read(event.packet);
                if (p.kind != JOIN) {
                    // A successful send hands the packet over to ENet, which frees it later, so it
                    // may be destroyed here only when the send didn't happen.
                    if (partner == nullptr || enet_peer_send(partner, 0, event.packet) != 0) {
                        enet_packet_destroy(event.packet);  // nobody to pass it to: counted as lost
                    }                                       // else the packet moves on as it is
                    continue;
                }
                enet_packet_destroy(event.packet);
                // Clients 6 and 7 both join as pair 3: the first is parked in waiting, the second
                // links both peers to each other and removes the entry.
                auto it = waiting.find(p.value);
                if (it == waiting.end()) {
                    waiting.emplace(p.value, event.peer);
                } else {
                    it->second->data = event.peer;
                    event.peer->data = it->second;
                    waiting.erase(it);
                    linkedPairs.fetch_add(1);
                }
            }
        } while (enet_host_check_events(host, &event) > 0);
    }
}

// State between RunEchoPhase and the client threads. The plain fields are written before the
// threads start, except exchangeStart, which is written before exchange turns true and read only
// after that flag is seen.
struct Shared {
    std::atomic<int> connected{0};
    std::atomic<bool> exchange{false};
    std::atomic<bool> done{false};
    std::atomic<int> finishedHosts{0};
    Clock::time_point exchangeStart;
    int pingsPerHost = 0;
    double pingsPerSecond = 10;
};

// One end of a pair. It is built on the main thread, worked by the one thread that owns its share,
// and read again after that thread has been joined, so its own fields need no lock.
class BareClient {
  public:
    BareClient(int index, uint16_t port, Shared& shared) : index_(index), shared_(shared) {
        // No address makes this a client-only host, with one peer, one channel and no bandwidth
        // limits.
        host_ = enet_host_create(nullptr, 1, 1, 0, 0);
        ENetAddress address{};
        enet_address_set_host_ip(&address, "127.0.0.1");
        address.port = port;
        // Only starts the connection. It is complete when Service sees the connect event, and the
        // JOIN goes out then.
        peer_ = enet_host_connect(host_, &address, 1, 0);
    }
    ~BareClient() { enet_host_destroy(host_); }

    int Socket() const { return static_cast<int>(host_->socket); }

    void Service() {
        ENetEvent event;
        while (enet_host_service(host_, &event, 0) > 0) {
            if (event.type == ENET_EVENT_TYPE_CONNECT) {
                enet_peer_send(peer_, 0, Make({JOIN, static_cast<uint32_t>(index_ / 2), 0}));
                shared_.connected.fetch_add(1);
            } else if (event.type == ENET_EVENT_TYPE_RECEIVE) {
                OnPacket(Read(event.packet));
                enet_packet_destroy(event.packet);
            }
        }
    }

    // Sends the pings that are due.
    void Tick(Clock::time_point now) {
        if (Host() && shared_.exchange.load()) {
            auto elapsed = std::chrono::duration<double>(now - shared_.exchangeStart).count();
            // Works out how many pings should have gone out by now. Client 2 has a phase of about
            // 0.764, so at 10 pings a second its first is due after about 24 ms, and after 1 s ten
            // are due. The clamp to 0 matters before exchangeStart, when elapsed is negative and
            // would not fit an unsigned number.
            auto due = std::min<uint64_t>(
                static_cast<uint64_t>(std::max(0.0, elapsed * shared_.pingsPerSecond + phase_)),
                shared_.pingsPerHost);
            bool sent = false;
            // A late Tick catches up by sending all the missing pings at once. The count doubles
            // as the sequence number, starting at 0 as SequenceCheck expects.
            while (pingsSent_ < due) {
                enet_peer_send(peer_, 0, Make({PING, static_cast<uint32_t>(pingsSent_++), NowNs()}));
                sent = true;
            }
            if (sent) {
                enet_host_flush(host_);
            }
        }
    }

    bool Host() const { return index_ % 2 == 0; }
    uint64_t Sent() const { return pingsSent_ + pongsSent_; }
    const SequenceCheck& Received() const { return received_; }
    std::vector<uint32_t>& RoundTrips() { return roundTrips_; }
    Clock::time_point LastReceive() const { return lastReceive_; }

  private:
    void OnPacket(const Packet& p) {
        lastReceive_ = Clock::now();
        // One check is enough, because a client hears a single kind: the even one gets pongs, the
        // odd one gets pings.
        received_.Receive(p.value);
        if (p.kind == PING) {
            // The pong carries the ping's own number and send time back, so the pinging side can
            // work out the round trip without keeping a table.
            enet_peer_send(peer_, 0, Make({PONG, p.value, p.sentNs}));
            enet_host_flush(host_);
            ++pongsSent_;
        } else if (p.kind == PONG) {
            roundTrips_.push_back(static_cast<uint32_t>((NowNs() - p.sentNs) / 1000));
            // All the expected pongs are in. RunEchoPhase waits for one such count per pair.
            if (received_.Unique() == static_cast<uint64_t>(shared_.pingsPerHost)) {
                shared_.finishedHosts.fetch_add(1);
            }
        }
    }

    int index_;
    // Each pair pings at its own offset within the period, so the load is steady rather than in bursts.
    double phase_ = 1.0 - std::fmod(index_ * 0.6180339887, 1.0);
    Shared& shared_;
    ENetHost* host_ = nullptr;
    ENetPeer* peer_ = nullptr;
    uint64_t pingsSent_ = 0;
    uint64_t pongsSent_ = 0;
    SequenceCheck received_;
    std::vector<uint32_t> roundTrips_;
    Clock::time_point lastReceive_;
};

}  // namespace

PhaseResult RunEchoPhase(const PhaseSettings& settings) {
    // Declared first so that it is destroyed last, after the ENet hosts below are gone.
    net::EnetLibrary library;
    PhaseResult result;
    result.clients = settings.clients;
    ENetAddress address{};
    enet_address_set_host_ip(&address, "127.0.0.1");
    // Port 0 lets the system choose a free port, which is read back from the socket below for the
    // clients to connect to.
    address.port = 0;
    ENetHost* server = enet_host_create(&address, settings.clients + 16, 1, 0, 0);
    if (server == nullptr) {
        spdlog::error("echo phase: cannot open the forwarder");
        return result;
    }
    ENetAddress bound{};
    enet_socket_get_address(server->socket, &bound);
    std::atomic<bool> stopForwarder{false};
    std::atomic<int> linkedPairs{0};
    std::thread forwarder([&] { Forward(server, stopForwarder, linkedPairs); });

    auto hardStop = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                       std::chrono::duration<double>(settings.timeLimitSeconds));
    Shared shared;
    // Half of a pair's events are pings and half are the answers: 200 events make 100 pings.
    shared.pingsPerHost = settings.eventsPerPair / 2;
    shared.pingsPerSecond = settings.pingsPerSecond;
    std::vector<std::unique_ptr<BareClient>> clients;
    std::vector<std::vector<BareClient*>> shares(settings.threads);
    for (int i = 0; i < settings.clients; ++i) {
        clients.push_back(std::make_unique<BareClient>(i, bound.port, shared));
        shares[i % settings.threads].push_back(clients.back().get());
    }
    std::vector<std::thread> threads;
    for (auto& share : shares) {
        threads.emplace_back([&shared, share] { ServeShare(share, [&] { return shared.done.load(); }); });
    }
    // Returns when the condition holds or at the earlier of the two time limits. It doesn't say
    // which, so the phase goes on with whatever pairs it has.
    auto waitFor = [&](auto done, Clock::time_point deadline) {
        while (!done() && Clock::now() < std::min(deadline, hardStop)) {
            std::this_thread::sleep_for(5ms);
        }
    };
    waitFor([&] { return linkedPairs.load() == settings.clients / 2; }, Clock::now() + 30s);
    // The start lies slightly ahead and is written before the flag that lets clients read it.
    shared.exchangeStart = Clock::now() + 100ms;
    shared.exchange = true;
    // 100 pings at 10 a second take 10 s, so with the 10 s of grace the wait gives up 20 s after
    // the start.
    double seconds = shared.pingsPerHost / settings.pingsPerSecond;
    waitFor([&] { return shared.finishedHosts.load() >= settings.clients / 2; },
            shared.exchangeStart +
                std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds + 10)));
    std::this_thread::sleep_for(100ms);
    // The client threads finish before the forwarder stops, and both joins come before the
    // counters are read without locks.
    shared.done = true;
    for (auto& thread : threads) {
        thread.join();
    }
    stopForwarder = true;
    forwarder.join();

    result.pairs = linkedPairs.load();
    result.unmatched = settings.clients - 2 * result.pairs;
    // Starting from exchangeStart gives a duration of 0 when no packet came in.
    Clock::time_point lastReceive = shared.exchangeStart;
    for (auto& client : clients) {
        result.sent += client->Sent();
        result.delivered += client->Received().Unique();
        result.duplicated += client->Received().duplicated;
        result.reordered += client->Received().reordered;
        auto& rtts = client->RoundTrips();
        result.roundTripsUs.insert(result.roundTripsUs.end(), rtts.begin(), rtts.end());
        lastReceive = std::max(lastReceive, client->LastReceive());
    }
    clients.clear();
    enet_host_destroy(server);
    // The min keeps the unsigned subtraction from wrapping.
    result.lost = result.sent - std::min(result.sent, result.delivered);
    result.exchangeSeconds = std::chrono::duration<double>(lastReceive - shared.exchangeStart).count();
    return result;
}

}  // namespace relayload
