// The opponent the game plays: the same search as AlphaBetaPlayerAI, choice for choice, value for
// value and child for child, on compact positions copied in place of deep copies, with integer
// symmetry keys and the repetition hash made from kept texts. Nothing is allocated per position.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "ai/AlphaBetaPlayerAI.h"
#include "ai/CompactState.h"
#include "ai/PositionHasher.h"
#include "ai/RepetitionLine.h"
#include "ai/SearchPlayerAI.h"

namespace ai {

class FastAlphaBetaPlayerAI : public SearchPlayerAI {
  public:
    // A search of defaultDepth plies (at least 1); the opening shuffle is seeded by the random device.
    explicit FastAlphaBetaPlayerAI(int32_t defaultDepth);
    // The same with a seeded opening shuffle: the same choices as AlphaBetaPlayerAI(defaultDepth, seed).
    FastAlphaBetaPlayerAI(int32_t defaultDepth, uint64_t seed);

    // As AlphaBetaPlayerAI::Proc. A position the compact form cannot hold (never one of a match)
    // is searched by the literal search, with the same random source.
    std::optional<rules::Player::Action> Proc(const rules::GameState& gameState,
                                              std::stop_token cancellationToken = {}) override;

    const SearchStats& LastSearch() const override { return lastSearch; }

  private:
    struct Candidate {
        int8_t slot;
        int8_t type;
        int8_t cell;
        bool critical;  // an attack whose attacker's type beats the defender's
    };

    int32_t defaultDepth;
    AlphaBetaPlayerAI literal;  // the fallback, and the owner of the random source both use
    SearchStats lastSearch;
    PositionHasher hasher;
    RepetitionLine repetitions;
    std::vector<PositionHasher::Prefixes> prefixes;  // [ply]: those of the position searched at ply

    // repeatable: some hash occurs twice among the root's history and the line above s.
    int32_t AlphaBeta(const CompactState& s, int8_t team, int32_t depth, int32_t alpha, int32_t beta,
                      int32_t ply, bool repeatable, Candidate* bestAction);

    // The value of a match that the mover's action at depth ends: won by the mover, nearer wins
    // scoring higher and nearer losses lower.
    int32_t EndingValue(int8_t mover, int8_t team, int32_t depth) const;

    // At a node one ply above the leaves: which leaves are a third occurrence of a position,
    // found without making their whole hash (see FastAlphaBetaPlayerAI.cpp).
    class LeafRepetitions;
};

}  // namespace ai
