// The computer's levels as the game offers them: Normal, Very Hard and Nightmare are the fixed-depth
// searches of depth level + 1; Master, the fourth, searches as deep as its time allows.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "ai/SearchPlayerAI.h"

namespace ai {

inline constexpr int32_t NUM_OF_LEVELS = 4;
inline constexpr int32_t MASTER_LEVEL = 3;

// The opponent of a match at level (0 to NUM_OF_LEVELS - 1), with its recipe; with no seed the
// opening shuffle is seeded from the random device.
std::unique_ptr<SearchPlayerAI> MakeLevelPlayerAI(int32_t level, std::optional<uint64_t> seed);

}  // namespace ai
