// Perspective camera maths: view, projection, world/screen conversion and rays.
#include "engine/Camera.h"

#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/Engine.h"

namespace engine {

float Camera::Aspect() const {
    const Screen& s = GetEngine().GetScreen();
    return static_cast<float>(s.Width()) / static_cast<float>(s.Height());
}

glm::mat4 Camera::ViewMatrix() const {
    // Built from position and rotation only, so the object's own scale does not stretch the view.
    glm::mat4 world =
        glm::translate(glm::mat4(1.0f), Object().Position()) * glm::mat4_cast(Object().Rotation());
    return glm::inverse(world);
}

glm::mat4 Camera::ProjectionMatrix() const {
    return glm::perspectiveLH_NO(glm::radians(fieldOfView), Aspect(), nearClipPlane, farClipPlane);
}

glm::vec3 Camera::WorldToScreenPoint(glm::vec3 world) const {
    const Screen& s = GetEngine().GetScreen();
    glm::vec4 view = ViewMatrix() * glm::vec4(world, 1.0f);
    glm::vec4 clip = ProjectionMatrix() * view;
    // A point level with the camera has w = 0 and no place on the screen, so x and y are 0. Points
    // behind have negative w and come out mirrored; check z > 0 before using x and y.
    if (std::abs(clip.w) < 1e-12f)
        return {0.0f, 0.0f, view.z};
    glm::vec2 ndc = glm::vec2(clip) / clip.w;
    return {(ndc.x + 1.0f) * 0.5f * static_cast<float>(s.Width()),
            (ndc.y + 1.0f) * 0.5f * static_cast<float>(s.Height()), view.z};
}

glm::vec3 Camera::ScreenToWorldPoint(glm::vec3 screen) const {
    const Screen& s = GetEngine().GetScreen();
    float ndcX = screen.x / static_cast<float>(s.Width()) * 2.0f - 1.0f;
    float ndcY = screen.y / static_cast<float>(s.Height()) * 2.0f - 1.0f;
    // Half the visible height at depth 1. For 60 degrees it is tan(30°), about 0.577, so at depth
    // 10 the top edge lies 5.77 units above the axis.
    float halfHeight = std::tan(glm::radians(fieldOfView) * 0.5f);
    glm::vec3 view(ndcX * screen.z * halfHeight * Aspect(), ndcY * screen.z * halfHeight, screen.z);
    return Object().Position() + Object().Rotation() * view;
}

Ray Camera::ScreenPointToRay(glm::vec2 screen) const {
    // Hit distances along this ray count from the near plane, not the camera. `nearClipPlane` must
    // be above 0, or there is no direction to normalize.
    glm::vec3 nearPoint = ScreenToWorldPoint({screen.x, screen.y, nearClipPlane});
    return Ray{nearPoint, glm::normalize(nearPoint - Object().Position())};
}

}  // namespace engine
