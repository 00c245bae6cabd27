// Attackers for the relay's resource tests, each from a loopback address of its own (127.0.0.2 and up,
// while honest clients come from 127.0.0.1), an honest pair that measures its round trips, and a log
// sink that counts the server's lines.
#pragma once

#include <enet/enet.h>
#include <enet/protocol.h>
#include <fmt/format.h>
#include <spdlog/sinks/base_sink.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>

#include "RelayTestSupport.h"

namespace relaytest {

// Raw UDP: ENet connect requests that are never acknowledged, each with a connect id of its own.
class HalfOpenSender {
  public:
    HalfOpenSender(const char* from, uint16_t port) {
        socket_ = enet_socket_create(ENET_SOCKET_TYPE_DATAGRAM);
        ENetAddress local{};
        enet_address_set_host_ip(&local, from);
        enet_socket_bind(socket_, &local);
        enet_address_set_host_ip(&server_, "127.0.0.1");
        server_.port = port;
    }
    ~HalfOpenSender() { enet_socket_destroy(socket_); }

    void Send(uint32_t count) {
        for (uint32_t i = 0; i < count; ++i) {
            struct ENET_PACKED {
                ENetProtocolHeader header;
                ENetProtocolConnect connect;
            } datagram{};
            datagram.header.peerID = ENET_HOST_TO_NET_16(static_cast<uint16_t>(
                int{ENET_PROTOCOL_MAXIMUM_PEER_ID} | int{ENET_PROTOCOL_HEADER_FLAG_SENT_TIME}));
            datagram.connect.header.command = static_cast<uint8_t>(
                int{ENET_PROTOCOL_COMMAND_CONNECT} | int{ENET_PROTOCOL_COMMAND_FLAG_ACKNOWLEDGE});
            datagram.connect.header.reliableSequenceNumber = ENET_HOST_TO_NET_16(1);
            datagram.connect.outgoingPeerID = ENET_HOST_TO_NET_16(0);
            datagram.connect.incomingSessionID = 0xFF;
            datagram.connect.outgoingSessionID = 0xFF;
            datagram.connect.mtu = ENET_HOST_TO_NET_32(1400);
            datagram.connect.windowSize = ENET_HOST_TO_NET_32(ENET_PROTOCOL_MAXIMUM_WINDOW_SIZE);
            datagram.connect.channelCount = ENET_HOST_TO_NET_32(1);
            datagram.connect.packetThrottleInterval = ENET_HOST_TO_NET_32(ENET_PEER_PACKET_THROTTLE_INTERVAL);
            datagram.connect.packetThrottleAcceleration = ENET_HOST_TO_NET_32(2);
            datagram.connect.packetThrottleDeceleration = ENET_HOST_TO_NET_32(2);
            datagram.connect.connectID = ++nextId_;
            ENetBuffer buffer{&datagram, sizeof(datagram)};
            enet_socket_send(socket_, &server_, &buffer, 1);
        }
    }

  private:
    net::EnetLibrary library_;
    ENetSocket socket_;
    ENetAddress server_{};
    uint32_t nextId_ = 0x5eed0000;
};

// Many ENet peers of one host (one socket), completing their handshakes and acknowledging everything
// as a real client would, but saying only what the test makes them say.
class CrowdHost {
  public:
    CrowdHost(const char* from, uint16_t port, size_t peers) {
        ENetAddress local{};
        enet_address_set_host_ip(&local, from);
        host_ = enet_host_create(&local, peers, net::CHANNEL_COUNT, 0, 0);
        enet_address_set_host_ip(&server_, "127.0.0.1");
        server_.port = port;
    }
    ~CrowdHost() { enet_host_destroy(host_); }

    void Connect(size_t count) {
        for (size_t i = 0; i < count; ++i) {
            ENetPeer* peer = enet_host_connect(host_, &server_, net::CHANNEL_COUNT, 0);
            if (peer != nullptr) {
                enet_peer_timeout(peer, 0, 4000, 8000);
            }
        }
    }
    // Services for up to `ms`; the handler sees each connected peer's messages.
    void Service(uint32_t ms) {
        ENetEvent event;
        if (enet_host_service(host_, &event, ms) <= 0) {
            return;
        }
        do {
            if (event.type == ENET_EVENT_TYPE_CONNECT) {
                connected.push_back(event.peer);
                ++connectedCount;
            } else if (event.type == ENET_EVENT_TYPE_DISCONNECT) {
                std::erase(connected, event.peer);
                --connectedCount;
                ++disconnected;
                ++disconnectReasons[static_cast<net::DisconnectReason>(event.data)];
            } else if (event.type == ENET_EVENT_TYPE_RECEIVE) {
                ++received;
                auto decoded = net::DecodeServerMessage({event.packet->data, event.packet->dataLength});
                if (auto* message = std::get_if<net::ServerMessage>(&decoded); message && onMessage) {
                    onMessage(event.peer, *message);
                }
                enet_packet_destroy(event.packet);
            }
        } while (enet_host_check_events(host_, &event) > 0);
    }
    // Services until done() or the timeout; true if done() held.
    bool ServiceUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
        auto deadline = std::chrono::steady_clock::now() + timeout;
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) {
                return false;
            }
            Service(1);
        }
        return true;
    }
    static void Send(ENetPeer* peer, const net::ClientMessage& message) {
        net::Bytes bytes = net::Encode(message);
        enet_peer_send(peer, net::CHANNEL,
                       enet_packet_create(bytes.data(), bytes.size(), ENET_PACKET_FLAG_RELIABLE));
    }

    std::vector<ENetPeer*> connected;
    std::atomic<size_t> connectedCount{0};  // connected.size(), for another thread to watch
    size_t disconnected = 0;
    std::map<net::DisconnectReason, size_t> disconnectReasons;
    size_t received = 0;
    std::function<void(ENetPeer*, const net::ServerMessage&)> onMessage;

  private:
    net::EnetLibrary library_;
    ENetHost* host_ = nullptr;
    ENetAddress server_{};
};

// Runs an attacker's loop on a thread of its own until stopped, so the honest clients' loop measures
// the server and not the attacker.
class AttackThread {
  public:
    explicit AttackThread(std::function<void(const std::atomic<bool>& stop)> loop)
        : thread_([this, loop = std::move(loop)] { loop(stop_); }) {}
    ~AttackThread() { Stop(); }
    void Stop() {
        stop_ = true;
        if (thread_.joinable()) {
            thread_.join();
        }
    }

  private:
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// Two honest players in a room of their own: a pings, b answers, and a notes each round trip.
struct PingPair {
    explicit PingPair(const std::string& address, uint32_t timeoutMs = 3000)
        : a(address, timeoutMs), b(address, timeoutMs) {
        SeatTogether(a, b);
        b.client.AddEventReceiver([this](const net::NetworkEvent& e) {
            if (e.code == 1) {
                b.client.RaiseEvent(2, e.content);
            }
        });
        a.client.AddEventReceiver([this](const net::NetworkEvent& e) {
            if (e.code == 2 && e.content.is_array() && !e.content.empty()) {
                const auto sent = sentAt.find(e.content[0].get<int>());
                if (sent != sentAt.end()) {
                    roundTrips.push_back(std::chrono::steady_clock::now() - sent->second);
                    sentAt.erase(sent);
                }
            }
        });
    }

    // Services both and pings every `period` for `duration` (other work may run in `alongside`), then
    // waits up to 3 s for the last answers.
    void Exchange(std::chrono::milliseconds duration, std::chrono::milliseconds period = 20ms,
                  const std::function<void()>& alongside = {}) {
        const auto end = std::chrono::steady_clock::now() + duration;
        auto next = std::chrono::steady_clock::now();
        while (std::chrono::steady_clock::now() < end) {
            if (std::chrono::steady_clock::now() >= next) {
                sentAt[++sent] = std::chrono::steady_clock::now();
                a.client.RaiseEvent(1, nlohmann::json::array({sent}));
                next += period;
            }
            a.client.Service();
            b.client.Service();
            if (alongside) {
                alongside();
            }
            std::this_thread::sleep_for(1ms);
        }
        PumpUntil(
            {&a, &b}, [&] { return sentAt.empty(); }, 3000ms);
    }
    size_t Lost() const { return sentAt.size(); }
    // "p50 … p99 … max … of n" in microseconds, for the failure message.
    std::string Summary() const {
        auto sorted = roundTrips;
        std::sort(sorted.begin(), sorted.end());
        auto at = [&](size_t i) {
            return std::chrono::duration_cast<std::chrono::microseconds>(sorted[i]).count();
        };
        return sorted.empty()
                   ? "no round trips"
                   : fmt::format("p50 {} p99 {} max {} of {} (µs)", at(sorted.size() / 2),
                                 at((sorted.size() - 1) * 99 / 100), at(sorted.size() - 1), sorted.size());
    }
    std::chrono::microseconds P99() const {
        if (roundTrips.empty()) {
            return std::chrono::microseconds::max();
        }
        auto sorted = roundTrips;
        std::sort(sorted.begin(), sorted.end());
        return std::chrono::duration_cast<std::chrono::microseconds>(sorted[(sorted.size() - 1) * 99 / 100]);
    }

    TestClient a, b;
    int sent = 0;
    std::map<int, std::chrono::steady_clock::time_point> sentAt;
    std::vector<std::chrono::steady_clock::duration> roundTrips;
};

// Counts the lines the server logs, by level, while it is installed.
class LogCounter : public spdlog::sinks::base_sink<std::mutex> {
  public:
    static std::shared_ptr<LogCounter> Install() {
        auto counter = std::make_shared<LogCounter>();
        spdlog::default_logger()->sinks().push_back(counter);
        return counter;
    }
    static void Remove(const std::shared_ptr<LogCounter>& counter) {
        auto& sinks = spdlog::default_logger()->sinks();
        sinks.erase(std::remove(sinks.begin(), sinks.end(), counter), sinks.end());
    }
    size_t AtLeast(spdlog::level::level_enum level) {
        std::lock_guard lock(mutex_);
        size_t n = 0;
        for (size_t l = level; l < counts_.size(); ++l) {
            n += counts_[l];
        }
        return n;
    }

  protected:
    void sink_it_(const spdlog::details::log_msg& message) override { ++counts_[message.level]; }
    void flush_() override {}

  private:
    std::array<size_t, spdlog::level::n_levels> counts_{};
};

}  // namespace relaytest
