// The whole scene of the game: camera, light, the "Audio Source", the board with its ground, the roster
// with its templates, the effects and the overlay. The match controller is added on top by its wiring.
#pragma once

#include "game/scene/OverlayScene.h"

namespace engine {
class AudioSource;
class Camera;
class Engine;
class SceneObject;
}  // namespace engine

namespace game {

class EffectGroupCtrl;
class GridGroupCtrl;
class PlayerGroupCtrl;

namespace scene {

// The camera, behind the player's hand row and above it, looking down at the board's centre.
inline constexpr float CAMERA_HEIGHT = 7.6f;
inline constexpr float CAMERA_BACK = -6.4f;  // world z
inline constexpr float CAMERA_FIELD_OF_VIEW = 42.0f;

struct MainScene {
    engine::Camera* camera = nullptr;            // "Main Camera"
    engine::SceneObject* light = nullptr;        // "Directional Light"
    engine::AudioSource* audioSource = nullptr;  // "Audio Source"
    GridGroupCtrl* gridGroupCtrl = nullptr;      // on "Board"; cells are built by InitGrids
    PlayerGroupCtrl* playerGroupCtrl = nullptr;  // on "Players"
    EffectGroupCtrl* effectGroupCtrl = nullptr;  // on "EffectGroup"
    OverlayScene overlay;
};

// Builds every root of the scene into `engine`, which should be empty.
MainScene BuildMainScene(engine::Engine& engine);

}  // namespace scene
}  // namespace game
