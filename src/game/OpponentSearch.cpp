// The computer's decision on a worker thread of the engine.
#include "game/OpponentSearch.h"

namespace game {

engine::Task<std::optional<rules::Player::Action>> OpponentSearch(
    std::shared_ptr<ai::BasePlayerAI> opponent, std::shared_ptr<const rules::GameState> position,
    std::stop_token cancellationToken) {
    // A named awaiter: g++ 12 mishandles the temporary of `co_return co_await RunOnWorker(...)`.
    auto search = engine::RunOnWorker(
        [opponent, position, cancellationToken] { return opponent->Proc(*position, cancellationToken); });
    std::optional<rules::Player::Action> found = co_await search;
    co_return found;
}

engine::Task<std::optional<ai::PositionAnalysis>> AnalysisSearch(
    int32_t depth, uint64_t seed, std::shared_ptr<const rules::GameState> position, std::stop_token) {
    auto search = engine::RunOnWorker(
        [depth, seed, position] { return std::optional(ai::AnalyzePosition(*position, depth, seed)); });
    std::optional<ai::PositionAnalysis> found = co_await search;
    co_return found;
}

}  // namespace game
