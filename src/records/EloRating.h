// Elo ratings after an online match, with a fixed K factor of 32.
#pragma once

#include <cstdint>
#include <utility>

namespace records {

class EloRating {
  public:
    // The outcome for the first player.
    enum class GAME_RESULT : int32_t { WIN = 0, LOSE = 1, DRAW = 2 };

    // (new rating1, new rating2): both move by K x (score - expected), truncated toward zero,
    // in opposite directions. rating1 is the player whose outcome gameResult gives.
    static std::pair<int32_t, int32_t> GetRating(int32_t rating1, int32_t rating2, GAME_RESULT gameResult);

    EloRating() = delete;

  private:
    static constexpr int32_t K = 32;
};

}  // namespace records
