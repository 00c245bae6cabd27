// Scene walk: renderers and particles through the main camera, then canvases in their order.
#include "engine/DrawList.h"

#include <cmath>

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

// Engine rectangles have their origin at the bottom left; the overlay's is at the top left.
PixelRect ToPixels(const Rect& r, int screenHeight) {
    return {r.x, float(screenHeight) - (r.y + r.height), r.width, r.height};
}

void AddScene(const Engine& engine, DrawList& out) {
    for (MeshRenderer* r : engine.FindBehaviours<MeshRenderer>()) {
        if (!r->Enabled() || r->mesh == nullptr) {
            continue;
        }
        const Material& m = r->material;
        out.meshes.push_back({r->mesh.get(), r->Object().LocalToWorld(), m.color,
                              m.GetFloat(Material::BRIGHTNESS).value_or(1.0f), m.transparent});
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

void AddCanvas(const Canvas& canvas, glm::ivec2 screen, DrawList& out) {
    const float scale = canvas.ScaleFactor();
    for (Graphic* g : canvas.DrawList()) {
        const RectTransform* rt = g->Rect();
        if (rt == nullptr) {
            continue;
        }
        OverlayItem item;
        item.rect = ToPixels(rt->ScreenRect(), screen.y);
        item.color = glm::vec4(glm::vec3(g->color), 1.0f);
        item.alpha = g->EffectiveAlpha();
        if (item.alpha <= 0.0f) {
            continue;
        }
        if (const auto* image = dynamic_cast<const Image*>(g)) {
            item.kind = OverlayItem::Kind::Image;
            item.image = image->texture;
            item.cornerRadius = image->cornerRadius * scale;
        } else if (const auto* text = dynamic_cast<const Text*>(g)) {
            if (text->text.empty()) {
                continue;
            }
            item.kind = OverlayItem::Kind::Text;
            item.text = text->text;
            item.fontSize = std::max(1, int(std::lround(text->fontSize * scale)));
            item.bold = text->bold;
            item.wrap = text->wrap;
            item.fit = text->fitWidth && !text->wrap;
            item.minFontSize = std::max(1, int(std::lround(text->minFontSize * scale)));
            item.horizontal = Horizontal(text->alignment);
            item.vertical = Vertical(text->alignment);
        } else {
            continue;  // a graphic this backend does not know draws nothing
        }
        out.overlay.push_back(std::move(item));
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
    for (const Canvas* canvas : Canvas::All(engine)) {
        AddCanvas(*canvas, screen, out);
    }
}

}  // namespace engine
