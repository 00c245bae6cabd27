// The Master level: the fast position and evaluation in an iterative-deepening negamax search
// under a wall-clock budget, with a transposition table whose keys carry what the repetition rule
// can still see, so a stored value is only reused where the same repetitions are possible.
// A cancelled token or the end of the budget stops it with the best action of the deepest
// finished iteration.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

#include "ai/CompactState.h"
#include "ai/PositionHasher.h"
#include "ai/RepetitionLine.h"
#include "ai/SearchPlayerAI.h"
#include "rules/Random.h"

namespace ai {

class MasterPlayerAI : public SearchPlayerAI {
  public:
    static constexpr std::chrono::milliseconds DEFAULT_BUDGET{200};
    static constexpr int32_t MAX_DEPTH = 40;

    // The opening shuffle is seeded by the random device.
    MasterPlayerAI();
    // A seeded opening shuffle; budget is the wall-clock time of one decision; maxDepth caps the
    // iterations (tests use it to make a decision independent of the machine's speed).
    explicit MasterPlayerAI(uint64_t seed, std::chrono::milliseconds budget = DEFAULT_BUDGET,
                            int32_t maxDepth = MAX_DEPTH);

    // At least the depth-1 answer is always found; then deeper iterations until the budget, the
    // token or maxDepth stops it. None only when the side to move has no legal action. A position
    // the compact form cannot hold gets the fixed-depth search of Nightmare.
    std::optional<rules::Player::Action> Proc(const rules::GameState& gameState,
                                              std::stop_token cancellationToken = {}) override;

    // value and depth are those of the deepest finished iteration; nodes counts every iteration.
    const SearchStats& LastSearch() const override { return lastSearch; }

  private:
    struct Move {
        int8_t slot = -1;
        int8_t type = 0;
        int8_t cell = 0;
    };
    enum class Bound : int8_t { NONE, EXACT, LOWER, UPPER };
    struct Entry {
        uint64_t key = 0;
        int32_t value = 0;
        uint16_t generation = 0;
        int8_t depth = 0;
        Bound bound = Bound::NONE;
        Move best;
    };

    std::chrono::milliseconds budget;
    int32_t maxDepth;
    rules::Random rand;
    SearchStats lastSearch;
    PositionHasher hasher;
    std::vector<Entry> table;
    uint16_t generation = 0;
    RepetitionLine repetitions;
    int8_t rootTeam = 0;
    std::chrono::steady_clock::time_point deadline;
    std::stop_token token;
    bool aborted = false;
    uint32_t polls = 0;
    bool mayAbort = false;

    int32_t Search(const CompactState& s, int32_t depth, int32_t alpha, int32_t beta, int32_t ply,
                   uint64_t window, Move* bestMove);
    bool OutOfTime();
};

}  // namespace ai
