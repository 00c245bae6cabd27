// The adapter from the engine's scene to a DrawList: what the main camera sees (mesh renderers,
// particle systems) and every canvas's interface elements, converted to pixels with a top-left origin.
#pragma once

#include <glm/glm.hpp>

#include "engine/sdl/DrawList.h"
#include "engine/sdl/ImageFiles.h"

namespace engine {
class Engine;
}

namespace engine::sdl {

// Fills `out` (cleared first) with this frame of `engine` on a screen of `screen` pixels, lit by the
// engine's main light (a default one when the scene has none). Pointers in `out` refer into the scene
// and `images`: draw before the scene changes.
void BuildDrawList(const Engine& engine, glm::ivec2 screen, ImageFiles& images, DrawList& out);

}  // namespace engine::sdl
