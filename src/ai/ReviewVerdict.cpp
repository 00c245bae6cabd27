// Search values read as verdicts, and the turning moves.
#include "ai/ReviewVerdict.h"

#include <limits>

namespace ai {

namespace {

using STANDING = Verdict::STANDING;
constexpr int32_t MIN = std::numeric_limits<int32_t>::min();
constexpr int32_t MAX = std::numeric_limits<int32_t>::max();
// Wins the search proves sit within its depth of the limits; evaluations stay far from them.
constexpr int32_t PROVEN_BAND = 64;

STANDING Flipped(STANDING s) {
    return static_cast<STANDING>(-static_cast<int32_t>(s));
}

}  // namespace

PositionAnalysis AnalyzePosition(const rules::GameState& position, int32_t depth, uint64_t seed) {
    const auto search = MakeSearch(SearchKind::FAST, depth, seed);
    PositionAnalysis analysis;
    analysis.action = search->Proc(position);
    analysis.stats = search->LastSearch();
    return analysis;
}

Verdict VerdictOf(const rules::GameState& position, const SearchStats& stats, rules::Player::TEAM you) {
    if (position.Result) {
        return VerdictOfEnd(position, you);
    }
    Verdict verdict;
    const int32_t v = stats.value;
    if (v >= MAX - PROVEN_BAND || v <= MIN + PROVEN_BAND) {
        // MAX - k or MIN + k: the ending comes at ply k + 1, made by the mover (k even) or the other side.
        const int32_t k = v > 0 ? MAX - v : v - MIN;
        verdict.standing = v > 0 ? STANDING::WINS : STANDING::LOSES;
        verdict.moves = (k + 2) / 2;
    } else if (v >= WINNING_MARGIN) {
        verdict.standing = STANDING::WINNING;
    } else if (v <= -WINNING_MARGIN) {
        verdict.standing = STANDING::LOSING;
    }
    if (position.Turn != you) {
        verdict.standing = Flipped(verdict.standing);
    }
    return verdict;
}

Verdict VerdictOfEnd(const rules::GameState& position, rules::Player::TEAM you) {
    Verdict verdict;
    verdict.over = true;
    if (position.Result && position.Result->Team) {
        verdict.standing = *position.Result->Team == you ? STANDING::WINS : STANDING::LOSES;
    }
    return verdict;
}

bool IsTurningMove(const Verdict& before, const Verdict& after, rules::Player::TEAM mover,
                   rules::Player::TEAM you) {
    if (after.over || before.over) {
        return false;
    }
    const auto forMover = [&](STANDING s) { return static_cast<int32_t>(mover == you ? s : Flipped(s)); };
    const int32_t b = forMover(before.standing);
    const int32_t a = forMover(after.standing);
    return a < b && (b > 0 || a < 0);
}

}  // namespace ai
