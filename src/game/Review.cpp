// The review's positions, verdicts and turning moves.
#include "game/Review.h"

#include <utility>

namespace game {

// Keeps a verdict and a best move slot per position, one more than there are steps. Ended
// positions get their verdict at construction; the others wait for SetAnalysis, and NextToAnalyse
// names one still open until none is left.
Review::Review(rules::MatchRecord record, rules::Player::TEAM viewer)
    : match(std::move(record)), you(viewer), positions(rules::MatchPositions(match)) {
    match.steps.resize(positions.size() - 1);  // a checked match keeps them all
    verdicts.resize(positions.size());
    best.resize(positions.size());
    for (size_t i = 0; i < positions.size(); ++i) {
        if (positions[i].Result) {
            verdicts[i] = ai::VerdictOfEnd(positions[i], you);
        }
    }
}

void Review::SetAnalysis(size_t position, const ai::PositionAnalysis& analysis) {
    // An ended position keeps the verdict the constructor gave it.
    if (position >= positions.size() || positions[position].Result) {
        return;
    }
    verdicts[position] = ai::VerdictOf(positions[position], analysis.stats, you);
    if (analysis.action) {
        best[position] = rules::StepOf(positions[position], *analysis.action);
    }
}

bool Review::IsTurning(size_t step) const {
    // Step i leads from position i to i + 1, so the last position starts no step, and both
    // verdicts must be known.
    if (step + 1 >= positions.size() || !verdicts[step] || !verdicts[step + 1]) {
        return false;
    }
    return ai::IsTurningMove(*verdicts[step], *verdicts[step + 1], positions[step].Turn, you);
}

std::optional<size_t> Review::NextToAnalyse(size_t current) const {
    // These two are the ends of the step that leaves the current position.
    for (size_t i : {current, current + 1}) {
        if (i < positions.size() && !verdicts[i]) {
            return i;
        }
    }
    for (size_t i = 0; i < positions.size(); ++i) {
        if (!verdicts[i]) {
            return i;
        }
    }
    return std::nullopt;
}

}  // namespace game
