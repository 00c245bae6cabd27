// A perspective camera: projection, world/screen conversions and the ray through a screen point.
//
// The camera looks along its object's Forward() (+Z) with Up() (+Y) up and +X to the right of the
// screen. Screen points are pixels with the origin at the bottom-left; a screen point's z is the
// distance in world units from the camera along its forward axis (positive in front).
// The world is left-handed, so a triangle whose right-hand-rule normal (cross(b - a, c - a)) faces the
// viewer appears clockwise on screen; backends set their front-face winding to match.
#pragma once

#include <glm/glm.hpp>

#include "engine/Behaviour.h"
#include "engine/Collider.h"

namespace engine {

class Camera : public BehaviourOf<Camera> {
  public:
    float fieldOfView = 60.0f;  // vertical, degrees
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000.0f;
    bool isMain = true;  // Engine::MainCamera picks the first active main camera
    glm::vec4 backgroundColor{0.2f, 0.25f, 0.3f, 1.0f};

    float Aspect() const;  // screen width / height
    // Left-handed view and projection (OpenGL clip space, z in -1..1).
    glm::mat4 ViewMatrix() const;
    glm::mat4 ProjectionMatrix() const;
    glm::mat4 ViewProjection() const { return ProjectionMatrix() * ViewMatrix(); }

    // x, y in pixels; z = depth along the camera's forward axis in world units.
    glm::vec3 WorldToScreenPoint(glm::vec3 world) const;
    // Inverse of WorldToScreenPoint: the world point at depth `screen.z` under pixel (x, y).
    glm::vec3 ScreenToWorldPoint(glm::vec3 screen) const;
    // Ray through the pixel: origin on the near plane, unit direction away from the camera.
    Ray ScreenPointToRay(glm::vec2 screen) const;
};

}  // namespace engine
