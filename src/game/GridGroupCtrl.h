// GridGroupCtrl: the board root: builds the cells from one randomly chosen tile set, finds cells by
// point and by distance, and paints the move and attack highlights of a dragged unit.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

#include "engine/Behaviour.h"
#include "rules/GameState.h"
#include "rules/Player.h"
#include "rules/Point.h"

namespace game {

class GridCtrl;

class GridGroupCtrl : public engine::BehaviourOf<GridGroupCtrl> {
  public:
    static constexpr std::string_view EFFECT_SIMPLE_MOVE = "Effects/SimpleQuadPoison";
    static constexpr std::string_view EFFECT_SIMPLE_ATTACK = "Effects/SimpleQuadCyber";
    static constexpr std::string_view EFFECT_MIDDLE_MOVE = "Effects/MiddleQuadPoison";
    static constexpr std::string_view EFFECT_MIDDLE_ATTACK = "Effects/MiddleQuadCyber";
    // The cells that decided a match: the winning line, or where the last unit fell.
    static constexpr std::string_view EFFECT_DECIDING = "Effects/MiddleQuadGold";

    // [X][Y]; filled by InitGrids.
    std::vector<std::vector<GridCtrl*>> gridCtrls;
    // Chooses the tile set: given the number of sets, an index below it. None: uniformly at random.
    std::optional<int32_t> tileSetIndex;

    // Builds columns × rows cells from the tile set's two templates, in a checkerboard.
    void InitGrids(int32_t columns, int32_t rows);
    // The cell at the point, which must lie on the board.
    GridCtrl* GetGridCtrl(rules::Point point) const;
    // The nearest cell within the threshold (inclusive, 3D distance); ties go to lower X, then lower Y.
    GridCtrl* GetNearestGrid(glm::vec3 postion, float distanceThreshold) const;
    // Repaints every cell for `player` being dragged over the cell at `to` (or over none).
    void SetSelection(const rules::GameState& gameState, const rules::Player& player,
                      std::optional<rules::Point> to);
    void ResetSelection();
    // Marks these cells as the ones that decided the match (until the next repaint or reset).
    void ShowDeciding(const std::vector<rules::Point>& points);

    void OnCloned(const engine::CloneMap& map) override;
};

}  // namespace game
