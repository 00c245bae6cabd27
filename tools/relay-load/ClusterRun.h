// The cluster mode of the load tool: one relay process with its share of the players, then Redis and N
// relay processes with all of them, measured the same way and side by side.
#pragma once

#include <string>

#include "LoadStats.h"

namespace relayload {

// Runs both phases and prints their figures; the exit status (1 when anything was unmatched or lost).
int RunCluster(const PhaseSettings& settings, int processes, const std::string& relayExecutable);

}  // namespace relayload
