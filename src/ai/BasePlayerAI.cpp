// Candidate units and actions, and the symmetry keys of positions.
#include "ai/BasePlayerAI.h"

#include <utility>

namespace ai {

using rules::Const;
using rules::GameState;
using rules::Player;

// The pointers lead into gameState.Players, so the list must not outlive that state.
std::vector<const Player*> BasePlayerAI::GetAvailablePlayerList(const GameState& gameState) {
    std::vector<const Player*> list;
    bool handTaken = false;
    for (const Player& p : gameState.Players) {
        if (p.Team != gameState.Turn || p.Status == Player::STATUS::DIZZY) {
            continue;
        }
        // Only the first unit in hand is listed, so the hand gives at most one entry however many
        // units wait there.
        if (p.Status == Player::STATUS::HAND) {
            if (handTaken) {
                continue;
            }
            handTaken = true;
        }
        list.push_back(&p);
    }
    // The list A, B, hand, C becomes hand, B, A, C. After that swap no later hand unit remains, so
    // further rounds change nothing.
    for (size_t p = 0; p + 1 < list.size(); ++p) {
        if (list[p]->Status == Player::STATUS::HAND) {
            continue;
        }
        for (size_t q = p + 1; q < list.size(); ++q) {
            if (list[q]->Status == Player::STATUS::HAND) {
                std::swap(list[p], list[q]);
                break;
            }
        }
    }
    return list;
}

std::vector<Player::Action> BasePlayerAI::GetAvailableActionList(const GameState& gameState,
                                                                 const Player& player) {
    std::vector<Player::Action> actions;
    for (int32_t x = 0; x < Const::NUM_OF_GRID_COLUMNS; ++x) {
        for (int32_t y = 0; y < Const::NUM_OF_GRID_ROWS; ++y) {
            const rules::Point cell{x, y};
            // Each cell gives at most one action, and a possible move rules out the attack. Cells
            // run down column 0 before column 1; this order decides between equal values in the
            // search when nothing shuffles it.
            if (gameState.CanMove(player, cell)) {
                actions.emplace_back(Player::Action::TYPE::MOVE, player, cell);
            } else if (gameState.CanAttack(player, cell)) {
                actions.emplace_back(Player::Action::TYPE::ATTACK, player, cell);
            }
        }
    }
    return actions;
}

// Walking the cells of the mapped board, not the units, makes the key independent of the order of
// Players. Units in hand and the side to move are left out, so keys are suited to comparing
// children of one position.
std::string BasePlayerAI::GetHashValue(const GameState& gameState, const Const::Symmetry& symmetryMatrix) {
    std::string key = "B__";
    for (int32_t x = 0; x < Const::NUM_OF_GRID_COLUMNS; ++x) {
        for (int32_t y = 0; y < Const::NUM_OF_GRID_ROWS; ++y) {
            for (const Player& p : gameState.Players) {
                // The status test comes first, so the coordinates of a unit in hand are not used
                // as indices into the matrix.
                if (p.Status == Player::STATUS::HAND || !(symmetryMatrix[p.X][p.Y] == rules::Point{x, y})) {
                    continue;
                }
                key += std::to_string(static_cast<int32_t>(p.Team)) + "_" +
                       std::to_string(static_cast<int32_t>(p.Type)) + "_" + std::to_string(p.Hp) + "_" +
                       std::to_string(x) + "_" + std::to_string(y) + "__";
                break;
            }
        }
    }
    return key;
}

bool BasePlayerAI::IsSymmetric(const std::unordered_set<std::string>& transportationTable,
                               const GameState& gameState) {
    // One lookup is enough because AddSymmetry stored all eight images of the earlier positions.
    return transportationTable.contains(GetHashValue(gameState, Const::SYMMETRY_MATRIX[0]));
}

void BasePlayerAI::AddSymmetry(std::unordered_set<std::string>& transportationTable,
                               const GameState& gameState) {
    // Images that coincide collapse in the set: a lone unit in the centre leaves one key, a lone
    // unit in a corner four.
    for (const Const::Symmetry& m : Const::SYMMETRY_MATRIX) {
        transportationTable.insert(GetHashValue(gameState, m));
    }
}

}  // namespace ai
