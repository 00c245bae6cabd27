// The floor the relay is measured against: the same pairs and pings through a bare ENet forwarder that
// only passes each packet to the partner, with no protocol, rooms or validation.
#pragma once

#include "LoadStats.h"

namespace relayload {

// Runs a bare forwarder on its own thread on 127.0.0.1 and settings.clients bare ENet clients paired by
// index, each pair exchanging settings.eventsPerPair packets the way the relay phase does.
PhaseResult RunEchoPhase(const PhaseSettings& settings);

}  // namespace relayload
