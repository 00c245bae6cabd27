// The cluster mode of the load tool: one relay process with its share of the players, then Redis and N
// relay processes with all of them, measured the same way and side by side.
#pragma once

#include <string>

#include "LoadStats.h"

namespace relayload {

// Runs both phases and prints their figures; the exit status (1 when anything was unmatched or lost).
// `pin`: relay i runs on core i alone, Redis on core N, the simulated players on the cores after it, in
// both phases, so that the players never take a relay's core and one relay is compared with N like for
// like.
int RunCluster(const PhaseSettings& settings, int processes, const std::string& relayExecutable,
               bool pin = false);

}  // namespace relayload
