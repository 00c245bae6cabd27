// CanvasFit: keeps the whole reference layout of its canvas on the screen whatever the window's shape,
// scaling by the width on screens narrower than the reference and by the height on wider ones.
#pragma once

#include "engine/Behaviour.h"

namespace game {

class CanvasFit : public engine::BehaviourOf<CanvasFit> {
  public:
    void Awake() override { Fit(); }
    void Update() override { Fit(); }

  private:
    void Fit();
};

}  // namespace game
