// Animator: state and normalized time, trigger consumption and reset, booleans, one-shot return,
// posing parts, resting, and copies animating their own parts.
#include "engine/Animator.h"

#include <gtest/gtest.h>

#include "engine/Engine.h"
#include "engine/SceneObject.h"

namespace engine {
namespace {

std::shared_ptr<const AnimationClip> Clip(std::string name, float length, bool loop, AnimationTrack track) {
    auto clip = std::make_shared<AnimationClip>();
    clip->name = std::move(name);
    clip->length = length;
    clip->loop = loop;
    clip->tracks.push_back(std::move(track));
    return clip;
}

// A unit-like controller: a looping idle that bobs "Body" up and down, one-shot attack and hit that
// return to idle, and a dizzy loop held by a boolean.
std::shared_ptr<const AnimatorController> UnitController() {
    using P = AnimationTrack::Property;
    auto c = std::make_shared<AnimatorController>();
    c->AddTrigger("Attack").AddTrigger("GetHit").AddBool("Dizzy");
    c->AddState("Idle",
                Clip("idle", 1.0f, true,
                     {"Body", P::Position, {{0.0f, {0, 0, 0}}, {0.5f, {0, 1, 0}}, {1.0f, {0, 0, 0}}}}));
    c->AddState("Attack",
                Clip("attack", 0.5f, false, {"Body", P::Rotation, {{0.0f, {0, 0, 0}}, {0.5f, {90, 0, 0}}}}));
    c->AddState("GetHit",
                Clip("hit", 0.4f, false, {"Body", P::Scale, {{0.0f, {1, 1, 1}}, {0.4f, {2, 2, 2}}}}));
    c->AddState("Dizzy", nullptr);
    const char* any = AnimatorController::ANY_STATE;
    c->AddTriggerTransition(any, "Attack", "Attack", 0.0f);
    c->AddTriggerTransition(any, "GetHit", "GetHit", 0.0f);
    c->AddBoolTransition(any, "Dizzy", "Dizzy", true, 0.0f);
    c->AddExitTransition("Attack", "Idle", 1.0f, 0.0f);
    c->AddExitTransition("GetHit", "Idle", 1.0f, 0.0f);
    c->AddBoolTransition("Dizzy", "Idle", "Dizzy", false, 0.0f);
    return c;
}

class AnimatorTest : public ::testing::Test {
  protected:
    void SetUp() override {
        body = &unit.CreateChild("Body");
        animator = unit.AddBehaviour<Animator>(UnitController());
    }
    std::string State() const { return animator->GetCurrentAnimatorStateInfo(0).name; }
    float Normalized() const { return animator->GetCurrentAnimatorStateInfo(0).normalizedTime; }

    Engine engine;
    SceneObject& unit = engine.CreateObject("Unit");
    SceneObject* body = nullptr;
    Animator* animator = nullptr;
};

TEST_F(AnimatorTest, ReportsStateAndNormalizedTimeAndReturnsFromOneShots) {
    EXPECT_EQ(State(), "Idle");
    EXPECT_FLOAT_EQ(Normalized(), 0.0f);
    engine.Step(0.25f);
    EXPECT_FLOAT_EQ(Normalized(), 0.25f);
    EXPECT_NEAR(body->LocalPosition().y, 0.5f, 1e-5f);
    engine.Step(1.0f);
    EXPECT_FLOAT_EQ(Normalized(), 1.25f);  // looping: keeps counting play-throughs

    animator->SetTrigger("Attack");
    engine.Step(0.1f);
    EXPECT_TRUE(animator->GetCurrentAnimatorStateInfo().IsName("Attack"));
    EXPECT_FLOAT_EQ(Normalized(), 0.0f);
    EXPECT_FALSE(animator->GetBool("Attack"));  // consumed
    engine.Step(0.25f);
    EXPECT_FLOAT_EQ(Normalized(), 0.5f);
    EXPECT_NEAR(glm::degrees(glm::eulerAngles(body->LocalRotation()).x), 45.0f, 1e-3f);
    engine.Step(0.25f);
    EXPECT_EQ(State(), "Idle");  // played through once: back to idle
    // Idle does not animate rotation, so the part returns to its rest pose instead of staying bent.
    EXPECT_NEAR(glm::angle(body->LocalRotation()), 0.0f, 1e-5f);
    EXPECT_FLOAT_EQ(animator->GetCurrentAnimatorStateInfo(1).normalizedTime, 0.0f);  // no second layer
}

// The fault the game guards against: a trigger nobody consumed fires later, after the one meant.
TEST_F(AnimatorTest, UnconsumedTriggerStaysSetUntilReset) {
    animator->SetTrigger("Attack");
    animator->SetTrigger("GetHit");
    engine.Step(0.1f);
    EXPECT_EQ(State(), "Attack");
    EXPECT_TRUE(animator->GetBool("GetHit"));
    engine.Step(0.1f);
    EXPECT_EQ(State(), "GetHit");  // the stale trigger interrupts the attack

    animator->Play("Idle");
    animator->SetTrigger("Attack");
    animator->ResetTrigger("Attack");
    animator->SetTrigger("GetHit");
    engine.Step(0.1f);
    EXPECT_EQ(State(), "GetHit");
    EXPECT_FALSE(animator->GetBool("Attack"));
    engine.Step(0.1f);
    EXPECT_EQ(State(), "GetHit");

    animator->SetTrigger("NoSuchTrigger");  // logged, ignored
    animator->SetBool("Attack", true);      // wrong type: ignored
    EXPECT_FALSE(animator->GetBool("Attack"));
}

TEST_F(AnimatorTest, BooleanHoldsAStateUntilCleared) {
    animator->SetBool("Dizzy", true);
    for (int i = 0; i < 30; ++i) {
        engine.Step(0.1f);
    }
    EXPECT_EQ(State(), "Dizzy");
    EXPECT_FLOAT_EQ(animator->GetCurrentAnimatorStateInfo().length, 1.0f);  // empty state
    animator->SetBool("Dizzy", false);
    engine.Step(0.1f);
    EXPECT_EQ(State(), "Idle");
}

TEST_F(AnimatorTest, BlendsFromThePreviousPoseOverTheTransitionsDuration) {
    using P = AnimationTrack::Property;
    auto c = std::make_shared<AnimatorController>();
    c->AddTrigger("Go");
    c->AddState("A", Clip("a", 1.0f, true, {"Body", P::Position, {{0.0f, {0, 0, 0}}}}));
    c->AddState("B", Clip("b", 1.0f, true, {"Body", P::Position, {{0.0f, {0, 2, 0}}}}));
    c->AddTriggerTransition(AnimatorController::ANY_STATE, "B", "Go", 0.4f);
    animator->SetController(c);
    engine.Step(0.1f);
    animator->SetTrigger("Go");
    engine.Step(0.1f);  // taken, blend starts from y = 0
    EXPECT_NEAR(body->LocalPosition().y, 0.0f, 1e-5f);
    engine.Step(0.2f);
    EXPECT_NEAR(body->LocalPosition().y, 1.0f, 1e-5f);
    engine.Step(0.3f);
    EXPECT_NEAR(body->LocalPosition().y, 2.0f, 1e-5f);
}

TEST_F(AnimatorTest, RestingPlaysTheLoopToItsEndHoldsItsFirstPoseAndGoesOnSeamlessly) {
    engine.Step(0.3f);
    animator->SetResting(true);
    engine.Step(0.3f);
    EXPECT_FALSE(animator->Holding()) << "the loop under way plays on";
    EXPECT_NEAR(body->LocalPosition().y, 0.8f, 1e-4f);
    engine.Step(0.6f);  // past the loop's end at 1.0 s
    EXPECT_TRUE(animator->Holding());
    EXPECT_NEAR(Normalized(), 1.0f, 1e-5f);
    EXPECT_NEAR(body->LocalPosition().y, 0.0f, 1e-4f) << "the loop's first pose";
    engine.Step(5.0f);
    EXPECT_NEAR(body->LocalPosition().y, 0.0f, 1e-4f) << "still";
    animator->SetResting(false);
    engine.Step(0.25f);
    EXPECT_NEAR(Normalized(), 1.25f, 1e-5f) << "on from where it held";
    EXPECT_NEAR(body->LocalPosition().y, 0.5f, 1e-4f);

    // A transition fires while resting, and a one-shot plays as ever.
    animator->SetResting(true);
    const uint64_t changes = animator->Changes();
    animator->SetTrigger("Attack");
    EXPECT_GT(animator->Changes(), changes) << "a request is a change";
    engine.Step(0.01f);
    EXPECT_EQ(State(), "Attack");
    engine.Step(0.6f);
    EXPECT_EQ(State(), "Idle");
}

TEST_F(AnimatorTest, InactiveObjectsDoNotAdvance) {
    unit.SetActive(false);
    engine.Step(0.5f);
    EXPECT_FLOAT_EQ(Normalized(), 0.0f);
    unit.SetActive(true);
    engine.Step(0.5f);
    EXPECT_FLOAT_EQ(Normalized(), 0.5f);
}

TEST_F(AnimatorTest, CopiesStartAfreshAndAnimateTheirOwnParts) {
    animator->SetTrigger("Attack");
    engine.Step(0.1f);
    SceneObject& copy = engine.Instantiate(unit);
    auto* copied = copy.GetBehaviour<Animator>();
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->GetCurrentAnimatorStateInfo().name, "Idle");
    engine.Step(0.25f);
    EXPECT_NEAR(copy.FindChild("Body")->LocalPosition().y, 0.5f, 1e-5f);
    EXPECT_NEAR(body->LocalPosition().y, 0.0f, 1e-5f);  // the original is attacking, not bobbing
}

}  // namespace
}  // namespace engine
