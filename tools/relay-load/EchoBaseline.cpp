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

#include "EchoClient.h"
#include "SocketWaiter.h"
#include "net/EnetLibrary.h"

namespace relayload {
namespace {

using namespace std::chrono_literals;
using echo::Clock;
using echo::JOIN;
using echo::Message;

// ENet copies the bytes into the packet, so the local array may go. A successful enet_peer_send
// takes over the packet.
ENetPacket* Make(const Message& m) {
    auto bytes = m.Bytes();
    return enet_packet_create(bytes.data(), bytes.size(), ENET_PACKET_FLAG_RELIABLE);
}

Message Read(const ENetPacket* packet) {
    return Message::Read({packet->data, packet->dataLength});
}

// Pairs peers by the pair number of their first packet and passes every later packet to the partner.
void Forward(ENetHost* host, const std::atomic<bool>& stop, std::atomic<int>& linkedPairs) {
    // The first peer of each pair, held until the second one joins: clients 4 and 5 both send 2,
    // so the later finds the earlier here.
    std::unordered_map<uint32_t, ENetPeer*> waiting;
    ENetEvent event;
    while (!stop.load()) {
        // Waits at most 1 ms, so the stop flag is looked at often even when nothing arrives.
        if (enet_host_service(host, &event, 1) <= 0) {
            continue;
        }
        do {
            if (event.type == ENET_EVENT_TYPE_RECEIVE) {
                // Null until this peer's pair is linked.
                auto* partner = static_cast<ENetPeer*>(event.peer->data);
                Message p = Read(event.packet);
                if (p.kind != JOIN) {
                    // ENet owns the packet only when the send returns 0; on any other path it must
                    // be destroyed here.
                    if (partner == nullptr || enet_peer_send(partner, 0, event.packet) != 0) {
                        enet_packet_destroy(event.packet);  // nobody to pass it to: counted as lost
                    }                                       // else the packet moves on as it is
                    continue;
                }
                // A JOIN ends here and is not passed on, so it never enters the partner's counts.
                // Its pair number was already copied into p.
                enet_packet_destroy(event.packet);
                auto it = waiting.find(p.value);
                if (it == waiting.end()) {
                    waiting.emplace(p.value, event.peer);
                } else {
                    // Both directions are set before the count goes up, because RunExchange starts
                    // the pings once it sees enough linked pairs.
                    it->second->data = event.peer;
                    event.peer->data = it->second;
                    waiting.erase(it);
                    linkedPairs.fetch_add(1);
                }
            }
        } while (enet_host_check_events(host, &event) > 0);
    }
}

// Carries echo::Client's messages over an ENet host of its own: the base class decides what to
// send and keeps the counts, this class does the sending and receiving.
class BareClient : public echo::Client {
  public:
    // Only begins the connection; the handshake completes in later Service calls, and the JOIN
    // waits for it.
    BareClient(int index, uint16_t port, echo::Shared& shared) : Client(index, shared) {
        host_ = enet_host_create(nullptr, 1, 1, 0, 0);
        ENetAddress address{};
        enet_address_set_host_ip(&address, "127.0.0.1");
        address.port = port;
        peer_ = enet_host_connect(host_, &address, 1, 0);
    }
    // The peer belongs to the host and is freed with it.
    ~BareClient() { enet_host_destroy(host_); }

    int Socket() const { return static_cast<int>(host_->socket); }

    // Handles everything that is ready and returns without waiting, as the timeout is 0.
    void Service() {
        ENetEvent event;
        while (enet_host_service(host_, &event, 0) > 0) {
            if (event.type == ENET_EVENT_TYPE_CONNECT) {
                enet_peer_send(peer_, 0, Make(JoinMessage()));
            } else if (event.type == ENET_EVENT_TYPE_RECEIVE) {
                if (auto pong = Receive(Read(event.packet))) {
                    enet_peer_send(peer_, 0, Make(*pong));
                    // Sent at once, since any wait for the next service call would be added to the
                    // partner's measured round trip.
                    enet_host_flush(host_);
                }
                enet_packet_destroy(event.packet);
            }
        }
    }

    // Sends the pings that are due.
    void Tick(Clock::time_point now) {
        auto due = DuePings(now);
        for (const auto& ping : due) {
            enet_peer_send(peer_, 0, Make(ping));
        }
        // One flush covers all the pings due in this pass.
        if (!due.empty()) {
            enet_host_flush(host_);
        }
    }

  private:
    ENetHost* host_ = nullptr;
    ENetPeer* peer_ = nullptr;
};

}  // namespace

// Runs the forwarder on one thread and the clients on settings.threads others, while this thread
// times the exchange. The counts are read only after all of them are joined, so they need no lock.
PhaseResult RunEchoPhase(const PhaseSettings& settings) {
    net::EnetLibrary library;
    PhaseResult result;
    result.clients = settings.clients;
    ENetAddress address{};
    enet_address_set_host_ip(&address, "127.0.0.1");
    // Port 0 lets the system pick a free port, which is read back below for the clients.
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

    // Fixed before the clients are created, so their setup and linking use up the time limit too.
    auto hardStop = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                       std::chrono::duration<double>(settings.timeLimitSeconds));
    echo::Shared shared;
    std::vector<std::unique_ptr<BareClient>> clients;
    std::vector<std::vector<BareClient*>> shares(settings.threads);
    for (int i = 0; i < settings.clients; ++i) {
        clients.push_back(std::make_unique<BareClient>(i, bound.port, shared));
        // Each client stays on one thread; with 8 clients and 4 threads, the first serves clients
        // 0 and 4.
        shares[i % settings.threads].push_back(clients.back().get());
    }
    std::vector<std::thread> threads;
    for (auto& share : shares) {
        threads.emplace_back([&shared, share] { ServeShare(share, [&] { return shared.done.load(); }); });
    }
    // Blocks until the exchange is over and sets shared.done, which lets the client threads
    // finish.
    echo::RunExchange(shared, linkedPairs, settings, hardStop);
    for (auto& thread : threads) {
        thread.join();
    }
    // Stopped after the clients, so packets are still passed on for as long as any client is being
    // served.
    stopForwarder = true;
    forwarder.join();

    // Starting from the exchange's start gives a length of 0 seconds when nothing arrived.
    Clock::time_point lastReceive = shared.exchangeStart;
    for (auto& client : clients) {
        echo::Add(result, *client, lastReceive);
    }
    echo::Finish(result, linkedPairs.load(), shared.exchangeStart, lastReceive);
    clients.clear();
    enet_host_destroy(server);
    return result;
}

}  // namespace relayload
