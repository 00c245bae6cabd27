// HPBarView: draws a unit's bar in the 3D scene: sizes the fill quad to the slider's value and paints it
// with the fill image's colour, so the bar behaves as a value control and shows as a world object.
#pragma once

#include "engine/Behaviour.h"

namespace game::scene {

class HPBarView : public engine::BehaviourOf<HPBarView> {
  public:
    float width = 1.0f;  // the fill's full width, in the bar's local units

    void Update() override;
};

}  // namespace game::scene
