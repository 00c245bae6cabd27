// ParticleSystem: emits camera-facing particles (points with a size and colour, drawn by the
// backend as screen-aligned quads) while its object is active. Particles live in world space, so
// moving the emitter leaves earlier particles where they are. Simulated in the frame's particles
// slot with game time. Deterministic: the same seed and the same frames give the same particles.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include <glm/glm.hpp>

#include "engine/Behaviour.h"
#include "engine/BehaviourTicker.h"
#include "engine/FreshOnCopy.h"

namespace engine {

struct Particle {
    glm::vec3 position{0.0f};  // world
    glm::vec3 velocity{0.0f};  // world units per second
    float size = 0.1f;         // world units across
    glm::vec4 color{1.0f};
    float age = 0.0f;
    float lifetime = 1.0f;
};

class ParticleSystem : public BehaviourOf<ParticleSystem> {
  public:
    // --- Settings (copied with the object) ---
    // Play() whenever the object becomes active-and-enabled (decided at the next particles step, so
    // settings made right after AddBehaviour still count).
    bool playOnAwake = true;
    bool looping = true;  // else emission stops after `duration` seconds
    float duration = 5.0f;
    float emissionRate = 10.0f;  // particles per second while playing
    int burstCount = 0;          // particles emitted at once when playback starts
    int maxParticles = 500;
    glm::vec2 lifetime{1.0f, 1.0f};    // seconds, min and max
    glm::vec2 startSpeed{1.0f, 1.0f};  // world units per second, min and max
    glm::vec2 startSize{0.1f, 0.1f};   // min and max
    glm::vec4 startColor{1.0f};
    std::optional<glm::vec4> endColor;  // colour reached at the end of life; none: stays startColor
    // Emitter: a box of this local size around the object, launching along the object's local
    // `direction` spread over a cone of `spreadAngle` degrees (180 = any direction).
    glm::vec3 shapeSize{0.0f};
    glm::vec3 direction{0.0f, 1.0f, 0.0f};
    float spreadAngle = 0.0f;
    glm::vec3 gravity{0.0f};  // world acceleration
    std::uint32_t seed = 1;
    // Destroys the object once playback has stopped and the last particle has died, here and in
    // every particle system below the object: a one-shot effect copied from a template cleans up
    // after itself, also one of several emitters (a system on the effect's root, the emitters on
    // its children).
    bool destroyWhenFinished = false;

    // Copies take the settings only: no particles, not playing, the random sequence from `seed`.

    // Starts emitting from the next particles step (the burst first, so settings changed after
    // Play or after the object's activation in the same frame still apply); nothing while playing.
    void Play();
    // Stops emitting (and cancels a start still pending); live particles play out.
    void Stop();
    // Removes every live particle.
    void Clear();
    bool IsPlaying() const { return run_->playing || (run_->autoPlay && playOnAwake); }
    // While held, nothing new is emitted (neither a start's burst nor the rate) though the system
    // goes on playing, and live particles play out: an ambient effect coming to rest. Released, the
    // rate goes on at once, owing nothing for the time held.
    void HoldEmission(bool hold) { run_->held = hold; }
    bool EmissionHeld() const { return run_->held; }
    // Playing or with particles left; with `withChildren`, also any system below the object.
    bool IsAlive(bool withChildren = false) const;
    const std::vector<Particle>& Particles() const { return run_->particles; }

    // Ages, moves and emits particles (called by the engine's particles step).
    void Tick(float dt);

    void OnEnable() override;
    void OnDisable() override;

  private:
    float Random();  // uniform in [0, 1)
    float Between(glm::vec2 range) { return range.x + (range.y - range.x) * Random(); }
    void Emit(int count);

    struct Run {
        std::vector<Particle> particles;
        bool playing = false;
        bool played = false;    // Play() has happened since the object became active
        bool starting = false;  // burst and seeding still to do at the next step
        bool autoPlay = false;  // became active: playOnAwake to be honoured at the next step
        bool held = false;      // HoldEmission
        float playTime = 0.0f;
        float pending = 0.0f;  // fractional particles owed by the emission rate
        std::uint64_t rng = 0;
    };
    FreshOnCopy<Run> run_;
};

using ParticleSimulation = BehaviourTicker<ParticleSystem, SystemSlot::Particles>;

}  // namespace engine
