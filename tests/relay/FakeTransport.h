// A transport in the same process for the client layer's tests: what was sent to each connection, and
// who was disconnected.
#pragma once

#include <map>
#include <vector>

#include "relay/Transport.h"

namespace relay {

class FakeTransport : public Transport {
  public:
    Clock::time_point Poll(uint32_t, TransportEvents&) override { return Clock::now(); }
    void Send(ConnectionId connection, const net::ServerMessage& message) override {
        sent[connection].push_back(message);
    }
    void SendToEach(std::span<const ConnectionId> connections, const net::ServerMessage& message) override {
        for (ConnectionId connection : connections) {
            sent[connection].push_back(message);
        }
    }
    void Disconnect(ConnectionId connection, net::DisconnectReason reason) override {
        closed[connection] = reason;
    }
    void Drop(ConnectionId connection, net::DisconnectReason reason) override { closed[connection] = reason; }
    void Shutdown(net::DisconnectReason, uint32_t) override {}

    // The messages of type T sent to the connection.
    template <typename T>
    std::vector<T> Received(ConnectionId connection) const {
        std::vector<T> result;
        if (auto it = sent.find(connection); it != sent.end()) {
            for (const auto& message : it->second) {
                if (const auto* m = std::get_if<T>(&message)) {
                    result.push_back(*m);
                }
            }
        }
        return result;
    }

    std::map<ConnectionId, std::vector<net::ServerMessage>> sent;
    std::map<ConnectionId, net::DisconnectReason> closed;
};

}  // namespace relay
