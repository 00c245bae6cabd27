// The computer opponent of single play: a fixed-depth alpha-beta search from the point of view
// of the side to move, with its own bookkeeping of the bounds (kept exactly as designed), critical
// attacks tried first, symmetric siblings skipped, and a hand-set evaluation at the leaves.
#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <utility>

#include "ai/SearchPlayerAI.h"
#include "rules/Random.h"

namespace ai {

class AlphaBetaPlayerAI : public SearchPlayerAI {
  public:
    // A search of defaultDepth plies (at least 1); the opening shuffle is seeded by the random device.
    explicit AlphaBetaPlayerAI(int32_t defaultDepth);
    // The same with a seeded opening shuffle, for tests, the arena and analysis.
    AlphaBetaPlayerAI(int32_t defaultDepth, uint64_t seed);

    // The best action for gameState.Turn, referring to a unit of gameState, or none when the side
    // to move has no legal action. Reads gameState only; the token is not consulted.
    std::optional<rules::Player::Action> Proc(const rules::GameState& gameState,
                                              std::stop_token cancellationToken = {}) override;

    const SearchStats& LastSearch() const override { return lastSearch; }

    // The leaf score of gameState for teamToBeEvaluated (larger is better); reads the state only.
    static int32_t Evaluate(const rules::GameState& gameState, rules::Player::TEAM teamToBeEvaluated);

  private:
    friend class FastAlphaBetaPlayerAI;  // shares rand, so a seed gives both the same shuffles

    static constexpr int32_t MIN = std::numeric_limits<int32_t>::min();
    static constexpr int32_t MAX = std::numeric_limits<int32_t>::max();

    int32_t defaultDepth;
    rules::Random rand;
    SearchStats lastSearch;

    std::pair<int32_t, std::optional<rules::Player::Action>> AlphaBeta(const rules::GameState& gameState,
                                                                       rules::Player::TEAM teamToBeEvaluated,
                                                                       int32_t depth, int32_t alpha,
                                                                       int32_t beta);
};

}  // namespace ai
