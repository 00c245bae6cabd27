// LookAtCamera: keeps a child object (a unit's bar) turned like the main camera and pushed a little
// towards it, so it stays readable and out of its parent's model from any viewing angle.
#pragma once

#include <glm/glm.hpp>

#include "engine/Behaviour.h"

namespace game {

class LookAtCamera : public engine::BehaviourOf<LookAtCamera> {
  public:
    static constexpr float PUSH = 3.0f;  // in the parent's local units

    glm::vec3 offset{0.0f};  // the local position placed in the scene, taken at creation

    void Awake() override;
    void Update() override;
};

}  // namespace game
