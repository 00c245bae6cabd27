// Controls: whether they accept the pointer now.
#include "engine/Selectable.h"

#include "engine/OpacityGroup.h"
#include "engine/SceneObject.h"

namespace engine {

bool Selectable::IsInteractable() const {
    return interactable && IsActiveAndEnabled() && OpacityGroup::AllowsInteraction(Object());
}

}  // namespace engine
