// What the test peers (ENet and WebSocket) read from the messages the relay sent them.
#pragma once

#include <variant>
#include <vector>

#include "net/Protocol.h"

namespace relaytest {

// The codes of the Error replies among `received`, in order.
inline std::vector<net::ErrorCode> ErrorCodesIn(const std::vector<net::ServerMessage>& received) {
    std::vector<net::ErrorCode> codes;
    for (const auto& m : received) {
        if (auto* error = std::get_if<net::Error>(&m)) {
            codes.push_back(error->code);
        }
    }
    return codes;
}

}  // namespace relaytest
