// The WebSocket floor the relay is measured against: the same pairs and pings through a bare Beast
// WebSocket forwarder that only passes each message to the partner, with no protocol, rooms or checks.
#pragma once

#include "LoadStats.h"

namespace relayload {

// Runs a bare forwarder on its own thread on 127.0.0.1 and settings.clients bare WebSocket clients
// paired by index, each pair exchanging settings.eventsPerPair messages the way the relay phase does.
PhaseResult RunWsEchoPhase(const PhaseSettings& settings);

}  // namespace relayload
