// The relay's defaults are its tuning: the limits a server runs with unless told otherwise. Each one
// changes on purpose, with the figures that chose it (docs/relay.md, docs/performance.md).
#include "relay/ServerOptions.h"

#include <gtest/gtest.h>

namespace relay {
namespace {

TEST(ServerOptionsTest, TheDefaultsArePinned) {
    const ServerOptions o;
    struct Default {
        const char* name;
        uint64_t value;
        uint64_t pinned;
    };
    const Default defaults[] = {
        {"port", o.port, 5055},
        {"maxClients", o.maxClients, 4000},
        {"maxRooms", o.maxRooms, 4000},
        {"rateCredits", o.rateCredits, net::RATE_CREDITS},
        {"rateCreditsPerSecond", o.rateCreditsPerSecond, net::RATE_CREDITS_PER_SECOND},
        {"maxStrikes", o.maxStrikes, 5},
        {"floodKickAfter", o.floodKickAfter, 200},
        {"floodWindowMs", o.floodWindowMs, 2000},
        {"maxPerAddress", o.maxPerAddress, 128},
        {"handshakeTimeoutMs", o.handshakeTimeoutMs, 3000},
        {"helloTimeoutMs", o.helloTimeoutMs, 3000},
        {"idleTimeoutMs", o.idleTimeoutMs, 30000},
        {"resumeGraceMs", o.resumeGraceMs, 10000},
        {"maxHeldMessages", o.maxHeldMessages, 256},
        {"reservedPercent", o.reservedPercent, 25},
        {"fewPerAddress", o.fewPerAddress, 4},
        {"summaryIntervalMs", o.summaryIntervalMs, 10000},
        {"statsIntervalMs", o.statsIntervalMs, 1000},
        {"shutdownGraceMs", o.shutdownGraceMs, 1000},
    };
    for (const auto& d : defaults) {
        EXPECT_EQ(d.value, d.pinned) << d.name;
    }
    EXPECT_EQ(o.bind, "127.0.0.1");  // loopback unless an operator opens it
    EXPECT_FALSE(o.webPort.has_value());
}

}  // namespace
}  // namespace relay
