// Printing a match turn by turn.
#include "MatchPrinter.h"

#include <fmt/core.h>

#include "MatchText.h"

namespace arena {

void MatchPrinter::OnStart(const rules::GameState& state) {
    out << TeamName(state.Turn) << " moves first\n" << BoardText(state);
}

void MatchPrinter::OnAction(const rules::GameState& before, const rules::Player::Action& action,
                            double seconds) {
    // The count is raised before printing, so the first action is turn 1. The position is still
    // unplayed, which lets ActionText show where the unit comes from.
    out << fmt::format("turn {}: {} ({:.3f} s)\n", ++turn, ActionText(before, action), seconds);
}

void MatchPrinter::OnTurnEnd(const rules::GameState& after) {
    out << BoardText(after);
}

void MatchPrinter::OnEnd(const rules::GameState&, const rules::GameResult& result, bool finished) {
    // A match that was stopped has no real result, so ResultText is not asked.
    out << "result: " << (finished ? ResultText(result) : "unfinished") << "\n";
}

}  // namespace arena
