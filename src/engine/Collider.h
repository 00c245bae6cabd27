// Simple colliders for pointer hits on 3D objects, and the ray test against the scene.
#pragma once

#include <optional>

#include <glm/glm.hpp>

#include "engine/Behaviour.h"

namespace engine {

class Engine;

struct Ray {
    glm::vec3 origin{0.0f};
    glm::vec3 direction{0.0f, 0.0f, 1.0f};  // unit length
    glm::vec3 GetPoint(float distance) const { return origin + direction * distance; }
};

class Collider;
struct RaycastHit {
    Collider* collider = nullptr;
    SceneObject* object = nullptr;
    float distance = 0.0f;  // along the ray, world units
    glm::vec3 point{0.0f};
};

// Base of the colliders. Only enabled colliders on objects active in hierarchy take part.
class Collider : public Behaviour {
  public:
    // Distance along `ray` to the first point of this collider at or beyond the origin; none if missed.
    virtual std::optional<float> Intersect(const Ray& ray) const = 0;
};

// A box in the object's local space (follows its position, rotation and scale).
class BoxCollider : public BehaviourOf<BoxCollider, Collider> {
  public:
    glm::vec3 center{0.0f};
    glm::vec3 size{1.0f};
    std::optional<float> Intersect(const Ray& ray) const override;
};

// A sphere; its radius is scaled by the largest axis of the object's world scale.
class SphereCollider : public BehaviourOf<SphereCollider, Collider> {
  public:
    glm::vec3 center{0.0f};
    float radius = 0.5f;
    std::optional<float> Intersect(const Ray& ray) const override;
};

// Nearest collider hit by `ray` within `maxDistance`; ties go to the first in tree order.
std::optional<RaycastHit> RaycastScene(const Engine& engine, const Ray& ray, float maxDistance = 1e30f);

}  // namespace engine
