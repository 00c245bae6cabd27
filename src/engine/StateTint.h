// StateTint: recolours an image from the state of the control on the same object: an input field's
// border while it has the keyboard focus (When::Focused), a slider's fill while its value is low
// (When::Low). The colour is set every frame, so the image shows the state as soon as it changes.
#pragma once

#include <string>

#include <glm/glm.hpp>

#include "engine/Behaviour.h"

namespace engine {

class StateTint : public BehaviourOf<StateTint> {
  public:
    enum class When { Focused, Low };

    When when = When::Focused;
    std::string imagePath;  // below this object; empty: the image on this object
    glm::vec4 normalColor{1.0f};
    glm::vec4 activeColor{1.0f};
    float lowFraction = 0.25f;  // When::Low: a bar at or below this fraction (and above 0) is low

    void Update() override;
};

}  // namespace engine
