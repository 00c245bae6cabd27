// Tweens: end values, default easing, callbacks, kill, zero duration, destroyed targets.
#include <gtest/gtest.h>

#include "engine/Engine.h"
#include "engine/OpacityGroup.h"
#include "engine/Text.h"
#include "engine/Tween.h"

namespace engine {
namespace {

// Starts tweens on a scene object or its behaviours and steps the engine in frames of 0.1 s, so
// that durations translate into frame counts. Values and completion counters are compared after a
// set number of frames. The object is created from the engine in its initializer, so the engine
// must stay declared before it.
struct TweenTest : ::testing::Test {
    Engine engine;
    SceneObject& object = engine.CreateObject("o");
    void Frames(int n, float dt = 0.1f) {
        for (int i = 0; i < n; ++i)
            engine.Step(dt);
    }
};

TEST_F(TweenTest, MoveEasesOutQuadAndEndsExactlyOnTarget) {
    object.SetPosition({0, 0, 0});
    int completions = 0;
    DoMove(object, {10, 0, -4}, 1.0f).OnComplete([&] { ++completions; });
    Frames(5);
    // Ease-out quad at half time: 1 - (1 - 0.5)^2 = 0.75.
    EXPECT_NEAR(object.Position().x, 7.5f, 1e-3f);
    // The same easing factor applies to every axis: -4 * 0.75 = -3.
    EXPECT_NEAR(object.Position().z, -3.0f, 1e-3f);
    EXPECT_EQ(completions, 0);
    Frames(5);
    // An exact comparison: the last step must land on the target itself, without leftover rounding
    // from the easing.
    EXPECT_EQ(object.Position(), glm::vec3(10, 0, -4));
    EXPECT_EQ(completions, 1);
    Frames(3);
    EXPECT_EQ(completions, 1) << "completion runs once";
}

TEST_F(TweenTest, EachKindReachesItsTarget) {
    auto& group = *object.AddBehaviour<OpacityGroup>();
    auto& text = *object.AddBehaviour<Text>();
    group.alpha = 1.0f;
    DoScale(object, glm::vec3(0.45f), 0.5f);
    DoFade(group, 0.0f, 0.5f);
    DoFade(text, 0.25f, 0.5f);
    DoLocalMove(object, {0, 1, 0}, 0.5f);
    // Five frames cover the 0.5 s that all four tweens share, so they end together.
    Frames(5);
    EXPECT_EQ(object.LocalScale(), glm::vec3(0.45f));
    EXPECT_EQ(group.alpha, 0.0f);
    EXPECT_EQ(text.color.a, 0.25f);
    EXPECT_EQ(object.LocalPosition(), glm::vec3(0, 1, 0));
}

TEST_F(TweenTest, KillStopsWhereItIsUnlessAskedToComplete) {
    int completions = 0;
    TweenHandle t = DoMove(object, {10, 0, 0}, 1.0f).OnComplete([&] { ++completions; });
    Frames(2);
    float x = object.Position().x;
    t.Kill();
    EXPECT_FALSE(t.IsActive());
    // Ten frames would have taken the tween past its 1 s end, so an unchanged x shows that it
    // really stopped.
    Frames(10);
    EXPECT_EQ(object.Position().x, x);
    EXPECT_EQ(completions, 0);

    TweenHandle u = DoMove(object, {-5, 0, 0}, 1.0f).OnComplete([&] { ++completions; });
    // Killing with true jumps to the target and runs the completion without a frame. The second
    // call finds the tween finished and does nothing more.
    u.Kill(true);
    EXPECT_EQ(object.Position(), glm::vec3(-5, 0, 0));
    EXPECT_EQ(completions, 1);
    u.Kill(true);
    EXPECT_EQ(completions, 1);
}

TEST_F(TweenTest, ZeroDurationSetsAtOnceAndCallsBackInTheNextTweensStep) {
    int completions = 0;
    DoMove(object, {3, 0, 0}, 0.0f).OnComplete([&] { ++completions; });
    // The position is set inside the call, while the callback waits for a step, so it cannot run
    // before OnComplete has attached it.
    EXPECT_EQ(object.Position(), glm::vec3(3, 0, 0));
    EXPECT_EQ(completions, 0);
    Frames(1);
    EXPECT_EQ(completions, 1);
}

TEST_F(TweenTest, CallbackMayStartAnotherTweenAndDestroyedTargetsStopSilently) {
    SceneObject& doomed = engine.CreateObject("doomed");
    int doomedCompletions = 0;
    DoMove(doomed, {1, 0, 0}, 0.3f).OnComplete([&] { ++doomedCompletions; });
    DoMove(object, {1, 0, 0}, 0.2f).OnComplete([&] { DoMove(object, {2, 0, 0}, 0.2f); });
    doomed.Destroy();
    // The chained moves need 0.2 + 0.2 = 0.4 s of these 0.5 s. The doomed tween would have ended
    // after 0.3 s, so its zero count shows that it was dropped.
    Frames(5);
    EXPECT_EQ(object.Position(), glm::vec3(2, 0, 0));
    EXPECT_EQ(doomedCompletions, 0);
    EXPECT_EQ(engine.Tweens().ActiveCount(), 0u);
}

TEST_F(TweenTest, FollowsGameTime) {
    engine.Clock().SetTimeScale(0.0f);
    DoMove(object, {1, 0, 0}, 0.1f);
    // At time scale 0 these frames add no game time; afterwards a single frame of 0.1 s covers the
    // whole duration.
    Frames(5);
    EXPECT_EQ(object.Position(), glm::vec3(0, 0, 0));
    engine.Clock().SetTimeScale(1.0f);
    Frames(1);
    EXPECT_EQ(object.Position(), glm::vec3(1, 0, 0));
}

}  // namespace
}  // namespace engine
