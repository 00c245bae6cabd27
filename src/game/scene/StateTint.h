// StateTint: recolours an image of the overlay from the state of a control on the same object — the
// nickname field's border while it has the keyboard, a time bar's fill while little time is left.
#pragma once

#include <string>

#include <glm/glm.hpp>

#include "engine/Behaviour.h"

namespace game {

class StateTint : public engine::BehaviourOf<StateTint> {
  public:
    enum class When { Focused, Low };

    When when = When::Focused;
    std::string imagePath;  // below this object; empty: the image on this object
    glm::vec4 normalColor{1.0f};
    glm::vec4 activeColor{1.0f};
    float lowFraction = 0.25f;  // When::Low: a bar at or below this fraction (and above 0) is low

    void Update() override;
};

}  // namespace game
