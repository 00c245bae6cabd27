// Ports, child processes and /proc for the load tool.
#include "Processes.h"

#include <arpa/inet.h>
#include <enet/enet.h>
#include <fcntl.h>
#include <fmt/format.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

#include "net/EnetLibrary.h"

namespace relayload {

// Finds free loopback ports, starts and stops child processes, and reads their memory and CPU time
// from /proc. Both port functions bind port 0, read back what the system chose and release it
// before returning, so nothing reserves the port until its user binds it. The pid from Spawn is
// what Stop, MemoryMb and CpuSeconds take; read the figures before Stop, whose waitpid reaps the
// child and with it the /proc entry. WaitForTcp bridges the time between a start and the first
// accepted connection.
uint16_t FreePort() {
    net::EnetLibrary library;
    ENetAddress address{};
    enet_address_set_host_ip(&address, "127.0.0.1");
    ENetHost* host = enet_host_create(&address, 1, 1, 0, 0);
    if (host == nullptr) {
        return 0;
    }
    ENetAddress bound{};
    // The address passed in still says port 0; the socket knows the real one, which ENet gives in
    // host byte order.
    enet_socket_get_address(host->socket, &bound);
    enet_host_destroy(host);
    return bound.port;
}

namespace {

sockaddr_in Loopback(uint16_t port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    return address;
}

}  // namespace

uint16_t FreeTcpPort() {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = Loopback(0);
    socklen_t length = sizeof address;
    uint16_t port = 0;
    // The port stays 0 when either call fails, and the descriptor is closed on both paths.
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
        port = ntohs(address.sin_port);
    }
    close(fd);
    return port;
}

// argv is taken by value because the spawn call wants mutable pointers, which must stay valid
// until it returns. It needs at least the program's name.
pid_t Spawn(std::vector<std::string> argv, bool quiet) {
    std::vector<char*> args;
    for (auto& a : argv) {
        args.push_back(a.data());
    }
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (quiet) {
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    }
    pid_t pid = -1;
    // Searches PATH and returns an error number rather than setting errno.
    if (posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ) != 0) {
        pid = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

void Stop(pid_t pid) {
    // The guard matters: kill(-1) would signal every process this user may signal, and -1 is what
    // a failed Spawn returns.
    if (pid > 0) {
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
    }
}

double MemoryMb(pid_t pid, const std::string& field) {
    std::ifstream status(fmt::format("/proc/{}/status", pid));
    std::string line;
    while (std::getline(status, line)) {
        // The field must include its colon. "VmRSS: 20480 kB" gives 20480 / 1024 = 20 MB; stod
        // skips the blanks and stops at the unit.
        if (line.rfind(field, 0) == 0) {
            return std::stod(line.substr(field.size())) / 1024.0;
        }
    }
    return 0;
}

double CpuSeconds(pid_t pid) {
    std::ifstream stat(fmt::format("/proc/{}/stat", pid));
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // Fields after the command's closing parenthesis; utime and stime are the 12th and 13th of them.
    const auto end = text.rfind(')');
    if (end == std::string::npos) {
        return 0;
    }
    // Skips the parenthesis and the space after it.
    std::istringstream fields(text.substr(end + 2));
    std::string field;
    double ticks = 0;
    for (int i = 1; i <= 13 && fields >> field; ++i) {
        if (i >= 12) {
            ticks += std::stod(field);
        }
    }
    // Ticks to seconds: 250 ticks at 100 per second are 2.5 s.
    return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

bool WaitForTcp(uint16_t port, double seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
        int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address = Loopback(port);
        // Each try takes a new socket, as one whose connect failed cannot be reused portably.
        const bool connected = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        close(fd);
        if (connected) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

}  // namespace relayload
