// The root of a tree of interface elements: a screen-space overlay drawn above the 3D scene, or a
// world-space panel placed in the scene (a label or bar on a model).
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
    enum class RenderMode { ScreenSpaceOverlay, WorldSpace };
    RenderMode renderMode = RenderMode::ScreenSpaceOverlay;
    int sortOrder = 0;  // higher overlays are drawn later, on top, and hit first
    // World space: the canvas is `worldSize` canvas units, centred on its object in the object's local
    // XY plane, `worldUnitsPerUnit` world units per canvas unit; it reads correctly seen along the
    // object's +Z (so an object turned like the camera faces it). It takes no pointer hits.
    glm::vec2 worldSize{100.0f, 100.0f};
    float worldUnitsPerUnit = 0.01f;
    // With a reference resolution the canvas scales to the screen: the log-average of the width and
    // height ratios, weighted by `matchWidthOrHeight` (0 = width, 1 = height). Without, 1 unit = 1 px.
    // With `ScreenMatch::Fit` it is the smaller of the two ratios instead, so the whole reference layout
    // stays on the screen whatever its shape (scaled by the width on narrower screens, by the height
    // on wider ones), and within the screen's safe area.
    enum class ScreenMatch { WidthOrHeight, Fit };
    std::optional<glm::vec2> referenceResolution;
    float matchWidthOrHeight = 0.5f;
    ScreenMatch screenMatch = ScreenMatch::WidthOrHeight;

    // Pixels per canvas unit (1 in world space).
    float ScaleFactor() const;
    // The whole screen in canvas units (world space: 0, 0, worldSize).
    Rect CanvasRect() const;
    // World space: maps canvas units (x, y, 0) to world coordinates.
    glm::mat4 CanvasToWorld() const;
    // The graphics to draw, back to front: depth-first tree order, active and enabled only, skipping
    // subtrees of hidden or fully transparent opacity groups.
    std::vector<Graphic*> DrawList() const;
    // The graphics not drawn now because they are inactive (below an active canvas) or in a fully
    // transparent opacity group: what may be shown next, for a backend to prepare ahead.
    std::vector<Graphic*> HiddenList() const;
    // The graphics that may take pointer hits, back to front (transparent groups included).
    std::vector<Graphic*> HitList() const;
    // All top-level canvases of the engine, both modes, in drawing order (sortOrder, then tree order).
    static std::vector<Canvas*> All(const Engine& engine);
};

}  // namespace engine
