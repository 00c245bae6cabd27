// A redis-server of the test's own on a free loopback port, without persistence; stopped (SIGKILL) on
// destruction, and restartable on the same port to play an outage.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "FreePorts.h"
#include "relay/RedisConnection.h"

namespace relaytest {

class RedisTestServer {
  public:
    // With a password, the server asks every connection for it (AUTH).
    explicit RedisTestServer(std::string password = {})
        : port_(FreeTcpPort()), password_(std::move(password)) {
        Start();
    }
    ~RedisTestServer() { Stop(); }
    RedisTestServer(const RedisTestServer&) = delete;
    RedisTestServer& operator=(const RedisTestServer&) = delete;

    uint16_t Port() const { return port_; }
    std::string Address() const { return "127.0.0.1:" + std::to_string(port_); }

    // Starts the server (again, on the same port) and waits until it answers; false if it never does.
    bool Start() {
        std::vector<std::string> argv{
            "redis-server", "--port", std::to_string(port_), "--bind", "127.0.0.1",  "--save", "",
            "--appendonly", "no",     "--daemonize",         "no",     "--loglevel", "warning"};
        if (!password_.empty()) {
            argv.insert(argv.end(), {"--requirepass", password_});
        }
        std::vector<char*> args;
        for (auto& a : argv) {
            args.push_back(a.data());
        }
        args.push_back(nullptr);
        posix_spawn_file_actions_t quiet;
        posix_spawn_file_actions_init(&quiet);
        posix_spawn_file_actions_addopen(&quiet, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        const int spawned = posix_spawnp(&pid_, "redis-server", &quiet, nullptr, args.data(), environ);
        posix_spawn_file_actions_destroy(&quiet);
        if (spawned != 0) {
            pid_ = -1;
            return false;
        }
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < deadline) {
            relay::RedisConnection probe("127.0.0.1", port_, std::chrono::milliseconds(500), password_);
            if (probe.Connect()) {
                return started_ = true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }
    bool Started() const { return started_; }
    // SIGSTOP pauses the server (connections are accepted by the kernel, nothing answers), SIGCONT wakes it.
    void Signal(int signal) {
        if (pid_ > 0) {
            ::kill(pid_, signal);
        }
    }
    // Kills the server: everything it held is gone (no persistence).
    void Stop() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
            pid_ = -1;
        }
        started_ = false;
    }
    // One command on a fresh connection; a Nil reply when the server cannot be reached.
    relay::RedisReply Command(const std::vector<std::string>& args) const {
        relay::RedisConnection connection("127.0.0.1", port_, std::chrono::milliseconds(1000), password_);
        if (!connection.Connect()) {
            return {};
        }
        return connection.Command(args).value_or(relay::RedisReply{});
    }

  private:
    uint16_t port_;
    std::string password_;
    pid_t pid_ = -1;
    bool started_ = false;
};

}  // namespace relaytest
