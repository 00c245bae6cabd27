// ParticleSystem: plays while active, Play/Stop, determinism by seed, world-space motion, held
// emission, and one-shot effects removing themselves.
#include "engine/ParticleSystem.h"

#include <gtest/gtest.h>

#include "engine/Engine.h"
#include "engine/SceneObject.h"

namespace engine {
namespace {

// Copies the positions out in particle order, so two effects can be compared with one ==, which
// also fails on a different count or order.
std::vector<glm::vec3> Positions(const ParticleSystem& ps) {
    std::vector<glm::vec3> out;
    for (const auto& p : ps.Particles()) {
        out.push_back(p.position);
    }
    return out;
}

// The active state is set before the behaviour is added, so an inactive effect is already hidden
// when its system is attached. The settings follow the attachment, so callers must not step the
// engine before this returns. Speed, lifetime, area and angle are all spread, which gives the seed
// something to vary.
ParticleSystem* MakeEffect(Engine& engine, std::uint32_t seed, bool active = true) {
    SceneObject& object = engine.CreateObject("FX");
    object.SetActive(active);
    auto* ps = object.AddBehaviour<ParticleSystem>();
    ps->emissionRate = 20.0f;
    ps->lifetime = {1.0f, 2.0f};
    ps->startSpeed = {0.5f, 1.5f};
    ps->shapeSize = {4.0f, 0.0f, 4.0f};
    ps->spreadAngle = 30.0f;
    ps->seed = seed;
    return ps;
}

TEST(ParticleSystem, PlaysWhileItsObjectIsActive) {
    Engine engine;
    ParticleSystem* ps = MakeEffect(engine, 7, false);
    engine.Step(0.5f);
    EXPECT_TRUE(ps->Particles().empty());
    ps->Object().SetActive(true);
    // Checked before the next step: activation alone must start playback.
    EXPECT_TRUE(ps->IsPlaying());
    engine.Step(0.5f);
    // 20 a second for 0.5 s makes 10, and the shortest lifetime of 1 s means none has died yet.
    EXPECT_EQ(ps->Particles().size(), 10u);
    ps->Object().SetActive(false);  // hidden effects leave nothing behind
    EXPECT_FALSE(ps->IsAlive());
    ps->Object().SetActive(true);
    engine.Step(0.1f);
    // 20 a second for 0.1 s makes 2; had hiding kept the earlier ones, there would be 12.
    EXPECT_EQ(ps->Particles().size(), 2u);
    // Stopped in the frame it was shown: the pending start is cancelled too.
    ps->Object().SetActive(false);
    ps->Object().SetActive(true);
    ps->Stop();
    engine.Step(0.5f);
    EXPECT_TRUE(ps->Particles().empty());
    EXPECT_FALSE(ps->IsPlaying());
}

TEST(ParticleSystem, SameSeedGivesTheSameParticles) {
    Engine engine;
    ParticleSystem* a = MakeEffect(engine, 7);
    ParticleSystem* b = MakeEffect(engine, 7);
    ParticleSystem* c = MakeEffect(engine, 8);
    // Half a second in total, below the minimum lifetime, so the comparison covers particles that
    // are all still alive.
    for (int i = 0; i < 10; ++i) {
        engine.Step(0.05f);
    }
    ASSERT_FALSE(a->Particles().empty());
    // Exact float equality is intended: both systems take the same steps with the same settings.
    EXPECT_EQ(Positions(*a), Positions(*b));
    EXPECT_NE(Positions(*a), Positions(*c));
}

TEST(ParticleSystem, PlayBurstsStopLetsParticlesPlayOut) {
    Engine engine;
    SceneObject& object = engine.CreateObject("Hit");
    object.SetPosition({10.0f, 0.0f, 0.0f});
    auto* ps = object.AddBehaviour<ParticleSystem>();
    ps->playOnAwake = false;
    // With no steady emission, the burst of 5 accounts for every particle counted below.
    ps->emissionRate = 0.0f;
    ps->burstCount = 5;
    // Equal ends pin the random range, so the position and colour below can be worked out by hand.
    ps->startSpeed = {2.0f, 2.0f};
    ps->lifetime = {1.0f, 1.0f};
    ps->gravity = {0.0f, -2.0f, 0.0f};
    ps->startColor = {1, 0, 0, 1};
    ps->endColor = glm::vec4{1, 0, 0, 0};
    engine.Step(0.1f);
    EXPECT_TRUE(ps->Particles().empty());

    ps->Play();
    // A step of zero length releases the burst without ageing or moving it, so the 0.5 s step
    // below starts from age 0.
    engine.Step(0.0f);
    EXPECT_EQ(ps->Particles().size(), 5u);
    ps->Stop();
    object.SetPosition({0.0f, 0.0f, 0.0f});  // world space: moving the emitter leaves them behind
    engine.Step(0.5f);
    ASSERT_EQ(ps->Particles().size(), 5u);
    const Particle& p = ps->Particles()[0];
    EXPECT_NEAR(p.position.x, 10.0f, 1e-4f);
    // Gravity changes the speed first, 2 - 2 * 0.5 = 1, and the move then uses the new speed, 1 *
    // 0.5 = 0.5. Moving before applying gravity would give 1.0.
    EXPECT_NEAR(p.position.y, 2.0f * 0.5f - 2.0f * 0.5f * 0.5f, 1e-4f);  // semi-implicit Euler, one step
    // Age 0.5 of a lifetime of 1 is halfway from alpha 1 to alpha 0.
    EXPECT_NEAR(p.color.a, 0.5f, 1e-4f);
    // Brings the age to 1.1 s, past the lifetime of 1 s.
    engine.Step(0.6f);
    EXPECT_FALSE(ps->IsAlive());
}

TEST(ParticleSystem, HeldEmissionLetsTheLiveOnesPlayOutAndGoesOnOwingNothing) {
    Engine engine;
    ParticleSystem* ps = MakeEffect(engine, 7);  // 20 a second, living 1 to 2 s
    engine.Step(0.5f);
    EXPECT_EQ(ps->Particles().size(), 10u);
    ps->HoldEmission(true);
    engine.Step(0.5f);
    EXPECT_EQ(ps->Particles().size(), 10u) << "none new, none gone yet";
    // The hold has now lasted 2 s, the longest lifetime, so even the youngest particle has run
    // out.
    engine.Step(1.5f);
    EXPECT_TRUE(ps->Particles().empty());
    EXPECT_TRUE(ps->IsPlaying()) << "held, not stopped";
    ps->HoldEmission(false);
    engine.Step(0.1f);
    // Emission saved up during the hold would add 20 * 2 = 40 more.
    EXPECT_EQ(ps->Particles().size(), 2u) << "at its rate at once, nothing owed for the held 2 s";
}

TEST(ParticleSystem, OneShotEffectDestroysItselfWhenFinished) {
    Engine engine;
    SceneObject& object = engine.CreateObject("Hit");
    auto* ps = object.AddBehaviour<ParticleSystem>();
    ps->looping = false;
    ps->duration = 0.2f;
    ps->lifetime = {0.35f, 0.35f};
    ps->destroyWhenFinished = true;
    // Tells whether the object still exists, without touching it through a reference that
    // destruction would leave dangling.
    Ref<SceneObject> ref(&object);
    for (int i = 0; i < 4; ++i) {
        engine.Step(0.1f);
    }
    // At 0.4 s emission has ended at 0.2 s, but particles born after 0.05 s are still living out
    // their 0.35 s.
    EXPECT_TRUE(ref);
    for (int i = 0; i < 4; ++i) {
        engine.Step(0.1f);
    }
    // By 0.8 s even a particle born at 0.2 s is gone, since it ends at 0.55 s.
    EXPECT_FALSE(ref);
}

TEST(ParticleSystem, AnEffectOfSeveralEmittersIsDestroyedWhenTheLastOneHasFinished) {
    Engine engine;
    SceneObject& effect = engine.CreateObject("Hit");
    auto* root = effect.AddBehaviour<ParticleSystem>();  // emits nothing: it only waits
    root->looping = false;
    root->duration = 0.0f;
    root->emissionRate = 0.0f;
    root->destroyWhenFinished = true;
    // The two lifetimes straddle the check at 0.4 s: one emitter has run out by then, the other
    // has not.
    for (const float life : {0.15f, 0.45f}) {
        auto* emitter = effect.CreateChild("Emitter").AddBehaviour<ParticleSystem>();
        emitter->looping = false;
        emitter->duration = 0.05f;
        emitter->emissionRate = 0.0f;
        emitter->burstCount = 3;
        emitter->lifetime = {life, life};
    }
    Ref<SceneObject> ref(&effect);
    for (int i = 0; i < 4; ++i) {
        engine.Step(0.1f);
    }
    EXPECT_TRUE(ref) << "the longer emitter still has particles";
    // Passing true counts the child emitters as well; the plain call below looks at the root's own
    // particles and emission only.
    EXPECT_TRUE(root->IsAlive(true));
    EXPECT_FALSE(root->IsAlive());
    // Its last particles die at 0.5 s; the root, stepped before its children, sees it a frame later.
    for (int i = 0; i < 3; ++i) {
        engine.Step(0.1f);
    }
    EXPECT_FALSE(ref);
}

}  // namespace
}  // namespace engine
