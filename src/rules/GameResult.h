// The outcome of a match: the winner (none for a draw), how it ended, and the winning line.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "rules/DeepCloneable.h"
#include "rules/Player.h"
#include "rules/Point.h"

namespace rules {

class GameResult : public DeepCloneable<GameResult> {
  public:
    // UNDEFINED is for endings decided outside the rules (leaving, time-out, lost connection).
    enum class TYPE : int32_t { UNDEFINED = 0, THREE_MARKS = 1, NUM_OF_UNITS = 2, DRAW = 3 };

    std::optional<Player::TEAM> Team;
    TYPE Type = TYPE::UNDEFINED;
    std::optional<std::array<Point, 3>> ThreeMarks;  // the line as written in THREE_MARKS_MATRIX

    GameResult(std::optional<Player::TEAM> team, TYPE type, std::optional<std::array<Point, 3>> threeMarks)
        : Team(team), Type(type), ThreeMarks(threeMarks) {}

    GameResult DeepCopy() const override { return *this; }
};

}  // namespace rules
