// The unit models built from primitive meshes: a slime, a skeleton and a mage, in their team's colours.
// Each model faces +Z with its feet at y 0, about 1.5 units tall (a unit view is shown at scale 0.3);
// its moving parts are named children that the animation clips address by path below "Model".
#pragma once

#include <glm/glm.hpp>

#include "engine/SceneObject.h"
#include "rules/Player.h"

namespace game::scene {

struct TeamColors {
    glm::vec4 main;   // robe, body, shield
    glm::vec4 dark;   // hat, trims
    glm::vec4 light;  // glows: eyes, orb
};

// Colours as modelled for the units' brightness of 2 (about half the shown colour).
TeamColors ColorsOf(rules::Player::TEAM team);

// Builds the parts of a unit of `type` below `model`.
void BuildUnitModel(engine::SceneObject& model, rules::Player::TYPE type, rules::Player::TEAM team);

}  // namespace game::scene
