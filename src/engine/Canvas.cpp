// Canvases: scale to the screen, and the lists of graphics to draw and to hit.
#include "engine/Canvas.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/Engine.h"
#include "engine/Graphic.h"
#include "engine/OpacityGroup.h"

namespace engine {

float Canvas::ScaleFactor() const {
    if (renderMode == RenderMode::WorldSpace)
        return 1.0f;
    // A missing reference resolution, or one with a zero or negative side, falls back to 1 unit =
    // 1 pixel, which also keeps the divisions below valid.
    if (!referenceResolution || referenceResolution->x <= 0.0f || referenceResolution->y <= 0.0f)
        return 1.0f;
    const Screen& s = GetEngine().GetScreen();
    if (screenMatch == ScreenMatch::Fit) {
        const Rect safe = s.SafeArea();
        // The floor of 0.001 keeps the scale above zero when the safe area is empty, because
        // CanvasRect divides by it.
        return std::max(1e-3f,
                        std::min(safe.width / referenceResolution->x, safe.height / referenceResolution->y));
    }
    const float widthRatio = static_cast<float>(s.Width()) / referenceResolution->x;
    const float heightRatio = static_cast<float>(s.Height()) / referenceResolution->y;
    const float w = std::log2(widthRatio);
    const float h = std::log2(heightRatio);
    // Averaging logarithms blends the ratios geometrically: a 1000×500 reference on a 2000×2000
    // screen gives ratios 2 and 4, logs 1 and 2, and at 0.5 a scale of 2^1.5, about 2.83.
    return std::exp2(w + (h - w) * matchWidthOrHeight);
}

Rect Canvas::CanvasRect() const {
    if (renderMode == RenderMode::WorldSpace)
        return Rect{0.0f, 0.0f, worldSize.x, worldSize.y};
    const Screen& s = GetEngine().GetScreen();
    float f = ScaleFactor();
    // Uses the full screen even with Fit, so the rect can exceed the reference on one axis.
    return Rect{0.0f, 0.0f, static_cast<float>(s.Width()) / f, static_cast<float>(s.Height()) / f};
}

glm::mat4 Canvas::CanvasToWorld() const {
    glm::mat4 m = Object().LocalToWorld();
    m = glm::scale(m, glm::vec3(worldUnitsPerUnit));
    // Applied to a point first, before the scale and the object's transform: with the default size
    // and units, (100, 50) becomes (50, 0), then (0.5, 0) in the object's space.
    return glm::translate(m, glm::vec3(-worldSize * 0.5f, 0.0f));
}

namespace {
void Collect(const SceneObject& o, bool skipTransparent, std::vector<Graphic*>& out) {
    if (!o.ActiveSelf() || o.IsPendingDestroy())
        return;
    if (skipTransparent)
        for (OpacityGroup* g : o.GetBehaviours<OpacityGroup>())
            if (g->Enabled() && g->alpha <= 0.0f)
                return;
    // An object's own graphics go in before its children's, so children draw on top; a disabled
    // graphic does not hide those below it.
    for (Graphic* g : o.GetBehaviours<Graphic>())
        if (g->Enabled())
            out.push_back(g);
    for (size_t i = 0; i < o.ChildCount(); ++i)
        Collect(*o.GetChild(i), skipTransparent, out);
}
void CollectHidden(const SceneObject& o, bool hidden, std::vector<Graphic*>& out) {
    if (o.IsPendingDestroy())
        return;
    // Unlike Collect, the walk goes on below a hidden object; `hidden` is passed by value, so it
    // reaches descendants but not siblings.
    hidden = hidden || !o.ActiveSelf();
    for (OpacityGroup* g : o.GetBehaviours<OpacityGroup>())
        hidden = hidden || (g->Enabled() && g->alpha <= 0.0f);
    if (hidden)
        for (Graphic* g : o.GetBehaviours<Graphic>())
            if (g->Enabled())
                out.push_back(g);
    for (size_t i = 0; i < o.ChildCount(); ++i)
        CollectHidden(*o.GetChild(i), hidden, out);
}
}  // namespace

std::vector<Graphic*> Canvas::HiddenList() const {
    std::vector<Graphic*> out;
    if (IsActiveAndEnabled())
        CollectHidden(Object(), false, out);
    return out;
}

std::vector<Graphic*> Canvas::DrawList() const {
    std::vector<Graphic*> out;
    if (IsActiveAndEnabled())
        Collect(Object(), true, out);
    return out;
}

std::vector<Graphic*> Canvas::HitList() const {
    std::vector<Graphic*> out;
    if (IsActiveAndEnabled())
        Collect(Object(), false, out);
    return out;
}

std::vector<Canvas*> Canvas::All(const Engine& engine) {
    std::vector<Canvas*> out;
    for (Canvas* c : engine.FindBehaviours<Canvas>()) {
        // The search starts at the parent so that a canvas does not find itself. Nested canvases
        // are left out here because Collect already walks through them from the outer one.
        SceneObject* parent = c->Object().Parent();
        if (c->Enabled() && !(parent && parent->GetBehaviourInParent<Canvas>()))
            out.push_back(c);
    }
    // Stability keeps canvases with equal sortOrder in the order FindBehaviours returned them.
    std::stable_sort(out.begin(), out.end(),
                     [](Canvas* a, Canvas* b) { return a->sortOrder < b->sortOrder; });
    return out;
}

}  // namespace engine
