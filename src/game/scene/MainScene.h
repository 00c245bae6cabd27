// The whole scene of the game: camera, light, the "Audio Source", the board with its ground, the roster
// with its templates, the effects and the overlay. The match controller is added on top by its wiring.
#pragma once

#include <glm/glm.hpp>

#include "game/scene/OverlayScene.h"

namespace engine {
class AudioSource;
class Camera;
class Engine;
class SceneObject;
}  // namespace engine

namespace game {

class AmbientRest;
class EffectGroupCtrl;
class GridGroupCtrl;
class PlayerGroupCtrl;

namespace scene {

// The camera, behind the player's hand row and high above it, looking down at the board's centre
// steeply enough (65 degrees) that a back-row unit stands clear of the one in front, and a placed
// unit's bar stays between its head and the far hand row on a portrait screen.
inline constexpr float CAMERA_HEIGHT = 9.2f;
inline constexpr float CAMERA_BACK = -4.2f;  // world z
// Aimed at the board's centre: both hand rows fit between the panels.
inline constexpr glm::vec3 CAMERA_TARGET{0.0f, 0.0f, 0.0f};
inline constexpr float CAMERA_FIELD_OF_VIEW = 42.0f;

struct MainScene {
    engine::Camera* camera = nullptr;            // "Main Camera"
    engine::SceneObject* light = nullptr;        // "Directional Light"
    engine::AudioSource* audioSource = nullptr;  // "Audio Source"
    GridGroupCtrl* gridGroupCtrl = nullptr;      // on "Board"; cells are built by InitGrids
    PlayerGroupCtrl* playerGroupCtrl = nullptr;  // on "Players"
    EffectGroupCtrl* effectGroupCtrl = nullptr;  // on "EffectGroup"
    AmbientRest* ambientRest = nullptr;          // on "AmbientRest": blossoms and idle loops at rest
    OverlayScene overlay;
};

// Builds every root of the scene into `engine`, which should be empty.
MainScene BuildMainScene(engine::Engine& engine);

}  // namespace scene
}  // namespace game
