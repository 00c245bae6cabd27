// Loopback ports for servers a test starts as other processes. They are drawn below the system's
// ephemeral range: a port the system picks (a bind to port 0) is one it may hand to the next client
// socket of any test running beside this one, before the server has bound it ("cannot listen").
#pragma once

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <random>

namespace relaytest {

// A port of `type` (SOCK_DGRAM or SOCK_STREAM) free on 127.0.0.1 now; 0 if none was found.
inline uint16_t FreeLoopbackPort(int type) {
    int ephemeralLow = 32768;
    std::ifstream("/proc/sys/net/ipv4/ip_local_port_range") >> ephemeralLow;
    static std::mt19937 random(std::random_device{}());
    std::uniform_int_distribution<int> draw(10000, std::max(10001, ephemeralLow - 1));
    for (int attempt = 0; attempt < 200; ++attempt) {
        const auto port = static_cast<uint16_t>(draw(random));
        const int s = ::socket(AF_INET, type, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(port);
        const bool bound = ::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        ::close(s);
        if (bound) {
            return port;
        }
    }
    return 0;
}

inline uint16_t FreeUdpPort() {
    return FreeLoopbackPort(SOCK_DGRAM);
}
inline uint16_t FreeTcpPort() {
    return FreeLoopbackPort(SOCK_STREAM);
}

}  // namespace relaytest
