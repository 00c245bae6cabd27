// Camera-facing labels and the effects switch.
#include <gtest/gtest.h>

#include <cmath>

#include "BoardFixture.h"
#include "engine/ParticleSystem.h"
#include "game/LookAtCamera.h"

namespace game::test {
namespace {

using LookAtCameraTest = BoardFixture;

TEST_F(LookAtCameraTest, ALabelIsPushedTowardsTheCameraAndTurnedLikeIt) {
    struct Case {
        const char* name;
        glm::vec3 camera;
        glm::vec3 expected;
    };
    // The push is 3 units long. Towards a camera at (0, 10, -10) the direction is (0, 1, -1) /
    // sqrt(2), so y and z each change by 3 / sqrt(2), about 2.12, and the label goes from (0, 2,
    // 0) to about (0, 4.12, -2.12). The direction is that of the camera's position from the
    // origin, not from the label. With the camera at the origin there is no direction, and the
    // label must stay put instead of becoming NaN.
    const float r = 3.0f / std::sqrt(2.0f);
    const Case cases[] = {
        {"camera above and behind", {0.0f, 10.0f, -10.0f}, {0.0f, 2.0f + r, -r}},
        {"camera at the origin", {0.0f, 0.0f, 0.0f}, {0.0f, 2.0f, 0.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LookFrom(c.camera, c.camera + glm::vec3{0.0f, -1.0f, 1.0f});
        engine::SceneObject& parent = engine.CreateObject("Unit");
        engine::SceneObject& label = parent.CreateChild("Label");
        label.SetLocalPosition({0.0f, 2.0f, 0.0f});
        label.AddBehaviour<LookAtCamera>();
        backend.Step();
        EXPECT_NEAR(glm::distance(label.LocalPosition(), c.expected), 0.0f, 1e-5f);
        // A quaternion and its negative describe the same rotation, so the dot product may be 1 or
        // -1.
        EXPECT_NEAR(std::abs(glm::dot(label.Rotation(), camera->Object().Rotation())), 1.0f, 1e-5f);
        parent.Destroy();
        backend.Step();
    }
}

TEST_F(LookAtCameraTest, ALabelOnAnOpponentsUnitStillComesTowardsTheCamera) {
    LookFrom({0.0f, 10.0f, -10.0f}, glm::vec3{0.0f});
    engine::SceneObject& parent = engine.CreateObject("Unit");
    // Half a turn about y makes the parent's local -z point to world +z. A push applied in local
    // space without allowing for this would put the label at z of about +2.12, away from the
    // camera.
    parent.SetLocalRotation(glm::angleAxis(glm::pi<float>(), glm::vec3{0, 1, 0}));
    engine::SceneObject& label = parent.CreateChild("Label");
    label.SetLocalPosition({0.0f, 2.0f, 0.0f});
    label.AddBehaviour<LookAtCamera>();
    backend.Step();
    EXPECT_LT(label.Position().z, -1.0f) << "pushed to the camera's side in the world";
}

using EffectGroupCtrlTest = BoardFixture;

TEST_F(EffectGroupCtrlTest, ClearingAllThenShowingOneLeavesOnlyThatOne) {
    EffectGroupCtrl& fx = *effects.effectGroupCtrl;
    fx.ShowEffect(EffectGroupCtrl::EFFECT_RAIN);
    fx.HideEffect(EffectGroupCtrl::EFFECT_ALL);
    fx.ShowEffect(EffectGroupCtrl::EFFECT_BLOSSOM);
    // Showing an effect that is already shown must leave it on, not toggle it.
    fx.ShowEffect(EffectGroupCtrl::EFFECT_BLOSSOM);
    for (std::string_view name : EffectGroupCtrl::EFFECT_ALL) {
        EXPECT_EQ(fx.Object().FindChild(name)->ActiveSelf(), name == EffectGroupCtrl::EFFECT_BLOSSOM) << name;
    }
    backend.StepSeconds(1.0);
    EXPECT_FALSE(engine.FindBehaviours<engine::ParticleSystem>().empty()) << "the blossoms are falling";
}

}  // namespace
}  // namespace game::test
