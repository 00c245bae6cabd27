// The computer's decision, as the game awaits it: never on the frame loop. On the desktop the search
// runs on one of the engine's worker threads; in the browser, whose page has no threads, a level
// opponent is searched by its twin in a Web Worker (the same search, the same choices).
#pragma once

#include <memory>
#include <optional>
#include <stop_token>

#include "ai/BasePlayerAI.h"
#include "ai/ReviewVerdict.h"
#include "engine/Task.h"
#include "rules/GameState.h"
#include "rules/Player.h"

namespace game {

// `opponent`'s action in `position` (a copy the caller keeps alive until the task is done: the
// action's unit is one of its units), or none. A cancelled token stops waiting at once in the browser
// (the search there is abandoned, and none comes back); on the desktop the token is the search's own.
// An exception of the search is rethrown to the awaiter.
engine::Task<std::optional<rules::Player::Action>> OpponentSearch(
    std::shared_ptr<ai::BasePlayerAI> opponent, std::shared_ptr<const rules::GameState> position,
    std::stop_token cancellationToken = {});

// The review's analysis of `position` (kept alive by the caller until the task is done): a fresh
// search of `depth` seeded with `seed`, off the frames like the opponent's (the browser's worker
// answers it as an analysis request). None when the token was cancelled in the browser.
engine::Task<std::optional<ai::PositionAnalysis>> AnalysisSearch(
    int32_t depth, uint64_t seed, std::shared_ptr<const rules::GameState> position,
    std::stop_token cancellationToken = {});

}  // namespace game
