// Plain-text views of a match for terminals and logs: the board, an action and a result.
#pragma once

#include <string>

#include "rules/GameResult.h"
#include "rules/GameState.h"
#include "rules/Player.h"

namespace arena {

// "PLAYER" / "ENEMY", "SLIME" / "SKELTON" / "MAGE", "THREE_MARKS" / ...
std::string TeamName(rules::Player::TEAM team);
std::string TypeName(rules::Player::TYPE type);
std::string ResultTypeName(rules::GameResult::TYPE type);

// The 3 by 3 grid, row Y = 0 first, each cell "P:SLM:3" (team, type, hit points) or ".",
// then each team's hand in order. Ends with a newline.
std::string BoardText(const rules::GameState& state);

// One line, e.g. "ENEMY MAGE places on (1,1)", "PLAYER SLIME (0,0) attacks (1,0)".
// state is the position before the action.
std::string ActionText(const rules::GameState& state, const rules::Player::Action& action);

// e.g. "PLAYER wins by THREE_MARKS (0,0) (1,0) (2,0)" or "draw by repetition".
std::string ResultText(const rules::GameResult& result);

}  // namespace arena
