// The unit animation controllers: one state per AnimationName, each entered by the trigger of that name.
#pragma once

#include <memory>

#include "engine/AnimatorController.h"
#include "rules/Player.h"

namespace game::scene {

// Clips move the parts below "Model" built by BuildUnitModel for `type`. A player's unit waiting in
// hand and celebrating turns to face the camera; otherwise units face the board's other side.
std::shared_ptr<const engine::AnimatorController> BuildUnitController(rules::Player::TYPE type,
                                                                      rules::Player::TEAM team);

// A single looping state, for the markers ("Dizzy" stars, the selection ring).
std::shared_ptr<const engine::AnimatorController> BuildLoopController(engine::AnimationClip clip);

}  // namespace game::scene
