// The roster's scene content: "Players" with PlayerGroupCtrl, the six unit templates PLAYER_SLIME …
// ENEMY_MAGE (model, animation controller, "_Brightness" materials, collider, DragDrop3D on the
// player's only) and the part templates "HPBarCanvas", "Dizzy" and "SimpleCircleCyber".
#pragma once

#include <memory>

#include "engine/AudioClip.h"
#include "engine/AudioSource.h"
#include "engine/Engine.h"
#include "game/PlayerGroupCtrl.h"

namespace game::scene {

// Height of the plane the player's units are dragged on: the tops of the cells, so a unit dropped over
// a cell is 0.5 from its centre, within the drop distance.
inline constexpr float DRAG_PLANE_HEIGHT = 0.5f;
// A dragged unit is held this much higher, clear of the heads of the placed units it passes over.
inline constexpr float DRAG_LIFT = 0.8f;

struct RosterContent {
    engine::SceneObject* attackEffect = nullptr;  // the hit effect template the units play at victims
    engine::AudioSource* audioSource = nullptr;   // the scene's sound source
    std::shared_ptr<const engine::AudioClip> attackAudioClip;
};

PlayerGroupCtrl& BuildRoster(engine::Engine& engine, const RosterContent& content);

}  // namespace game::scene
