// Interface rectangles: placement by anchors, pivot, size and scale.
#include "engine/RectTransform.h"

#include "engine/Canvas.h"
#include "engine/SceneObject.h"

namespace engine {

// Computes element rectangles by recursion: CanvasRect asks ParentRect, which asks the nearest
// parent with a rectangle for its CanvasRect, until a canvas or the root ends the chain. Nothing
// is stored, so a call reflects the current anchors and parents, at a cost that grows with depth.
Canvas* RectTransform::GetCanvas() const {
    return Object().GetBehaviourInParent<Canvas>();
}

Rect RectTransform::ParentRect() const {
    for (SceneObject* p = Object().Parent(); p; p = p->Parent()) {
        if (auto* canvas = p->GetBehaviour<Canvas>())
            return canvas->CanvasRect();
        if (auto* rect = p->GetBehaviour<RectTransform>())
            return rect->CanvasRect();
    }
    return Rect{};
}

Rect RectTransform::CanvasRect() const {
    if (auto* canvas = Object().GetBehaviour<Canvas>())
        return canvas->CanvasRect();
    Rect parent = ParentRect();
    glm::vec2 parentSize = parent.Size();
    // For a parent 800 wide at x 0, anchors 0 to 1, pivot 0.5 and sizeDelta -20, the size is 780,
    // the anchor point 400 and the left edge 400 - 390 = 10.
    glm::vec2 size = (anchorMax - anchorMin) * parentSize + sizeDelta;
    glm::vec2 anchorPoint = parent.Min() + (anchorMin + (anchorMax - anchorMin) * pivot) * parentSize;
    glm::vec2 pivotPos = anchorPoint + anchoredPosition;
    glm::vec2 scaled = size * glm::vec2(Object().LocalScale());
    glm::vec2 min = pivotPos - pivot * scaled;
    return Rect{min.x, min.y, scaled.x, scaled.y};
}

Rect RectTransform::ScreenRect() const {
    Rect r = CanvasRect();
    Canvas* canvas = GetCanvas();
    float s = canvas ? canvas->ScaleFactor() : 1.0f;
    return Rect{r.x * s, r.y * s, r.width * s, r.height * s};
}

void RectTransform::SetSize(glm::vec2 size) {
    // Inverts the size formula of CanvasRect, before local scale: 780 in an 800 wide parent with
    // anchors 0 to 1 gives -20.
    sizeDelta = size - (anchorMax - anchorMin) * ParentRect().Size();
}

void RectTransform::Stretch() {
    anchorMin = glm::vec2(0.0f);
    anchorMax = glm::vec2(1.0f);
    pivot = glm::vec2(0.5f);
    anchoredPosition = glm::vec2(0.0f);
    sizeDelta = glm::vec2(0.0f);
}

}  // namespace engine
