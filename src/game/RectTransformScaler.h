// Sizes an interface element like the rectangle of its hierarchy's root, once, when first started.
#pragma once

#include "engine/Behaviour.h"

namespace game {

class RectTransformScaler : public engine::BehaviourOf<RectTransformScaler> {
  public:
    // Later changes of the root's size are not followed.
    void Start() override;
};

}  // namespace game
