// What one frame draws, as plain data: the 3D meshes with their materials, the canvases placed in the
// scene, the particles, then the overlay items in painting order. BuildDrawList fills it from the scene; a
// backend's renderer only reads it, and a headless test can look at it to see what a frame would show.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/Mesh.h"

namespace engine {

class Engine;

struct MeshDraw {
    const Mesh* mesh = nullptr;  // must stay alive until the frame is drawn
    glm::mat4 model{1.0f};
    glm::vec4 color{1.0f};     // multiplies the vertex colours; alpha below 1 draws it as transparent
    float brightness = 1.0f;   // scales the lit colour ("_Brightness")
    bool transparent = false;  // blended after the opaque meshes, back to front (also when color.a < 1)
    // The mesh's owner, so that a list kept to compare with a later frame keeps its meshes alive and
    // their addresses unused by others (BuildDrawList sets it; a list made by hand may leave it empty).
    std::shared_ptr<const Mesh> owner{};

    bool operator==(const MeshDraw&) const = default;
};

struct ParticleDraw {
    glm::vec3 position{0.0f};
    float size = 0.1f;  // edge length in world units
    glm::vec4 color{1.0f};
    bool round = true;  // a soft disc, or a flat square (confetti)

    bool operator==(const ParticleDraw&) const = default;
};

// Pixel rectangle in the drawable, origin at the top left.
struct PixelRect {
    float x = 0.0f, y = 0.0f, width = 0.0f, height = 0.0f;

    bool operator==(const PixelRect&) const = default;
};

enum class HorizontalAlign { Left, Center, Right };
enum class VerticalAlign { Top, Middle, Bottom };

struct OverlayItem {
    enum class Kind { Rect, Image, Text, Bar };
    Kind kind = Kind::Rect;
    PixelRect rect{};
    glm::vec4 color{1.0f};      // rectangle, image tint, text colour, bar background
    float alpha = 1.0f;         // the opacity group's alpha, multiplied into everything
    float cornerRadius = 0.0f;  // pixels; rectangles, images and bars get rounded corners
    // Image
    std::string image{};  // file name of the picture (Image::texture); empty: a plain rectangle
    // Text
    std::string text{};  // UTF-8
    int fontSize = 24;   // pixels
    bool bold = false;
    bool wrap = true;
    bool fit = false;     // one line shrunk to the width, down to minFontSize, then cut with "…"
    int minFontSize = 1;  // pixels
    bool caret = false;   // a text cursor after the last character (also for an empty text)
    HorizontalAlign horizontal = HorizontalAlign::Left;
    VerticalAlign vertical = VerticalAlign::Top;
    // Bar: filled from the left up to `fill` (0 to 1) in `fillColor` over the background `color`
    float fill = 0.0f;
    glm::vec4 fillColor{1.0f};

    bool operator==(const OverlayItem&) const = default;
};

// A canvas placed in the 3D scene (Canvas::RenderMode::WorldSpace). Its items are in pixels as it
// appears now, from its top-left corner (x right, y down), so texts and rounded corners are made for
// the size they are seen at; `toWorld` puts such a pixel (x, y, 0) in the world. Drawn with the
// scene's depth after the meshes.
struct WorldCanvasDraw {
    glm::mat4 toWorld{1.0f};
    float depth = 0.0f;  // of its centre, along the camera's view
    std::vector<OverlayItem> items;

    bool operator==(const WorldCanvasDraw&) const = default;
};

struct DirectionalLight {
    // The way the light travels: down, and away from a camera that looks along +z (the engine's
    // left-handed world), so the faces turned to the camera are lit.
    glm::vec3 direction = glm::normalize(glm::vec3(-0.4f, -1.0f, 0.6f));
    glm::vec3 color{0.8f};
    glm::vec3 ambient{0.3f};

    bool operator==(const DirectionalLight&) const = default;
};

struct DrawList {
    glm::vec4 clearColor{0.1f, 0.12f, 0.16f, 1.0f};
    glm::mat4 view{1.0f};
    glm::mat4 projection{1.0f};
    // True for the engine's left-handed world and camera: meshes wound outward by the right-hand rule
    // then appear clockwise on screen, so the front faces are the clockwise ones.
    bool leftHanded = false;
    DirectionalLight light;
    std::vector<MeshDraw> meshes;
    std::vector<ParticleDraw> particles;
    std::vector<WorldCanvasDraw> worldCanvases;  // farthest first
    std::vector<OverlayItem> overlay;
    // The texts of the screen-space canvases not shown now (inactive, or fully transparent), laid out
    // as they would be: a backend may prepare them ahead, so that a panel appears without a stall.
    std::vector<OverlayItem> hiddenTexts;

    void Clear() {
        meshes.clear();
        particles.clear();
        worldCanvases.clear();
        overlay.clear();
        hiddenTexts.clear();
    }

    bool operator==(const DrawList&) const = default;
};

// Fills `out` (cleared first) with this frame of `engine` on a screen of `screen` pixels, lit by the
// engine's main light (a default one when the scene has none). Meshes in `out` point into the scene:
// draw before the scene changes.
void BuildDrawList(const Engine& engine, glm::ivec2 screen, DrawList& out);

}  // namespace engine
