// ComputerTurn: the computer opponent's turn of a match, off the frame loop.
#pragma once

#include <memory>

#include "ai/BasePlayerAI.h"
#include "engine/Task.h"
#include "game/Match.h"

namespace game {

// Searches a copy of the match's position for `opponent`'s action and plays it on the match. A search
// that fails, or that chooses a unit the match does not have, ends the turn as no action (the person
// wins). A match left meanwhile takes nothing of it.
engine::Task<> PlayComputerTurn(std::shared_ptr<ai::BasePlayerAI> opponent, std::shared_ptr<Match> match);

}  // namespace game
