// The relay phase of the load run: simulated players matchmake through the real server and play pings.
#pragma once

#include <cstdint>

#include "LoadStats.h"

namespace relayload {

// Connects settings.clients players to the relay on 127.0.0.1:port, matchmakes them with spread ratings
// through the game's widening filters, then has each pair exchange settings.eventsPerPair events.
PhaseResult RunRelayPhase(uint16_t port, const PhaseSettings& settings);

}  // namespace relayload
