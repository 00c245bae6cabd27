// GridGroupCtrl: building the board, cell lookup by point and distance, and the drag highlights.
#include "game/GridGroupCtrl.h"

#include <limits>
#include <random>

#include "engine/Engine.h"
#include "game/GridCtrl.h"

namespace game {

// Builds the board's cells under this object and keeps them in a table indexed by X, then Y, which
// the lookups and highlights read. InitGrids has to run before a cell is fetched by point, since
// that access has no bounds check; the loops over the whole table simply do nothing while it is
// empty. Highlights are repainted from scratch for the whole board, so a drag's repaint also wipes
// the deciding marks.
void GridGroupCtrl::InitGrids(int32_t columns, int32_t rows) {
    gridCtrls.assign(static_cast<size_t>(columns),
                     std::vector<GridCtrl*>(static_cast<size_t>(rows), nullptr));
    engine::SceneObject* groups = Object().FindChild("Groups");
    const auto count = static_cast<int32_t>(groups->ChildCount());
    int32_t index = 0;
    if (tileSetIndex) {
        index = *tileSetIndex;
    } else {
        std::random_device device;
        // The distribution includes both ends, hence count - 1: with 3 sets it yields 0, 1 or 2.
        index = std::uniform_int_distribution<int32_t>(0, count - 1)(device);
    }
    engine::SceneObject* grids = groups->GetChild(static_cast<size_t>(index))->FindChild("Grids");
    for (int32_t i = 0; i < columns; ++i) {
        for (int32_t j = 0; j < rows; ++j) {
            // The parity picks one of two templates. With 3 columns, (0,0) gives 0, (1,0) gives 1,
            // (0,1) gives 3 % 2 = 1 and (1,1) gives 4 % 2 = 0, so neighbours differ.
            const engine::SceneObject* tile = grids->GetChild(static_cast<size_t>((columns * j + i) % 2));
            engine::SceneObject& copy = GetEngine().Instantiate(*tile);
            auto* grid = copy.GetBehaviour<GridCtrl>();
            grid->Init(Object(), rules::Point{i, j});
            gridCtrls[static_cast<size_t>(i)][static_cast<size_t>(j)] = grid;
        }
    }
}

GridCtrl* GridGroupCtrl::GetGridCtrl(rules::Point point) const {
    return gridCtrls[static_cast<size_t>(point.X)][static_cast<size_t>(point.Y)];
}

GridCtrl* GridGroupCtrl::GetNearestGrid(glm::vec3 postion, float distanceThreshold) const {
    GridCtrl* best = nullptr;
    float bestDistance = std::numeric_limits<float>::max();
    for (const auto& column : gridCtrls) {
        for (GridCtrl* grid : column) {
            const float d = glm::distance(grid->Object().Position(), postion);
            // The strict comparison keeps the first cell found at equal distance, and the scan
            // order makes that the lower X, then the lower Y.
            if (d < bestDistance && d <= distanceThreshold) {
                best = grid;
                bestDistance = d;
            }
        }
    }
    return best;
}

void GridGroupCtrl::SetSelection(const rules::GameState& gameState, const rules::Player& player,
                                 std::optional<rules::Point> to) {
    for (const auto& column : gridCtrls) {
        for (GridCtrl* grid : column) {
            const rules::Point pos = grid->Pos();
            const bool over = to && *to == pos;
            std::string_view effect;
            // Move is tested first, so it decides the highlight if a cell would pass both tests.
            if (gameState.CanMove(player, pos)) {
                effect = over ? EFFECT_MIDDLE_MOVE : EFFECT_SIMPLE_MOVE;
            } else if (gameState.CanAttack(player, pos)) {
                effect = over ? EFFECT_MIDDLE_ATTACK : EFFECT_SIMPLE_ATTACK;
            }
            // A cell that allows neither gets null, which clears what an earlier repaint left
            // there.
            grid->SetSelection(effect.empty() ? nullptr : Object().Find(effect));
        }
    }
}

void GridGroupCtrl::ResetSelection() {
    for (const auto& column : gridCtrls) {
        for (GridCtrl* grid : column) {
            grid->SetSelection(nullptr);
        }
    }
}

void GridGroupCtrl::ShowDeciding(const std::vector<rules::Point>& points) {
    for (const rules::Point& point : points) {
        GetGridCtrl(point)->SetSelection(Object().Find(EFFECT_DECIDING));
    }
}

void GridGroupCtrl::OnCloned(const engine::CloneMap& map) {
    for (auto& column : gridCtrls) {
        for (GridCtrl*& grid : column) {
            // The copied table still points at the original board's cells; the reference lets each
            // entry be replaced in place.
            grid = map.Remap(grid);
        }
    }
}

}  // namespace game
