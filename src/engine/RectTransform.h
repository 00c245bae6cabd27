// The rectangle of an interface element, placed in its parent's rectangle by anchors, pivot and size.
//
// Units are canvas units (pixels divided by the canvas's scale factor). The anchors are fractions of
// the parent rectangle; with both anchors equal, the element has size `sizeDelta` and its pivot sits
// `anchoredPosition` away from the anchor point. With stretched anchors the size is the anchored span
// plus `sizeDelta`. The object's local scale (x, y) scales its own rectangle about its pivot, and with
// it children anchored to its edges; rotation is ignored.
// The parent rectangle is that of the nearest parent with a RectTransform; an object with a Canvas is
// the root and covers the whole screen.
#pragma once

#include <glm/glm.hpp>

#include "engine/Behaviour.h"
#include "engine/Rect.h"

namespace engine {

class Canvas;

class RectTransform : public BehaviourOf<RectTransform> {
  public:
    glm::vec2 anchorMin{0.5f};
    glm::vec2 anchorMax{0.5f};
    glm::vec2 pivot{0.5f};
    glm::vec2 anchoredPosition{0.0f};
    glm::vec2 sizeDelta{100.0f, 100.0f};

    // This element's rectangle in its canvas, in canvas units (bottom-left origin).
    Rect CanvasRect() const;
    // The same in screen pixels.
    Rect ScreenRect() const;
    // Width and height in canvas units.
    glm::vec2 Size() const { return CanvasRect().Size(); }
    // Sets sizeDelta so that the element gets this size under its current anchors.
    void SetSize(glm::vec2 size);
    // Stretches the element over its whole parent (anchors 0..1, no size delta, centred pivot).
    void Stretch();
    // The canvas this element belongs to, or null.
    Canvas* GetCanvas() const;
    // The rectangle this element is placed in (its parent's, or the canvas's), in canvas units.
    Rect ParentRect() const;
};

}  // namespace engine
