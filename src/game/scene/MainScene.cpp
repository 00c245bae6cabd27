// MainScene: the order matters only for the overlay, whose controller takes the audio source it finds.
#include "game/scene/MainScene.h"

#include <memory>

#include <glm/gtc/quaternion.hpp>

#include "engine/AudioSource.h"
#include "engine/Camera.h"
#include "engine/Canvas.h"
#include "engine/Engine.h"
#include "engine/Light.h"
#include "game/AmbientRest.h"
#include "game/CameraFit.h"
#include "game/EffectGroupCtrl.h"
#include "game/GameSounds.h"
#include "game/PlayerGroupCtrl.h"
#include "game/scene/BoardScene.h"
#include "game/scene/EffectsScene.h"
#include "game/scene/RosterScene.h"

namespace game::scene {

namespace {

engine::Camera& BuildCamera(engine::Engine& engine) {
    engine::SceneObject& object = engine.CreateObject("Main Camera");
    const glm::vec3 position{0.0f, CAMERA_HEIGHT, CAMERA_BACK};
    const glm::vec3 target = CAMERA_TARGET;
    object.SetPosition(position);
    // Left-handed world: the camera looks along its +Z.
    object.SetRotation(glm::quatLookAtLH(glm::normalize(target - position), glm::vec3{0.0f, 1.0f, 0.0f}));
    auto* camera = object.AddBehaviour<engine::Camera>();
    camera->fieldOfView = CAMERA_FIELD_OF_VIEW;
    camera->backgroundColor = {0.11f, 0.16f, 0.2f, 1.0f};
    auto* fit = object.AddBehaviour<CameraFit>();
    fit->minFieldOfView = CAMERA_FIELD_OF_VIEW;
    // The hand rows with the rings of their first units (0.9 of a unit of scale 0.45, pulsing 10 %
    // wider) and the heads of the far row; the board with its units' heads and bars.
    fit->AddBox({-1.75f, 0.0f, -2.95f}, {1.75f, 0.7f, 2.95f});
    fit->AddBox({-1.55f, 0.0f, -1.55f}, {1.55f, 1.5f, 1.55f});
    return *camera;
}

engine::SceneObject& BuildLight(engine::Engine& engine) {
    // The backend lights the scene along this light's forward axis: from behind the camera's left, so
    // the faces turned to the player are lit.
    engine::SceneObject& light = engine.CreateObject("Directional Light");
    light.SetRotation(
        glm::quatLookAtLH(glm::normalize(glm::vec3{0.45f, -1.0f, 0.55f}), glm::vec3{0.0f, 1.0f, 0.0f}));
    light.AddBehaviour<engine::Light>();
    return light;
}

}  // namespace

MainScene BuildMainScene(engine::Engine& engine) {
    MainScene scene;
    scene.camera = &BuildCamera(engine);
    scene.light = &BuildLight(engine);
    engine::SceneObject& audio = engine.CreateObject("Audio Source");
    scene.audioSource = audio.AddBehaviour<engine::AudioSource>();
    scene.audioSource->loop = true;

    BuildEnvironment(engine);
    scene.gridGroupCtrl = &BuildBoard(engine);
    const EffectsContent effects = BuildEffects(engine);
    scene.effectGroupCtrl = effects.effectGroupCtrl;
    RosterContent roster;
    roster.attackEffect = effects.attackEffect;
    roster.audioSource = scene.audioSource;
    roster.attackAudioClip = std::make_shared<const engine::AudioClip>(sounds::Attack());
    scene.playerGroupCtrl = &BuildRoster(engine, roster);
    scene.overlay = BuildOverlay(engine, std::make_shared<const engine::AudioClip>(sounds::Click()));
    // The match's two player panels (86 units, 10 from the edge) keep the top and the bottom.
    auto* fit = scene.camera->Object().GetBehaviour<CameraFit>();
    fit->overlay = scene.overlay.root->GetBehaviour<engine::Canvas>();
    fit->topReserve = 100.0f;
    fit->bottomReserve = 100.0f;
    fit->sideMargin = 4.0f;
    scene.ambientRest = engine.CreateObject("AmbientRest").AddBehaviour<AmbientRest>();
    scene.ambientRest->effects = &scene.effectGroupCtrl->Object();
    scene.ambientRest->roster = &scene.playerGroupCtrl->Object();
    return scene;
}

}  // namespace game::scene
