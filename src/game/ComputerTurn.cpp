// ComputerTurn: the search on its own copy, and its answer mapped back to the match's units.
#include "game/ComputerTurn.h"

#include <exception>
#include <optional>

#include <spdlog/spdlog.h>

#include "game/OpponentSearch.h"

namespace game {

engine::Task<> PlayComputerTurn(std::shared_ptr<ai::BasePlayerAI> opponent, std::shared_ptr<Match> current) {
    // The worker searches its own deep copy, made here on the main thread: it shares nothing with the
    // frame loop, and the copy lives in this frame until the action has been mapped to the live units.
    const auto copy = std::make_shared<const rules::GameState>(current->State()->DeepCopy());
    std::optional<rules::Player::Action> found;
    try {
        // A named awaiter: g++ 12 mishandles the temporary of `found = co_await ...`.
        auto search = OpponentSearch(opponent, copy, current->Token());
        found = co_await search;
    } catch (const std::exception& e) {
        spdlog::error("the opponent's search failed: {}; its turn counts as no action", e.what());
    } catch (...) {
        spdlog::error("the opponent's search failed; its turn counts as no action");
    }
    // A match left meanwhile ignores what follows: its table takes nothing once it is over.
    const rules::Player* live = found ? current->State()->FindPlayer(found->Player->Id) : nullptr;
    if (found && live == nullptr) {
        spdlog::error("the opponent chose unit {}, which is not in the match; its turn counts as no action",
                      found->Player->Id);
    }
    if (live == nullptr) {
        current->On(Match::EVENT::OPPONENT_LOST);  // it could not act: the person wins
        co_return;
    }
    current->Play(rules::Player::Action(found->Type, *live, found->To()));
}

}  // namespace game
