// Scene walk: renderers and particles through the main camera, then canvases in their order.
#include "engine/DrawList.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/Camera.h"
#include "engine/Canvas.h"
#include "engine/Engine.h"
#include "engine/Image.h"
#include "engine/Light.h"
#include "engine/Material.h"
#include "engine/MeshRenderer.h"
#include "engine/ParticleSystem.h"
#include "engine/RectTransform.h"
#include "engine/Text.h"

namespace engine {

namespace {

HorizontalAlign Horizontal(TextAlignment a) {
    switch (a) {
        case TextAlignment::UpperLeft:
        case TextAlignment::MiddleLeft:
        case TextAlignment::LowerLeft:
            return HorizontalAlign::Left;
        case TextAlignment::UpperRight:
        case TextAlignment::MiddleRight:
        case TextAlignment::LowerRight:
            return HorizontalAlign::Right;
        default:
            return HorizontalAlign::Center;
    }
}

VerticalAlign Vertical(TextAlignment a) {
    switch (a) {
        case TextAlignment::UpperLeft:
        case TextAlignment::UpperCenter:
        case TextAlignment::UpperRight:
            return VerticalAlign::Top;
        case TextAlignment::LowerLeft:
        case TextAlignment::LowerCenter:
        case TextAlignment::LowerRight:
            return VerticalAlign::Bottom;
        default:
            return VerticalAlign::Middle;
    }
}

void AddScene(const Engine& engine, DrawList& out) {
    for (MeshRenderer* r : engine.FindBehaviours<MeshRenderer>()) {
        if (!r->Enabled() || r->mesh == nullptr) {
            continue;
        }
        const Material& m = r->material;
        out.meshes.push_back({r->mesh.get(), r->Object().LocalToWorld(), m.color,
                              m.GetFloat(Material::BRIGHTNESS).value_or(1.0f), m.transparent, r->mesh});
    }
    for (ParticleSystem* p : engine.FindBehaviours<ParticleSystem>()) {
        if (!p->Enabled()) {
            continue;
        }
        for (const Particle& particle : p->Particles()) {
            out.particles.push_back({particle.position, particle.size, particle.color, true});
        }
    }
}

// The graphics of `canvas` as items, `scale` pixels to a canvas unit, `top` pixels from the top of
// the canvas's rectangle to where its origin is (engine rectangles start at the bottom left, the
// items' at the top left).
// `g` as an item, or none when it draws nothing (or, unless `hidden`, is fully transparent).
std::optional<OverlayItem> ToItem(const Graphic* g, float scale, float top, bool hidden) {
    const RectTransform* rt = g->Rect();
    if (rt == nullptr) {
        return std::nullopt;
    }
    const Rect r = rt->CanvasRect();
    OverlayItem item;
    item.rect = {r.x * scale, top - (r.y + r.height) * scale, r.width * scale, r.height * scale};
    item.color = glm::vec4(glm::vec3(g->color), 1.0f);
    item.alpha = hidden ? 1.0f : g->EffectiveAlpha();
    if (item.alpha <= 0.0f) {
        return std::nullopt;
    }
    if (const auto* image = dynamic_cast<const Image*>(g)) {
        item.kind = OverlayItem::Kind::Image;
        item.image = image->texture;
        item.cornerRadius = image->cornerRadius * scale;
    } else if (const auto* text = dynamic_cast<const Text*>(g)) {
        if (text->text.empty() && !text->caret) {
            return std::nullopt;
        }
        item.kind = OverlayItem::Kind::Text;
        item.caret = text->caret;
        item.text = text->text;
        item.fontSize = std::max(1, int(std::lround(text->fontSize * scale)));
        item.bold = text->bold;
        item.wrap = text->wrap;
        item.fit = text->fitWidth && !text->wrap;
        item.minFontSize = std::max(1, int(std::lround(text->minFontSize * scale)));
        item.horizontal = Horizontal(text->alignment);
        item.vertical = Vertical(text->alignment);
    } else {
        return std::nullopt;  // a graphic this backend does not know draws nothing
    }
    return item;
}

// The graphics of `canvas` as items, `scale` pixels to a canvas unit, `top` pixels from the top of
// the canvas's rectangle to where its origin is (engine rectangles start at the bottom left, the
// items' at the top left).
void AddItems(const Canvas& canvas, float scale, float top, std::vector<OverlayItem>& out) {
    for (Graphic* g : canvas.DrawList()) {
        if (std::optional<OverlayItem> item = ToItem(g, scale, top, false)) {
            out.push_back(std::move(*item));
        }
    }
}

void AddHiddenTexts(const Canvas& canvas, float scale, float top, std::vector<OverlayItem>& out) {
    for (Graphic* g : canvas.HiddenList()) {
        if (dynamic_cast<const Text*>(g) == nullptr) {
            continue;
        }
        if (std::optional<OverlayItem> item = ToItem(g, scale, top, true)) {
            out.push_back(std::move(*item));
        }
    }
}

// A world-space canvas at the scale it is seen at from `camera`; nothing when it is behind it.
void AddWorldCanvas(const Canvas& canvas, const Camera& camera, glm::ivec2 screen, DrawList& out) {
    const glm::mat4 canvasToWorld = canvas.CanvasToWorld();
    const glm::vec3 centre = canvasToWorld * glm::vec4(canvas.worldSize * 0.5f, 0.0f, 1.0f);
    const float depth = camera.WorldToScreenPoint(centre).z;
    if (depth <= camera.nearClipPlane || screen.y <= 0) {
        return;
    }
    // World units a pixel covers at that depth, and a canvas unit's length in the world.
    const float worldPerPixel =
        2.0f * depth * std::tan(glm::radians(camera.fieldOfView) * 0.5f) / float(screen.y);
    const float scale = glm::length(glm::vec3(canvasToWorld[0])) / worldPerPixel;
    if (!(scale > 0.0f)) {
        return;
    }
    WorldCanvasDraw draw;
    draw.depth = depth;
    // Pixel (x, y) from the top left is canvas unit (x, height - y) / scale.
    draw.toWorld = glm::scale(glm::translate(canvasToWorld, glm::vec3(0.0f, canvas.worldSize.y, 0.0f)),
                              glm::vec3(1.0f / scale, -1.0f / scale, 1.0f));
    AddItems(canvas, scale, canvas.worldSize.y * scale, draw.items);
    if (!draw.items.empty()) {
        out.worldCanvases.push_back(std::move(draw));
    }
}

}  // namespace

void BuildDrawList(const Engine& engine, glm::ivec2 screen, DrawList& out) {
    out.Clear();
    out.light = DirectionalLight{};
    if (const Light* light = engine.MainLight()) {
        out.light.direction = light->Object().Forward();
        out.light.color = light->color;
        out.light.ambient = light->ambient;
    }
    out.leftHanded = true;
    if (const Camera* camera = engine.MainCamera()) {
        out.clearColor = camera->backgroundColor;
        out.view = camera->ViewMatrix();
        out.projection = camera->ProjectionMatrix();
        AddScene(engine, out);
    } else {
        out.clearColor = {0.0f, 0.0f, 0.0f, 1.0f};
    }
    const Camera* camera = engine.MainCamera();
    for (const Canvas* canvas : Canvas::All(engine)) {
        if (canvas->renderMode == Canvas::RenderMode::WorldSpace) {
            if (camera != nullptr) {
                AddWorldCanvas(*canvas, *camera, screen, out);
            }
        } else {
            AddItems(*canvas, canvas->ScaleFactor(), float(screen.y), out.overlay);
            AddHiddenTexts(*canvas, canvas->ScaleFactor(), float(screen.y), out.hiddenTexts);
        }
    }
    std::stable_sort(out.worldCanvases.begin(), out.worldCanvases.end(),
                     [](const WorldCanvasDraw& a, const WorldCanvasDraw& b) { return a.depth > b.depth; });
}

}  // namespace engine
