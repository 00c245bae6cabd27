// DropdownListStyle: gives the option list that a drop-down opens the overlay's dark look (the engine
// draws it light), restyling each new list in the frame it appears.
#pragma once

#include <glm/glm.hpp>

#include "engine/Behaviour.h"
#include "engine/Ref.h"

namespace game {

class DropdownListStyle : public engine::BehaviourOf<DropdownListStyle> {
  public:
    glm::vec4 listColor{0.16f, 0.20f, 0.34f, 1.0f};
    glm::vec4 selectedColor{0.22f, 0.52f, 0.98f, 1.0f};
    glm::vec4 textColor{1.0f};
    float cornerRadius = 12.0f;

    void Update() override;

  private:
    engine::Ref<engine::SceneObject> styled;  // the list already restyled
};

}  // namespace game
