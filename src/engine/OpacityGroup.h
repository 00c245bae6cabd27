// An opacity for a whole subtree of interface elements, with switches for interaction and hits.
#pragma once

#include "engine/Behaviour.h"

namespace engine {

class SceneObject;

class OpacityGroup : public BehaviourOf<OpacityGroup> {
  public:
    float alpha = 1.0f;          // multiplies the alpha of every graphic below, 0..1
    bool interactable = true;    // false: controls below ignore the pointer
    bool blocksRaycasts = true;  // false: elements below are not hit at all

    // Product of the alphas of the enabled groups on `object` and its parents.
    static float EffectiveAlpha(const SceneObject& object);
    static bool AllowsInteraction(const SceneObject& object);
    static bool AllowsRaycasts(const SceneObject& object);
};

}  // namespace engine
