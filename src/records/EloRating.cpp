// The Elo update in double precision.
#include "records/EloRating.h"

#include <cmath>

namespace records {

// Derives one delta from the first player's expected score and applies it with opposite signs, so
// the sum of the ratings stays the same.
std::pair<int32_t, int32_t> EloRating::GetRating(int32_t rating1, int32_t rating2, GAME_RESULT gameResult) {
    const double expected =
        1.0 / (1.0 + std::pow(10.0, (static_cast<double>(rating2) - static_cast<double>(rating1)) / 400.0));
    double score = 1.0;
    if (gameResult == GAME_RESULT::LOSE) {
        score = 0.0;
    } else if (gameResult == GAME_RESULT::DRAW) {
        score = 0.5;
    }
    // When 1600 loses to 1500, expected is about 0.64 and -20.48 becomes -20, giving 1580 and
    // 1520.
    const auto delta = static_cast<int32_t>(K * (score - expected));  // truncation toward zero
    return {rating1 + delta, rating2 - delta};
}

}  // namespace records
