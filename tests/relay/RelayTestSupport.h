// Test helpers: the real relay server on its own thread on a free loopback port, recording clients,
// a raw ENet peer for sending bytes the client library would never send, and child processes.
#pragma once

#include <enet/enet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "ErrorCodes.h"
#include "FreePorts.h"
#include "net/RelayClient.h"
#include "relay/RelayServer.h"

namespace relaytest {

using namespace std::chrono_literals;

// Options that keep the suite fast: quick drops, a short grace for a broken connection, quick statistics.
inline relay::ServerOptions FastOptions() {
    relay::ServerOptions options;
    options.port = 0;
    options.peerTimeoutMs = 1000;
    options.resumeGraceMs = 1000;
    options.statsIntervalMs = 50;
    options.shutdownGraceMs = 500;
    options.seed = 7;
    return options;
}

// The server, started on the test thread and then serviced by its own thread until Stop().
class ServerThread {
  public:
    explicit ServerThread(relay::ServerOptions options = FastOptions()) : server_(std::move(options)) {
        started_ = server_.Start();
        if (started_) {
            thread_ = std::thread([this] { server_.Run([this] { return stop_.load(); }); });
        }
    }
    ~ServerThread() { Stop(); }

    bool Started() const { return started_; }
    uint16_t Port() const { return server_.Port(); }
    uint16_t WebPort() const { return server_.WebPort(); }
    uint16_t MetricsPort() const { return server_.MetricsPort(); }
    std::string Address() const { return "127.0.0.1:" + std::to_string(Port()); }
    // Asks the server thread to shut down (clients are told) without waiting for it.
    void RequestStop() { stop_ = true; }
    // Shuts the server down and waits for it; afterwards Counters() may be read.
    void Stop() {
        stop_ = true;
        if (thread_.joinable()) {
            thread_.join();
        }
    }
    const relay::ServerCounters& Counters() const { return server_.Counters(); }

  private:
    relay::RelayServer server_;
    std::atomic<bool> stop_{false};
    bool started_ = false;
    std::thread thread_;
};

// A RelayClient that records every callback and event.
struct TestClient {
    explicit TestClient(const std::string& address, uint32_t timeoutMs = 1000)
        : client(net::RelaySettings{address, timeoutMs}) {
        net::RelayCallbacks callbacks;
        callbacks.onServiceReady = [this] { ++ready; };
        callbacks.onConnectionClosed = [this](net::DisconnectCause cause) { closed.push_back(cause); };
        callbacks.onRandomJoinFailed = [this](net::ErrorCode code, const std::string& message) {
            joinFailures.push_back({code, message});
            if (afterJoinFailed) {
                afterJoinFailed();
            }
        };
        callbacks.onCreateRoomFailed = [this](net::ErrorCode code, const std::string& message) {
            createFailures.push_back({code, message});
        };
        callbacks.onRoomJoined = [this] {
            ++roomsJoined;
            if (afterRoomJoined) {
                afterRoomJoined();
            }
        };
        callbacks.onOpponentEntered = [this](const net::PlayerInfo& p) { entered.push_back(p); };
        callbacks.onOpponentLeft = [this](const net::PlayerInfo& p) { left.push_back(p); };
        callbacks.onOpponentAway = [this](const net::PlayerInfo& p, uint32_t graceMs) {
            away.push_back({p.actor, graceMs});
        };
        callbacks.onOpponentBack = [this](const net::PlayerInfo& p) { back.push_back(p.actor); };
        callbacks.onServerError = [this](net::ErrorCode code, const std::string&) {
            serverErrors.push_back(code);
        };
        callbacks.onRoomCode = [this](const std::string& code) { roomCode = code; };
        callbacks.onCodeJoinFailed = [this](net::ErrorCode code, const std::string& message) {
            codeFailures.push_back({code, message});
        };
        client.SetCallbacks(std::move(callbacks));
        client.AddEventReceiver([this](const net::NetworkEvent& e) { events.push_back(e); });
    }

    void Start(const std::string& version, const std::string& nickname, int32_t rating) {
        client.SetGameVersion(version);
        client.SetNickName(nickname);
        client.SetPlayerProperties({{"rating", rating}});
        client.Connect();
    }

    std::vector<net::NetworkEvent> GameEvents() const {
        std::vector<net::NetworkEvent> result;
        for (const auto& e : events) {
            if (e.code <= net::LAST_GAME_EVENT_CODE) {
                result.push_back(e);
            }
        }
        return result;
    }

    struct Failure {
        net::ErrorCode code;
        std::string message;
    };
    net::RelayClient client;
    std::function<void()> afterJoinFailed;
    std::function<void()> afterRoomJoined;
    int ready = 0;
    int roomsJoined = 0;
    std::vector<net::DisconnectCause> closed;
    std::vector<Failure> joinFailures;
    std::vector<Failure> createFailures;
    std::vector<net::PlayerInfo> entered;
    std::vector<net::PlayerInfo> left;
    std::vector<std::pair<uint32_t, uint32_t>> away;  // actor, grace
    std::vector<uint32_t> back;
    std::vector<net::ErrorCode> serverErrors;
    std::vector<net::NetworkEvent> events;
    std::string roomCode;  // of the private room it created
    std::vector<Failure> codeFailures;
};

// Services the clients (as a frame loop would) until done() or the timeout; true if done() held.
inline bool PumpUntil(const std::vector<TestClient*>& clients, const std::function<bool()>& done,
                      std::chrono::milliseconds timeout = 3000ms) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (true) {
        for (auto* c : clients) {
            c->client.Service();
        }
        if (done()) {
            return true;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(1ms);
    }
}

inline const net::Lobby SQL_LOBBY{"customSqlLobby", net::LobbyType::Sql};

inline net::RoomOptions GameRoom(int32_t rating) {
    net::RoomOptions options;
    options.maxPlayers = 2;
    options.customRoomProperties = {{"C0", rating}};
    options.customRoomPropertiesForLobby = {"C0"};
    return options;
}

// The game's search: half-widths 50 to 400 around the rating, then anyone.
inline std::vector<std::optional<std::string>> WideningFilters(int32_t rating) {
    std::vector<std::optional<std::string>> filters;
    for (int window = 50; window <= 400; window += 50) {
        filters.emplace_back("C0 BETWEEN " + std::to_string(rating - window) + " AND " +
                             std::to_string(rating + window));
    }
    filters.emplace_back();
    return filters;
}

// Connects both under the game's version; a creates a room of two and b joins it.
inline void SeatTogether(TestClient& a, TestClient& b) {
    a.Start("2", "a", 1500);
    b.Start("2", "b", 1500);
    EXPECT_TRUE(PumpUntil({&a, &b}, [&] { return a.ready && b.ready; }));
    a.client.CreateRoom(GameRoom(1500), SQL_LOBBY);
    EXPECT_TRUE(PumpUntil({&a, &b}, [&] { return a.roomsJoined == 1; }));
    b.client.JoinRandomRoom(SQL_LOBBY, std::nullopt);
    EXPECT_TRUE(PumpUntil({&a, &b}, [&] { return b.roomsJoined == 1 && a.entered.size() == 1; }));
}

// A bare ENet peer that sends whatever bytes a test wants and decodes what comes back.
class RawPeer {
  public:
    explicit RawPeer(uint16_t port) {
        host_ = enet_host_create(nullptr, 1, net::CHANNEL_COUNT, 0, 0);
        ENetAddress address{};
        enet_address_set_host_ip(&address, "127.0.0.1");
        address.port = port;
        peer_ = enet_host_connect(host_, &address, net::CHANNEL_COUNT, 0);
        // Patient while connecting (a thread-sanitized server on a loaded machine may answer late), quick
        // to notice a server that dropped it once connected.
        enet_peer_timeout(peer_, 0, 3000, 8000);
    }
    ~RawPeer() {
        if (peer_ != nullptr) {
            enet_peer_reset(peer_);
        }
        enet_host_destroy(host_);
    }

    // Waits for the connection; false on time-out.
    bool WaitConnected() {
        return Pump([this] { return connected_ || peer_ == nullptr; }, 8000ms) && connected_;
    }
    // Sends nothing once the connection is gone.
    void Send(const net::Bytes& bytes, uint32_t flags = ENET_PACKET_FLAG_RELIABLE, uint8_t channel = 0) {
        if (peer_ == nullptr) {
            return;
        }
        enet_peer_send(peer_, channel, enet_packet_create(bytes.data(), bytes.size(), flags));
        enet_host_flush(host_);
    }
    // Services until done() or the timeout; true if done() held.
    bool Pump(const std::function<bool()>& done, std::chrono::milliseconds timeout = 3000ms) {
        auto deadline = std::chrono::steady_clock::now() + timeout;
        ENetEvent event;
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) {
                return false;
            }
            if (alongside) {
                alongside();
            }
            if (enet_host_service(host_, &event, 1) > 0) {
                if (event.type == ENET_EVENT_TYPE_CONNECT) {
                    connected_ = true;
                    enet_peer_timeout(peer_, 0, 500, 1000);
                } else if (event.type == ENET_EVENT_TYPE_RECEIVE) {
                    auto decoded = net::DecodeServerMessage({event.packet->data, event.packet->dataLength});
                    if (auto* message = std::get_if<net::ServerMessage>(&decoded)) {
                        received.push_back(*message);
                    }
                    enet_packet_destroy(event.packet);
                } else if (event.type == ENET_EVENT_TYPE_DISCONNECT) {
                    disconnectReason = static_cast<net::DisconnectReason>(event.data);
                    peer_ = nullptr;
                }
            }
        }
        return true;
    }
    // The codes of the Error replies received so far.
    std::vector<net::ErrorCode> ErrorCodes() const { return ErrorCodesIn(received); }

    std::vector<net::ServerMessage> received;
    std::optional<net::DisconnectReason> disconnectReason;
    // Run on every turn of the pump: other clients of the test stay serviced however long this one waits.
    std::function<void()> alongside;

  private:
    net::EnetLibrary library_;
    ENetHost* host_ = nullptr;
    ENetPeer* peer_ = nullptr;
    bool connected_ = false;
};

// A child process started from an executable; killed with SIGKILL on destruction if still running.
class ChildProcess {
  public:
    // With `output`, its standard output and error go to that file.
    explicit ChildProcess(std::vector<std::string> argv, const std::string& output = {}) {
        std::vector<char*> args;
        for (auto& a : argv) {
            args.push_back(a.data());
        }
        args.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        if (!output.empty()) {
            posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            posix_spawn_file_actions_adddup2(&actions, 1, 2);
        }
        if (posix_spawn(&pid_, args[0], &actions, nullptr, args.data(), environ) != 0) {
            pid_ = -1;
        }
        posix_spawn_file_actions_destroy(&actions);
    }
    ~ChildProcess() { Kill(); }
    bool Running() const { return pid_ > 0; }
    void Signal(int signal) {
        if (pid_ > 0) {
            ::kill(pid_, signal);
        }
    }
    // Waits for the process to end by itself; its exit status, or -1.
    int Wait() {
        int status = -1;
        if (pid_ > 0 && waitpid(pid_, &status, 0) == pid_) {
            pid_ = -1;
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        return -1;
    }
    void Kill() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
            pid_ = -1;
        }
    }

  private:
    pid_t pid_ = -1;
};

}  // namespace relaytest
