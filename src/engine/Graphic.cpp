// Graphics: effective alpha and their rectangle.
#include "engine/Graphic.h"

#include "engine/OpacityGroup.h"
#include "engine/RectTransform.h"
#include "engine/SceneObject.h"

namespace engine {

float Graphic::EffectiveAlpha() const {
    return color.a * OpacityGroup::EffectiveAlpha(Object());
}

RectTransform* Graphic::Rect() const {
    return Object().GetBehaviour<RectTransform>();
}

}  // namespace engine
