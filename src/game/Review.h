// Review: a finished match (or a shared one) to step through with the computer's verdicts, free of
// views. It holds the match's positions, what the analysis found for each of them so far, which moves
// turned the match, and which position the analysis should take next.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "ai/ReviewVerdict.h"
#include "rules/GameState.h"
#include "rules/MatchCode.h"
#include "rules/Player.h"

namespace game {

class Review {
  public:
    // Every position is searched with this seed (the opening shuffle), so a code reviews alike anywhere.
    static constexpr uint64_t SEED = 1;

    // A checked match (as DecodeMatch or Match::Record gives it), seen by `you`.
    explicit Review(rules::MatchRecord match, rules::Player::TEAM you = rules::Player::TEAM::PLAYER);

    const rules::MatchRecord& Match() const { return match; }
    rules::Player::TEAM You() const { return you; }
    // positions[i] is the board before step i; positions.back() the last.
    const std::vector<rules::GameState>& Positions() const { return positions; }
    size_t Steps() const { return match.steps.size(); }

    // What the search found at position i (a running one: the end's verdict needs none).
    void SetAnalysis(size_t position, const ai::PositionAnalysis& analysis);
    const std::optional<ai::Verdict>& VerdictAt(size_t position) const { return verdicts[position]; }
    // The move the search preferred at position i, when it was searched and found one.
    std::optional<rules::MatchStep> BestAt(size_t position) const { return best[position]; }
    // True once both ends of step i are known and the step let a win slip or walked into a loss.
    bool IsTurning(size_t step) const;
    // The position to search next: `current`, then the one after it, then the others in order; none
    // when every position is known.
    std::optional<size_t> NextToAnalyse(size_t current) const;

  private:
    rules::MatchRecord match;
    rules::Player::TEAM you;
    std::vector<rules::GameState> positions;
    std::vector<std::optional<ai::Verdict>> verdicts;
    std::vector<std::optional<rules::MatchStep>> best;
};

}  // namespace game
