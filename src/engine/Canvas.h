// The root of a screen-space overlay of interface elements, drawn above the 3D scene.
#pragma once

#include <optional>
#include <vector>

#include <glm/glm.hpp>

#include "engine/Behaviour.h"
#include "engine/Rect.h"

namespace engine {

class Graphic;

class Canvas : public BehaviourOf<Canvas> {
  public:
    int sortOrder = 0;  // higher canvases are drawn later, on top, and hit first
    // With a reference resolution the canvas scales to the screen: the log-average of the width and
    // height ratios, weighted by `matchWidthOrHeight` (0 = width, 1 = height). Without, 1 unit = 1 px.
    std::optional<glm::vec2> referenceResolution;
    float matchWidthOrHeight = 0.5f;

    // Pixels per canvas unit.
    float ScaleFactor() const;
    // The whole screen in canvas units.
    Rect CanvasRect() const;
    // The graphics to draw, back to front: depth-first tree order, active and enabled only, skipping
    // subtrees of hidden or fully transparent opacity groups.
    std::vector<Graphic*> DrawList() const;
    // The graphics that may take pointer hits, back to front (transparent groups included).
    std::vector<Graphic*> HitList() const;
    // All canvases of the engine in drawing order (sortOrder, then tree order).
    static std::vector<Canvas*> All(const Engine& engine);
};

}  // namespace engine
