// The board's scene content: the root with GridGroupCtrl, its tile sets under "Groups" (each with
// "Grids" holding the two cell templates) and the four highlight templates under "Effects"; and the
// ground around it with the two hand-row mats.
#pragma once

#include "engine/Engine.h"
#include "game/GridGroupCtrl.h"

namespace game::scene {

// Cell tops stand this high: units on the board stand on them, half a unit above the cell origin.
inline constexpr float TILE_HEIGHT = 0.5f;
// The top of the hand rows' mats; hand units stand at y 0, just below it.
inline constexpr float HAND_MAT_TOP = 0.03f;

// The board root "Board"; its cells are built later by InitGrids.
GridGroupCtrl& BuildBoard(engine::Engine& engine);
// "Environment": the ground, the board's plinth and the mats of the two hand rows.
engine::SceneObject& BuildEnvironment(engine::Engine& engine);

}  // namespace game::scene
