// A fixed scene for the drawing tests: two boxes differing only in brightness, a transparent box,
// particles, and an overlay with panels at full and half opacity, a bar, English and Japanese text.
#pragma once

#include <glm/gtc/matrix_transform.hpp>

#include "engine/DrawList.h"
#include "engine/Mesh.h"

namespace testscene {

inline constexpr glm::ivec2 SIZE{540, 960};
inline const glm::vec4 BOX_COLOR{0.4f, 0.2f, 0.1f, 1.0f};
// With AMBIENT this lights a front face at 0.75, so red 0.4 comes out as 0.3, and as 0.6 at
// brightness 2: still below 1, so the doubled colour is not clipped.
inline constexpr float LIGHT = 0.5f;
inline constexpr float AMBIENT = 0.25f;
inline const glm::vec3 LEFT_BOX{-1.0f, 1.0f, 0.0f};  // brightness 1
inline const glm::vec3 RIGHT_BOX{1.0f, 1.0f, 0.0f};  // brightness 2
inline const engine::PixelRect FULL_PANEL{20, 870, 240, 80};
inline const engine::PixelRect HALF_PANEL{280, 870, 240, 80};
inline const glm::vec4 PANEL_COLOR{0.8f, 0.4f, 0.0f, 1.0f};
inline const engine::PixelRect JAPANESE_RECT{20, 560, 500, 120};
inline const engine::PixelRect BAR_RECT{20, 800, 500, 30};

// The draw list points at this object's own meshes. A copied list therefore needs the Scene to
// stay alive, and a copied Scene would still point at the first one's meshes. Assigning a new mesh
// to `box` changes every draw that uses it.
struct Scene {
    engine::Mesh box = engine::Mesh::Box({1.0f, 1.0f, 1.0f});
    engine::Mesh sphere = engine::Mesh::Sphere(0.5f, 24, 12, {0.3f, 0.6f, 1.0f, 1.0f});
    engine::DrawList list;

    Scene() {
        using namespace engine;
        list.clearColor = {0.0f, 0.0f, 0.0f, 1.0f};
        list.view = glm::lookAt(glm::vec3(0.0f, 0.0f, 6.0f), glm::vec3(0.0f), glm::vec3(0.0f, 1.0f, 0.0f));
        list.projection = glm::perspective(glm::radians(60.0f), float(SIZE.x) / float(SIZE.y), 0.1f, 100.0f);
        // Straight into the screen: front faces get the full light.
        list.light = {{0.0f, 0.0f, -1.0f}, glm::vec3(LIGHT), glm::vec3(AMBIENT)};
        // The two opaque boxes go in first: tests cut the list to its first two meshes to keep
        // just these.
        list.meshes.push_back({&box, glm::translate(glm::mat4(1.0f), LEFT_BOX), BOX_COLOR, 1.0f});
        list.meshes.push_back({&box, glm::translate(glm::mat4(1.0f), RIGHT_BOX), BOX_COLOR, 2.0f});
        list.meshes.push_back(
            {&sphere, glm::translate(glm::mat4(1.0f), {0.0f, -1.0f, 0.0f}), glm::vec4(1.0f), 1.0f});
        list.meshes.push_back(
            {&box,
             glm::rotate(glm::translate(glm::mat4(1.0f), {0.0f, -1.0f, 1.0f}), 0.6f, {1, 1, 0}),
             {0.2f, 1.0f, 0.4f, 0.5f},
             1.0f});
        // 40 steps of 0.157 radians come to 6.28, one full turn, so the particles form an even
        // ring of radius 1.6 around the sphere.
        for (int i = 0; i < 40; ++i) {
            const float a = float(i) * 0.157f;
            list.particles.push_back({{1.6f * std::cos(a), -1.0f + 1.6f * std::sin(a), 0.0f},
                                      0.2f,
                                      {1.0f, 0.8f, 0.2f, 0.8f},
                                      i % 2 == 0});
        }
        // A panel has to stay first in the overlay, since a test repeats the front item to get
        // more of the same kind.
        OverlayItem panel{.kind = OverlayItem::Kind::Rect, .rect = FULL_PANEL, .color = PANEL_COLOR};
        list.overlay.push_back(panel);
        panel.rect = HALF_PANEL;
        panel.alpha = 0.5f;
        list.overlay.push_back(panel);
        OverlayItem text{.kind = OverlayItem::Kind::Text, .rect = JAPANESE_RECT};
        text.text = "日本語のテキストを表示します。折り返しも確認。";
        text.fontSize = 40;
        list.overlay.push_back(text);
        // The item is reused, so the font size of 40 set above carries over.
        text.text = "Hello, tactics!";
        text.rect = {20, 40, 500, 60};
        text.horizontal = HorizontalAlign::Center;
        text.vertical = VerticalAlign::Middle;
        text.bold = true;
        text.color = {1.0f, 0.9f, 0.3f, 1.0f};
        list.overlay.push_back(text);
        OverlayItem bar{.kind = OverlayItem::Kind::Bar, .rect = BAR_RECT, .color = {0.2f, 0.2f, 0.2f, 1.0f}};
        bar.fill = 0.7f;
        bar.cornerRadius = 8.0f;
        bar.fillColor = {0.2f, 0.9f, 0.3f, 1.0f};
        list.overlay.push_back(bar);
    }

    // The pixel (top-left origin) where a world point appears.
    glm::ivec2 PixelOf(glm::vec3 world) const {
        // Reads the list's current matrices, so a test that swaps the projection gets matching
        // pixels. The point must lie in front of the camera for the division by w to hold.
        const glm::vec4 clip = list.projection * list.view * glm::vec4(world, 1.0f);
        const glm::vec2 ndc = glm::vec2(clip) / clip.w;
        // Y is flipped because NDC grows upwards and rows grow downwards. LEFT_BOX has w = 6 and
        // NDC of about (-0.513, 0.289), which gives pixel (131, 341).
        return {int((ndc.x * 0.5f + 0.5f) * SIZE.x), int((0.5f - ndc.y * 0.5f) * SIZE.y)};
    }
};

}  // namespace testscene
