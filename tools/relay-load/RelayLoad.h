// The relay phase of the load run: simulated players matchmake through the real server and play pings.
#pragma once

#include <cstdint>
#include <vector>

#include "LoadStats.h"

namespace relayload {

// Connects settings.clients players to the relays on 127.0.0.1 (an ENet player i to ports[i % ports.size()],
// a WebSocket one, as settings.transport says, to webPort), matchmakes them with spread ratings through the
// game's widening filters, then has each pair exchange settings.eventsPerPair events.
PhaseResult RunRelayPhase(const std::vector<uint16_t>& ports, uint16_t webPort,
                          const PhaseSettings& settings);

}  // namespace relayload
