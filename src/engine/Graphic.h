// Base of the visible interface elements (image, text): a colour and whether it takes pointer hits.
#pragma once

#include <glm/glm.hpp>

#include "engine/Behaviour.h"

namespace engine {

class RectTransform;

class Graphic : public Behaviour {
  public:
    glm::vec4 color{1.0f};  // RGBA, 0..1
    bool raycastTarget = true;

    // color.a times the opacity groups above.
    float EffectiveAlpha() const;
    // The element's rectangle (its object's RectTransform), or null when it has none.
    RectTransform* Rect() const;
};

}  // namespace engine
