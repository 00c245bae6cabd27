// LookAtCamera: each frame, the object is turned like the camera and pushed towards it.
#include "game/LookAtCamera.h"

#include "engine/Camera.h"
#include "engine/Engine.h"
#include "engine/SceneObject.h"

namespace game {

void LookAtCamera::Awake() {
    offset = Object().LocalPosition();
}

void LookAtCamera::LateUpdate() {
    const engine::Camera* camera = GetEngine().MainCamera();
    const engine::SceneObject* parent = Object().Parent();
    if (!camera || !parent) {
        return;
    }
    const glm::vec3 cameraPosition = camera->Object().Position();
    const float length = glm::length(cameraPosition);
    const glm::vec3 d = length < 1e-5f ? glm::vec3{0.0f} : cameraPosition / length;
    // Undo the parent's world rotation, so the placement holds along the world's axes.
    Object().SetLocalPosition(glm::inverse(parent->Rotation()) * (offset + PUSH * d));
    Object().SetRotation(camera->Object().Rotation());
}

}  // namespace game
