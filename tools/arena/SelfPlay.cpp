// A random-play match: every legal action of the side to move, one drawn uniformly.
#include "SelfPlay.h"

#include <fmt/core.h>

#include <vector>

#include "MatchText.h"
#include "rules/Const.h"
#include "rules/GameState.h"

namespace arena {

using rules::Player;

// One generator supplies both the set-up and every later draw, so the same seed gives the same
// match as long as the calls to random keep their order. The loop runs until EndTurn or DoAction
// leaves a value in state.Result, or no action is found.
rules::GameResult PlayRandomMatch(uint64_t seed, std::FILE* out) {
    rules::Random random(seed);
    rules::GameState state(random);
    fmt::print(out, "seed {}, {} moves first\n{}", seed, TeamName(state.Turn), BoardText(state));
    for (int turn = 1; !state.Result; ++turn) {
        std::vector<Player::Action> actions;
        for (const Player& p : state.Players) {
            for (int32_t x = 0; p.Team == state.Turn && x < rules::Const::NUM_OF_GRID_COLUMNS; ++x) {
                for (int32_t y = 0; y < rules::Const::NUM_OF_GRID_ROWS; ++y) {
                    // A cell yields at most one action for a unit, as the attack is tested only
                    // where a move is ruled out.
                    if (state.CanMove(p, {x, y})) {
                        actions.emplace_back(Player::Action::TYPE::MOVE, p, rules::Point{x, y});
                    } else if (state.CanAttack(p, {x, y})) {
                        actions.emplace_back(Player::Action::TYPE::ATTACK, p, rules::Point{x, y});
                    }
                }
            }
        }
        if (actions.empty()) {  // cannot happen with six units a side; end cleanly all the same
            // Filling in Result before the break keeps the dereferences after the loop valid.
            state.Result = rules::GameResult(Player::OppositeTeam(state.Turn),
                                             rules::GameResult::TYPE::UNDEFINED, std::nullopt);
            break;
        }
        const Player::Action& action = actions[random.Next(static_cast<int32_t>(actions.size()))];
        // Printed before DoAction, so the text describes the position in which the action was
        // chosen.
        fmt::print(out, "turn {}: {}\n", turn, ActionText(state, action));
        state.DoAction(action);
        state.EndTurn();
        fmt::print(out, "{}", BoardText(state));
    }
    fmt::print(out, "result: {}\n", ResultText(*state.Result));
    return *state.Result;
}

}  // namespace arena
