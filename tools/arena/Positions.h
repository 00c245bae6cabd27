// Positions for testing and timing the searches: seeded random play from a seeded set-up, with
// the repetition history the play leaves and unit Ids that depend on the seed only.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "rules/GameState.h"

namespace arena {

enum class PositionKind : int32_t {
    OPENING,     // at most two units on the board (the opening shuffle applies)
    MIDDLE,      // four to six units on the board
    CROWDED,     // seven or more units on the board, one of them dizzy
    DIZZY,       // at least one dizzy unit on each side or a dizzy unit of the side to move
    NEAR_END,    // the side to move has an action that ends the match
    REPETITION,  // a position of the history has been seen twice already
};
inline constexpr std::array<PositionKind, 6> ALL_POSITION_KINDS{
    PositionKind::OPENING, PositionKind::MIDDLE,   PositionKind::CROWDED,
    PositionKind::DIZZY,   PositionKind::NEAR_END, PositionKind::REPETITION};

std::string_view PositionKindName(PositionKind kind);

// A position of this kind without a result, the same for the same seed and kind on every run.
rules::GameState GeneratePosition(uint64_t seed, PositionKind kind);

}  // namespace arena
