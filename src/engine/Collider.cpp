// Ray tests against box and sphere colliders, and the nearest hit in the scene.
#include "engine/Collider.h"

#include <algorithm>
#include <cmath>

#include "engine/Engine.h"

namespace engine {

// Clips the ray against the pair of faces on each axis and keeps the overlap of the three
// intervals. For a unit box at the origin and a ray from z = -5 along +Z, z gives 4.5 to 5.5, so
// the result is 4.5.
std::optional<float> BoxCollider::Intersect(const Ray& ray) const {
    // In local space the mapping is affine, so the ray parameter stays the world distance.
    glm::mat4 toLocal = Object().WorldToLocal();
    glm::vec3 o = glm::vec3(toLocal * glm::vec4(ray.origin, 1.0f));
    // w = 0 keeps translation out of the direction. Do not normalize it: its changed length is
    // what keeps t in world units.
    glm::vec3 d = glm::vec3(toLocal * glm::vec4(ray.direction, 0.0f));
    glm::vec3 lo = center - size * 0.5f, hi = center + size * 0.5f;
    float tMin = -INFINITY, tMax = INFINITY;
    for (int i = 0; i < 3; ++i) {
        // A ray parallel to these faces never crosses them, so it misses unless it starts between
        // them; this also avoids dividing by zero.
        if (std::abs(d[i]) < 1e-12f) {
            if (o[i] < lo[i] || o[i] > hi[i])
                return std::nullopt;
            continue;
        }
        float t1 = (lo[i] - o[i]) / d[i], t2 = (hi[i] - o[i]) / d[i];
        if (t1 > t2)
            std::swap(t1, t2);
        tMin = std::max(tMin, t1);
        tMax = std::min(tMax, t2);
        if (tMin > tMax)
            return std::nullopt;
    }
    if (tMax < 0.0f)
        return std::nullopt;
    // A negative entry means the ray starts inside the box, which counts as a hit at 0.
    return std::max(tMin, 0.0f);
}

std::optional<float> SphereCollider::Intersect(const Ray& ray) const {
    glm::vec3 c = Object().TransformPoint(center);
    glm::vec3 s = glm::abs(Object().LossyScale());
    float r = radius * std::max({s.x, s.y, s.z});
    glm::vec3 oc = ray.origin - c;
    float b = glm::dot(oc, ray.direction);
    float cc = glm::dot(oc, oc) - r * r;
    // Discriminant of t² + 2bt + cc = 0, which relies on a unit direction. With radius 0.5 and a
    // centre 5 ahead, b = -5 and cc = 24.75, so disc = 0.25 and t = 5 - 0.5 = 4.5.
    float disc = b * b - cc;
    if (disc < 0.0f)
        return std::nullopt;
    float root = std::sqrt(disc);
    float t = -b - root;
    if (t < 0.0f)
        t = -b + root;
    if (t < 0.0f)
        return std::nullopt;
    // `cc` is zero or less when the origin is on or inside the sphere.
    return cc <= 0.0f ? 0.0f : t;
}

std::optional<RaycastHit> RaycastScene(const Engine& engine, const Ray& ray, float maxDistance) {
    std::optional<RaycastHit> best;
    for (Collider* c : engine.FindBehaviours<Collider>()) {
        if (!c->IsActiveAndEnabled() || c->Object().IsPendingDestroy())
            continue;
        auto t = c->Intersect(ray);
        if (t && *t <= maxDistance && (!best || *t < best->distance))
            best = RaycastHit{c, &c->Object(), *t, ray.GetPoint(*t)};
    }
    return best;
}

}  // namespace engine
