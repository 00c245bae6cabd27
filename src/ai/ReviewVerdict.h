// The computer's verdict on the positions of a finished match, for the review: winning, even or
// losing for the person, "wins in N" / "loses in N" where the search proves it within its depth,
// and which moves turned the match (a win let slip, a loss walked into).
#pragma once

#include <cstdint>
#include <optional>

#include "ai/SearchPlayerAI.h"
#include "rules/GameState.h"
#include "rules/Player.h"

namespace ai {

// The fixed depth of the review's search: its worst generated position takes a few milliseconds
// natively, well inside 0.2 s in the browser's worker.
inline constexpr int32_t REVIEW_DEPTH = 6;
// A search value at least this far from even counts as winning (or losing): about an open line the
// other side cannot answer at once, or a unit's worth of hit points.
inline constexpr int32_t WINNING_MARGIN = 2000;

struct Verdict {
    enum class STANDING : int32_t { LOSES = -2, LOSING = -1, EVEN = 0, WINNING = 1, WINS = 2 };

    STANDING standing = STANDING::EVEN;
    // WINS / LOSES: the moves the deciding side still makes to the end, its deciding move included
    // (0 once the match is over).
    int32_t moves = 0;
    bool over = false;  // the position is the end of the match
};

// The review's search of one position: a fresh fixed-depth search (the fast one, as the arena's
// analysis plays) seeded with `seed`. The action observes a unit of `position`.
struct PositionAnalysis {
    std::optional<rules::Player::Action> action;
    SearchStats stats;
};
PositionAnalysis AnalyzePosition(const rules::GameState& position, int32_t depth, uint64_t seed);

// The verdict for `you` of a running position that the search answered with `stats` (its value is
// from the point of view of the side to move). The search counts any ending it reaches, a draw by
// repetition included, as won by the side that reaches it; so does the verdict.
Verdict VerdictOf(const rules::GameState& position, const SearchStats& stats, rules::Player::TEAM you);
// The verdict for `you` of a position whose match is over (its Result is set).
Verdict VerdictOfEnd(const rules::GameState& position, rules::Player::TEAM you);

// True when the move from a position with verdict `before` to one with `after` (both for `you`),
// played by `mover`, cost the mover: it left a winning position for one that is not, or entered a
// losing one. The move that ends the match is never one.
bool IsTurningMove(const Verdict& before, const Verdict& after, rules::Player::TEAM mover,
                   rules::Player::TEAM you);

}  // namespace ai
