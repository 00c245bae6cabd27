// The opponent contract (Proc) and the helpers the opponents share: the units that may act,
// the actions of a unit, and position keys under the eight grid symmetries.
#pragma once

#include <optional>
#include <stop_token>
#include <string>
#include <unordered_set>
#include <vector>

#include "rules/Const.h"
#include "rules/GameState.h"
#include "rules/Player.h"

namespace ai {

class BasePlayerAI {
  public:
    virtual ~BasePlayerAI() = default;

    // One action for a unit of gameState.Turn, whose Player carries the acting unit's Id, or none.
    // Runs on a worker thread; never changes gameState. A default token is "no token given".
    virtual std::optional<rules::Player::Action> Proc(const rules::GameState& gameState,
                                                      std::stop_token cancellationToken = {}) = 0;

    // The units of Turn that may act, as objects of gameState: the first unit in hand (if any)
    // first, then the ACTIVE units, the first of them moved to the hand unit's old place.
    static std::vector<const rules::Player*> GetAvailablePlayerList(const rules::GameState& gameState);
    // Every legal action of player, in column-major cell order: a MOVE where it may move, else an
    // ATTACK where it may attack.
    static std::vector<rules::Player::Action> GetAvailableActionList(const rules::GameState& gameState,
                                                                     const rules::Player& player);
    // The key "B__team_type_hp_x_y__..." of the board seen through symmetryMatrix.
    static std::string GetHashValue(const rules::GameState& gameState,
                                    const rules::Const::Symmetry& symmetryMatrix);
    // Whether the identity key of gameState is in transportationTable.
    static bool IsSymmetric(const std::unordered_set<std::string>& transportationTable,
                            const rules::GameState& gameState);
    // Adds the keys of gameState through all eight symmetries.
    static void AddSymmetry(std::unordered_set<std::string>& transportationTable,
                            const rules::GameState& gameState);

  protected:
    BasePlayerAI() = default;
};

}  // namespace ai
