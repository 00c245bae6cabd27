// ParticleSystem: a small CPU simulation with its own random sequence (splitmix64), so results do
// not depend on the standard library's distributions.
#include "engine/ParticleSystem.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/constants.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/Engine.h"
#include "engine/SceneObject.h"

namespace engine {

// Advances the state by a fixed step and mixes a copy of it. Only the top 24 bits are kept, so the
// result fits a float exactly and peaks at 16777215/16777216, never 1.
float ParticleSystem::Random() {
    std::uint64_t z = (run_->rng += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    return static_cast<float>(z >> 40) / static_cast<float>(1ull << 24);
}

// Only raises flags; the next Tick seeds and emits the burst. Returning early while playing keeps
// playTime and the owed fraction from being reset.
void ParticleSystem::Play() {
    Run& r = run_.value;
    if (r.playing) {
        return;
    }
    r.playing = r.played = r.starting = true;
    r.playTime = 0.0f;
    r.pending = 0.0f;
}

// Clearing autoPlay too lets a Stop made before the first Tick cancel playOnAwake.
void ParticleSystem::Stop() {
    run_->playing = run_->starting = run_->autoPlay = false;
}

void ParticleSystem::Clear() {
    run_->particles.clear();
}

bool ParticleSystem::IsAlive(bool withChildren) const {
    if (IsPlaying() || !run_->particles.empty()) {
        return true;
    }
    if (!withChildren) {
        return false;
    }
    const auto below = Object().GetBehavioursInChildren<ParticleSystem>();
    return std::any_of(below.begin(), below.end(),
                       [this](const ParticleSystem* p) { return p != this && p->Enabled() && p->IsAlive(); });
}

void ParticleSystem::OnEnable() {
    GetEngine().GetSystem<ParticleSimulation>().Register(this);
    run_->autoPlay = true;
}

void ParticleSystem::OnDisable() {
    Stop();
    Clear();
    // Without this reset, an object enabled again with destroyWhenFinished could be destroyed
    // before its next Play.
    run_->played = false;
    run_->autoPlay = false;
    if (auto* system = GetEngine().FindSystem<ParticleSimulation>()) {
        system->Unregister(this);
    }
}

void ParticleSystem::Emit(int count) {
    const SceneObject& object = Object();
    const glm::mat4 toWorld = object.LocalToWorld();
    const glm::quat rotation = object.Rotation();
    // A zero direction falls back to up, since normalizing it would give NaN.
    const glm::vec3 axis = glm::length(direction) > 0.0f ? glm::normalize(direction) : glm::vec3(0, 1, 0);
    // Any vector not parallel to the axis gives the cone's frame.
    const glm::vec3 side =
        glm::normalize(glm::cross(axis, std::abs(axis.y) < 0.9f ? glm::vec3(0, 1, 0) : glm::vec3(1, 0, 0)));
    const glm::vec3 up = glm::cross(side, axis);
    // Emit draws cosTheta between 1 and this value: 0 degrees gives 1, a straight beam; 60 gives
    // 0.5; 180 gives -1, the whole sphere.
    const float cosMax = std::cos(glm::radians(std::clamp(spreadAngle, 0.0f, 180.0f)));
    // Particles over the cap are dropped, not owed to a later step.
    for (int i = 0; i < count && static_cast<int>(run_->particles.size()) < maxParticles; ++i) {
        const glm::vec3 local = (glm::vec3(Random(), Random(), Random()) - 0.5f) * shapeSize;
        // Uniform over the spherical cap around the axis.
        const float cosTheta = 1.0f - Random() * (1.0f - cosMax);
        const float sinTheta = std::sqrt(std::max(0.0f, 1.0f - cosTheta * cosTheta));
        const float phi = Random() * glm::two_pi<float>();
        const glm::vec3 dir = axis * cosTheta + (side * std::cos(phi) + up * std::sin(phi)) * sinTheta;
        Particle p;
        p.position = glm::vec3(toWorld * glm::vec4(local, 1.0f));
        // Uses the rotation alone, so the object's scale does not change the launch speed.
        p.velocity = rotation * dir * Between(startSpeed);
        p.size = Between(startSize);
        p.color = startColor;
        // The floor keeps the division by lifetime in Tick finite.
        p.lifetime = std::max(Between(lifetime), 1e-3f);
        run_->particles.push_back(p);
    }
}

// Existing particles age and die before new ones are emitted, which frees room under maxParticles
// and leaves newcomers at age 0 until the next step.
void ParticleSystem::Tick(float dt) {
    Run& r = run_.value;
    if (r.autoPlay) {
        r.autoPlay = false;
        if (playOnAwake) {
            Play();
        }
    }
    for (auto& p : r.particles) {
        p.age += dt;
        p.velocity += gravity * dt;
        p.position += p.velocity * dt;
        if (endColor) {
            p.color = glm::mix(startColor, *endColor, std::min(p.age / p.lifetime, 1.0f));
        }
    }
    std::erase_if(r.particles, [](const Particle& p) { return p.age >= p.lifetime; });
    if (r.starting) {
        r.starting = false;
        if (r.particles.empty()) {
            r.rng = seed;  // a fresh run replays the same sequence
        }
        // The starting flag is already cleared, so a burst held back here is lost, not postponed.
        Emit(r.held ? 0 : burstCount);
    }
    if (r.playing) {
        r.playTime += dt;
        if (!looping && r.playTime >= duration) {
            r.playing = false;
        } else if (!r.held) {
            // The fraction carries over: at rate 10 and dt 0.25, 2.5 emits 2 and keeps 0.5, then
            // 3.0 emits 3.
            r.pending += emissionRate * dt;
            const int count = static_cast<int>(r.pending);
            r.pending -= static_cast<float>(count);
            Emit(count);
        }
    }
    // The played flag spares a system that has not started yet.
    if (destroyWhenFinished && r.played && !IsAlive(true) && !Object().IsPendingDestroy()) {
        Object().Destroy();
    }
}

}  // namespace engine
