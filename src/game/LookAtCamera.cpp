// LookAtCamera: each frame, the object is turned like the camera and pushed towards it.
#include "game/LookAtCamera.h"

#include "engine/Camera.h"
#include "engine/Engine.h"
#include "engine/SceneObject.h"

namespace game {

void LookAtCamera::Awake() {
    offset = Object().LocalPosition();
}

void LookAtCamera::Update() {
    const engine::Camera* camera = GetEngine().MainCamera();
    const engine::SceneObject* parent = Object().Parent();
    if (!camera || !parent) {
        return;
    }
    const glm::vec3 cameraPosition = camera->Object().Position();
    const float length = glm::length(cameraPosition);
    const glm::vec3 d = length < 1e-5f ? glm::vec3{0.0f} : cameraPosition / length;
    Object().SetLocalPosition(offset + PUSH * (parent->LocalRotation() * d));
    Object().SetRotation(camera->Object().Rotation());
}

}  // namespace game
