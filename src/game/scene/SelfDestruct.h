// SelfDestruct: destroys its object a fixed time after it becomes active (one-shot effect copies).
#pragma once

#include "engine/Behaviour.h"

namespace game::scene {

class SelfDestruct : public engine::BehaviourOf<SelfDestruct> {
  public:
    float seconds = 1.0f;  // game time

    void OnEnable() override { elapsed_ = 0.0f; }
    void Update() override;

  private:
    float elapsed_ = 0.0f;
};

}  // namespace game::scene
