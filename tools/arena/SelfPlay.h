// One whole match without any interface, printed move by move.
#pragma once

#include <cstdint>
#include <cstdio>

#include "rules/GameResult.h"

namespace arena {

// Plays one match of random legal actions from a set-up drawn from seed and prints the board,
// every action and the result to out.
rules::GameResult PlayRandomMatch(uint64_t seed, std::FILE* out);

}  // namespace arena
