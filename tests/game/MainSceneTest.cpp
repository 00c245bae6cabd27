// The whole scene: every name and path the board view's behaviours look up is there, as they need it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Animator.h"
#include "engine/Camera.h"
#include "engine/Engine.h"
#include "engine/MeshRenderer.h"
#include "engine/ParticleSystem.h"
#include "engine/RectTransform.h"
#include "engine/Slider.h"
#include "engine/headless/HeadlessBackend.h"
#include "game/AnimationName.h"
#include "game/DragDrop3D.h"
#include "game/EffectGroupCtrl.h"
#include "game/GridCtrl.h"
#include "game/GridGroupCtrl.h"
#include "game/PlayerCtrl.h"
#include "game/PlayerGroupCtrl.h"
#include "game/scene/MainScene.h"

namespace game::test {
namespace {

using TEAM = rules::Player::TEAM;
using TYPE = rules::Player::TYPE;

class MainSceneTest : public ::testing::Test {
  protected:
    // The scene needs a living engine, and members are built in declaration order: engine,
    // backend, scene. The one frame then runs before each test body, so the checks see the scene
    // after its first update.
    MainSceneTest() : backend(engine), scene(scene::BuildMainScene(engine)) { backend.Step(); }
    engine::Engine engine{1};
    engine::HeadlessBackend backend;
    scene::MainScene scene;
};

// The tile sets and highlights are sources to copy from, so they must exist but stay hidden. The
// test ends by building a 3 by 3 board from them.
TEST_F(MainSceneTest, TheBoardHoldsTileSetsAndHighlightTemplates) {
    engine::SceneObject& board = scene.gridGroupCtrl->Object();
    engine::SceneObject* groups = board.FindChild("Groups");
    ASSERT_NE(groups, nullptr);
    ASSERT_GE(groups->ChildCount(), 2u);
    for (engine::SceneObject* set : groups->Children()) {
        engine::SceneObject* grids = set->FindChild("Grids");
        ASSERT_NE(grids, nullptr) << set->Name();
        for (size_t i = 0; i < 2; ++i) {
            EXPECT_NE(grids->GetChild(i)->GetBehaviour<GridCtrl>(), nullptr);
            // ActiveInHierarchy also counts hidden parents, so a template may be hidden by itself
            // or by something above it.
            EXPECT_FALSE(grids->GetChild(i)->ActiveInHierarchy()) << "templates are never shown";
        }
    }
    for (std::string_view path : {GridGroupCtrl::EFFECT_SIMPLE_MOVE, GridGroupCtrl::EFFECT_SIMPLE_ATTACK,
                                  GridGroupCtrl::EFFECT_MIDDLE_MOVE, GridGroupCtrl::EFFECT_MIDDLE_ATTACK}) {
        engine::SceneObject* highlight = board.Find(path);
        ASSERT_NE(highlight, nullptr) << path;
        EXPECT_FALSE(highlight->ActiveInHierarchy());
    }
    scene.gridGroupCtrl->InitGrids(3, 3);
    // The board starts with two children, and InitGrids(3, 3) adds one for each cell: 2 + 9 = 11.
    // Another permanent child under the board would change this sum.
    EXPECT_EQ(board.ChildCount(), 2u + 9u);
}

TEST_F(MainSceneTest, EachUnitTemplateIsAnimatedBrightAndDraggableOnlyForThePlayer) {
    engine::SceneObject& roster = scene.playerGroupCtrl->Object();
    for (const TEAM team : {TEAM::PLAYER, TEAM::ENEMY}) {
        for (const TYPE type : {TYPE::SLIME, TYPE::SKELTON, TYPE::MAGE}) {
            // The name is built by the same function the views use, from a temporary unit, so a
            // renamed template or a changed naming rule shows up here.
            const std::string name = PlayerCtrl::GetObjectName(rules::Player(team, type));
            SCOPED_TRACE(name);
            engine::SceneObject* unit = roster.FindChild(name);
            ASSERT_NE(unit, nullptr);
            EXPECT_FALSE(unit->ActiveSelf());
            EXPECT_NE(unit->GetBehaviour<PlayerCtrl>(), nullptr);
            EXPECT_NE(unit->GetBehaviour<engine::Collider>(), nullptr);
            // Both sides are booleans, so this checks two things: the person's units have a drag
            // handler, and the opponent's have none at all, not merely a disabled one.
            EXPECT_EQ(unit->GetBehaviour<DragDrop3D>() != nullptr, team == TEAM::PLAYER);
            const auto* animator = unit->GetBehaviour<engine::Animator>();
            ASSERT_NE(animator, nullptr);
            // Each animation name needs a trigger parameter and a state of the same name, because
            // the animator is addressed through those strings.
            for (const AnimationName animation : ALL_ANIMATION_NAMES) {
                const auto* parameter = animator->Controller()->FindParameter(ToString(animation));
                ASSERT_NE(parameter, nullptr) << ToString(animation);
                EXPECT_EQ(parameter->type, engine::AnimatorController::ParameterType::Trigger);
                EXPECT_TRUE(animator->Controller()->FindState(ToString(animation))) << ToString(animation);
            }
            bool bright = false;
            // The template was found inactive above, hence the true argument, so that its
            // renderers are found all the same. One material with _Brightness is enough for the
            // unit to pass.
            for (auto* renderer : unit->GetBehavioursInChildren<engine::MeshRenderer>(true)) {
                bright = bright || renderer->material.HasFloat("_Brightness");
            }
            EXPECT_TRUE(bright);
        }
    }
    engine::SceneObject* bar = roster.FindChild("HPBarCanvas");
    ASSERT_NE(bar, nullptr);
    ASSERT_NE(bar->Find("HPBar"), nullptr);
    EXPECT_NE(bar->Find("HPBar")->GetBehaviour<engine::Slider>(), nullptr);
    EXPECT_NE(bar->Find("HPBar/Fill Area/Fill"), nullptr);
    EXPECT_FALSE(bar->ActiveSelf());
    EXPECT_NE(roster.FindChild("Dizzy"), nullptr);
    EXPECT_NE(roster.FindChild("SimpleCircleCyber"), nullptr);
}

TEST_F(MainSceneTest, EffectsCameraAndAudioSourceAreInPlace) {
    for (std::string_view name : EffectGroupCtrl::EFFECT_ALL) {
        engine::SceneObject* effect = scene.effectGroupCtrl->Object().FindChild(name);
        ASSERT_NE(effect, nullptr) << name;
        EXPECT_FALSE(effect->ActiveSelf());
        // The effect is inactive at this point, so the search is asked to include hidden objects.
        EXPECT_FALSE(effect->GetBehavioursInChildren<engine::ParticleSystem>(true).empty());
    }
    EXPECT_EQ(engine.MainCamera(), scene.camera);
    EXPECT_NE(engine.FindObject("Audio Source"), nullptr);
    EXPECT_NE(scene.overlay.root, nullptr);
}

TEST_F(MainSceneTest, TheCameraShowsTheBoardAndBothHandRows) {
    const engine::Camera& camera = *scene.camera;
    for (const TEAM team : {TEAM::PLAYER, TEAM::ENEMY}) {
        for (const glm::vec3 slot : PlayerGroupCtrl::HAND_POSITION_DICT().at(team)) {
            // Each slot is tested at its base and 0.6 above it, so that the unit standing there is
            // in view and not just its foot.
            for (const glm::vec3 part : {slot, slot + glm::vec3{0.0f, 0.6f, 0.0f}}) {
                const glm::vec3 s = camera.WorldToScreenPoint(part);
                EXPECT_GT(s.x, 0.0f);
                EXPECT_LT(s.x, 540.0f);
                EXPECT_GT(s.y, 60.0f) << "clear of the screen's bottom edge";
                // Screen y grows upwards here, so the top limit is 960 - 120 = 840 and the bottom
                // limit above is 60.
                EXPECT_LT(s.y, 960.0f - 120.0f) << "clear of the battle information";
                // A point behind the camera can still project to plausible x and y values; a
                // positive z rules that out.
                EXPECT_GT(s.z, 0.0f);
            }
        }
    }
}

// Phones from 360 px wide to tablets and a landscape phone, at their device pixel ratios and with their
// insets: every hand slot with its unit's ring (0.45 of a unit wide, pulsing 10 % wider) and the board
// lie inside the safe area and between the two player panels. The reference screen keeps its look.
TEST_F(MainSceneTest, TheBoardAndHandsFitEveryScreenBetweenThePanels) {
    struct Case {
        const char* name;
        int width, height;
        float left, right, top, bottom;
    };
    // The names give the size in logical pixels, while width, height and insets are in device
    // pixels. For 390x844 the ratio is 3: 390 * 3 = 1170, 844 * 3 = 2532, and the top inset of 141
    // is 47 * 3. The tablet uses a ratio of 2.
    for (const Case& c :
         {Case{"reference", 540, 960, 0, 0, 0, 0}, Case{"360x740", 1080, 2220, 0, 0, 72, 0},
          Case{"390x844", 1170, 2532, 0, 0, 141, 102}, Case{"430x932", 1290, 2796, 0, 0, 177, 102},
          Case{"768x1024", 1536, 2048, 0, 0, 48, 40}, Case{"844x390", 2532, 1170, 141, 141, 0, 63}}) {
        SCOPED_TRACE(c.name);
        engine.GetScreen().SetSize(c.width, c.height);
        engine.GetScreen().SetSafeAreaInsets(c.left, c.right, c.top, c.bottom);
        // The new size and insets take effect in a frame, so the step has to come before the
        // panels and the camera are read.
        backend.Step();
        const engine::Rect safe = engine.GetScreen().SafeArea();
        const auto panel = [&](const char* path) {
            return scene.overlay.root->Find(path)->GetBehaviour<engine::RectTransform>()->ScreenRect();
        };
        // With y growing upwards, a rect's y is its lower edge. The opponent's panel is at the
        // top, so its y is the upper limit for the board, and the upper edge of the person's panel
        // is the lower limit.
        const float below = panel("BattleInfo/Player2").y;
        const engine::Rect own = panel("BattleInfo/Player1");
        // Half a pixel is allowed for rounding in the layout.
        EXPECT_GE(own.y, safe.y - 0.5f);
        EXPECT_LE(below + panel("BattleInfo/Player2").height, safe.y + safe.height + 0.5f);
        std::vector<glm::vec3> points;
        for (const TEAM team : {TEAM::PLAYER, TEAM::ENEMY})
            for (const glm::vec3 slot : PlayerGroupCtrl::HAND_POSITION_DICT().at(team))
                for (const glm::vec3 offset : {glm::vec3{-0.45f, 0.0f, 0.0f}, glm::vec3{0.45f, 0.0f, 0.0f},
                                               glm::vec3{0.0f, 0.0f, -0.45f}, glm::vec3{0.0f, 0.0f, 0.45f},
                                               glm::vec3{0.0f, 0.6f, 0.0f}})
                    points.push_back(slot + offset);
        // The four corners of the 3 by 3 board, 1.5 from its centre, taken at a height of 1.2 to
        // leave room for what stands on the outer cells.
        for (float x : {-1.5f, 1.5f})
            for (float z : {-1.5f, 1.5f})
                points.push_back({x, 1.2f, z});
        for (const glm::vec3 point : points) {
            const glm::vec3 s = scene.camera->WorldToScreenPoint(point);
            EXPECT_GT(s.x, safe.x) << point.x << ", " << point.z;
            EXPECT_LT(s.x, safe.x + safe.width) << point.x << ", " << point.z;
            EXPECT_GT(s.y, own.y + own.height) << point.x << ", " << point.z;
            EXPECT_LT(s.y, below) << point.x << ", " << point.z;
        }
        // The exact field of view is pinned on the reference screen alone; on the others the
        // camera may change it to make the points fit.
        if (c.width == 540) {
            EXPECT_FLOAT_EQ(scene.camera->fieldOfView, scene::CAMERA_FIELD_OF_VIEW);
        }
    }
}

// A petal that appears inside the view looks like a stray dot on the title screen: every petal is
// born above the top edge (or behind the camera) and only drifts into sight.
TEST_F(MainSceneTest, BlossomPetalsAreBornOutOfSight) {
    engine::SceneObject* blossom = scene.effectGroupCtrl->Object().FindChild(EffectGroupCtrl::EFFECT_BLOSSOM);
    ASSERT_NE(blossom, nullptr);
    blossom->SetActive(true);
    const float dt = 1.0f / 30.0f;
    int born = 0;
    // 360 frames of 1/30 s are 12 simulated seconds.
    for (int frame = 0; frame < 30 * 12; ++frame) {
        backend.Step(dt);
        for (engine::ParticleSystem* petals : blossom->GetBehavioursInChildren<engine::ParticleSystem>()) {
            for (const engine::Particle& petal : petals->Particles()) {
                // Older petals may be in sight, so just the newborn ones are checked. The limit is
                // 0.05 s, one and a half frames, which still admits a petal that has already aged
                // by the frame it was born in.
                if (petal.age > dt * 1.5f) {
                    continue;
                }
                ++born;
                const glm::vec3 s = scene.camera->WorldToScreenPoint(petal.position);
                // The view is the 540 by 960 screen with a margin of 10 pixels on each side; a
                // petal behind the camera has z of zero or less and counts as out of sight.
                const bool inView =
                    s.z > 0.0f && s.x > -10.0f && s.x < 550.0f && s.y > -10.0f && s.y < 970.0f;
                EXPECT_FALSE(inView) << "born at " << s.x << ", " << 960.0f - s.y << " from the top-left";
            }
        }
    }
    // Without this the test would pass on an effect that gives off nothing.
    EXPECT_GT(born, 100);
}

}  // namespace
}  // namespace game::test
