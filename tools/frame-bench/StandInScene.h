// The stand-in scene: a board of nine tiles, twelve animated units with hit-point bars over their
// heads (canvases in the scene), a 500-particle effect and a full overlay of 30 texts, built with the
// engine alone. It is what the renderer was first tuned on; the game's own scene is in GameScene.
#pragma once

namespace engine {
class Engine;
}

namespace bench {

struct StandInParts {
    bool meshes = true, particles = true, overlay = true;
};

void BuildStandInScene(engine::Engine& engine, const StandInParts& parts);

}  // namespace bench
