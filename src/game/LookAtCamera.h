// LookAtCamera: keeps a child object (a unit's bar) turned like the main camera and pushed a little
// towards it, so it stays readable and out of its parent's model from any viewing angle. Its place
// follows only the parent's position and size, never the parent's turns: a unit turning to face its
// target keeps its bar over its own head.
#pragma once

#include <glm/glm.hpp>

#include "engine/Behaviour.h"

namespace game {

class LookAtCamera : public engine::BehaviourOf<LookAtCamera> {
  public:
    static constexpr float PUSH = 3.0f;  // in the parent's local units

    // The local position placed in the scene, taken at creation; read along the world's axes.
    glm::vec3 offset{0.0f};

    void Awake() override;
    // After the frame's tweens, so a turn begun this frame is already undone in the bar's place.
    void LateUpdate() override;
};

}  // namespace game
