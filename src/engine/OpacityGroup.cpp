// Opacity groups: alpha and switches combined over an element's parents.
#include "engine/OpacityGroup.h"

#include "engine/SceneObject.h"

namespace engine {

// Walks from an element up through its parents and combines the enabled groups found there,
// multiplying alphas (0.5 under 0.5 gives 0.25) but letting a single switched-off flag decide for
// everything below it.
float OpacityGroup::EffectiveAlpha(const SceneObject& object) {
    float a = 1.0f;
    for (const SceneObject* o = &object; o; o = o->Parent())
        for (OpacityGroup* g : o->GetBehaviours<OpacityGroup>())
            if (g->Enabled())
                a *= g->alpha;
    return a;
}

// A nested group cannot switch interaction back on; with no enabled group the answer is true.
bool OpacityGroup::AllowsInteraction(const SceneObject& object) {
    for (const SceneObject* o = &object; o; o = o->Parent())
        for (OpacityGroup* g : o->GetBehaviours<OpacityGroup>())
            if (g->Enabled() && !g->interactable)
                return false;
    return true;
}

bool OpacityGroup::AllowsRaycasts(const SceneObject& object) {
    for (const SceneObject* o = &object; o; o = o->Parent())
        for (OpacityGroup* g : o->GetBehaviours<OpacityGroup>())
            if (g->Enabled() && !g->blocksRaycasts)
                return false;
    return true;
}

}  // namespace engine
