// Unit views: animation requests, scale and position tweens, facing, and the attack sequence's timing.
#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>

#include "BoardFixture.h"
#include "engine/Animator.h"
#include "engine/DrawList.h"
#include "engine/MeshRenderer.h"
#include "engine/Slider.h"
#include "engine/Task.h"

namespace game::test {
namespace {

using rules::Player;

// Sets up a PLAYER skeleton as view 0 and an ENEMY slime as view 1, then calls their controllers
// directly and steps the headless backend to see the result. Animation, scale and position
// requests play out over later frames, so the tests step past a duration before checking its end,
// and sometimes stop partway. The attack tests use the same pair: they set the victim's Hp first,
// start the attack as a task, and compare bars, animations and facings at chosen moments.
class PlayerCtrlTest : public BoardFixture {
  protected:
    PlayerCtrlTest() { MakeViews({Player(TEAM::PLAYER, TYPE::SKELTON), Player(TEAM::ENEMY, TYPE::SLIME)}); }
    PlayerCtrl& player() { return View(0); }
    PlayerCtrl& enemy() { return View(1); }
};

TEST_F(PlayerCtrlTest, TwoRequestsInOneFrameLeaveOnlyTheSecond) {
    // No frame is stepped between the two calls, so both requests reach the animator together and
    // the later one has to cancel the earlier.
    player().SetAnimation(AnimationName::Attack);
    player().SetAnimation(AnimationName::Dizzy);
    backend.StepFrames(3);
    EXPECT_TRUE(player().IsCurrentAnimatorStateName(AnimationName::Dizzy));
    EXPECT_FALSE(player().animator->GetBool("Attack")) << "the first trigger was reset, not left pending";
    // A further second would let a leftover Attack trigger fire and replace Dizzy, which the check
    // after three frames could miss.
    backend.StepSeconds(1.0);
    EXPECT_TRUE(player().IsCurrentAnimatorStateName(AnimationName::Dizzy));
}

TEST_F(PlayerCtrlTest, TheDizzyMarkerShowsExactlyWhileDizzy) {
    EXPECT_FALSE(player().dizzyEffect->ActiveSelf());
    player().SetAnimation(AnimationName::Dizzy);
    // Checked without stepping: the marker follows the request itself, not the animator's arrival
    // in the state.
    EXPECT_TRUE(player().dizzyEffect->ActiveSelf());
    EXPECT_EQ(player().dizzyEffect->LocalPosition(), glm::vec3(0.0f, 1.5f, 0.0f));
    player().SetAnimation(AnimationName::IdleBattle);
    EXPECT_FALSE(player().dizzyEffect->ActiveSelf());
}

TEST_F(PlayerCtrlTest, SizeTweensTheScaleOnlyWhenGiven) {
    // No size is passed here, so after 0.6 s the scale must still be exactly the 0.3 it started
    // with.
    player().SetAnimation(AnimationName::IdleNormal);
    backend.StepSeconds(0.6);
    EXPECT_EQ(player().Object().LocalScale(), glm::vec3(0.3f));
    player().SetAnimation(AnimationName::IdleBattle, 0.45f);
    // The tween from 0.3 to 0.45 must still be under way after 0.25 s and finished by 0.55 s, the
    // sum of both steps.
    backend.StepSeconds(0.25);
    const float halfway = player().Object().LocalScale().x;
    EXPECT_GT(halfway, 0.3f);
    EXPECT_LT(halfway, 0.45f);
    backend.StepSeconds(0.3);
    EXPECT_NEAR(player().Object().LocalScale().x, 0.45f, 1e-5f);
}

TEST_F(PlayerCtrlTest, RequestsBrightenTheModelsOwnMaterials) {
    auto renderers = player().Object().GetBehavioursInChildren<engine::MeshRenderer>();
    ASSERT_FALSE(renderers.empty());
    player().SetAnimation(AnimationName::IdleBattle, std::nullopt, false);
    // Counts the parts that really carry the property; without it the test would pass on a model
    // with nothing but a shadow.
    size_t brightened = 0;
    for (auto* renderer : renderers) {
        if (renderer->Object().Name() == "Shadow") {
            EXPECT_FALSE(renderer->material.HasFloat("_Brightness")) << "a part without it is left alone";
        } else {
            EXPECT_EQ(renderer->material.GetFloat("_Brightness"), 1.0f);
            ++brightened;
        }
    }
    EXPECT_GT(brightened, 0u);
    // The enemy's materials still read 2 while the player's now read 1, so the request must write
    // to each unit's own material and not to one shared between the views.
    for (auto* renderer : enemy().Object().GetBehavioursInChildren<engine::MeshRenderer>()) {
        if (renderer->material.HasFloat("_Brightness")) {
            EXPECT_EQ(renderer->material.GetFloat("_Brightness"), 2.0f) << "another unit is untouched";
        }
    }
}

TEST_F(PlayerCtrlTest, TheTeamsFaceEachOther) {
    // PLAYER looks along +z and ENEMY along -z; the attack tests rely on these as the facings a
    // unit returns to.
    const glm::vec3 playerFacing = player().Object().Forward();
    const glm::vec3 enemyFacing = enemy().Object().Forward();
    EXPECT_NEAR(playerFacing.z, 1.0f, 1e-5f);
    EXPECT_NEAR(enemyFacing.z, -1.0f, 1e-5f);
}

TEST_F(PlayerCtrlTest, InitPreparesTheBarMarkerAndRingAsChildren) {
    ASSERT_NE(player().hpBarSlider, nullptr);
    EXPECT_EQ(player().hpBarSlider->MaxValue(), 3.0f);
    // The bar starts at the unit's own Hp, on a scale whose top is 3.
    EXPECT_EQ(player().hpBarSlider->Value(), static_cast<float>(Unit(0).Hp));
    EXPECT_EQ(player().hpBarCanvas->Parent(), &player().Object());
    EXPECT_FALSE(player().hpBarCanvas->ActiveSelf()) << "hidden in hand until the unit is placed";
    EXPECT_FALSE(player().selectionEffect->ActiveSelf());
    player().ShowHPBar(true);
    player().SetSelection(true);
    // ActiveInHierarchy also needs every parent to be active, so this shows that the bar and the
    // ring would really appear and not merely that their own flags are set.
    EXPECT_TRUE(player().hpBarCanvas->ActiveInHierarchy());
    EXPECT_TRUE(player().selectionEffect->ActiveInHierarchy());
}

TEST_F(PlayerCtrlTest, ThePlacedUnitsBarIsDrawnOverItInTheSceneFilledToItsHitPoints) {
    // Rebuilds the draw list on each call, so the same lambda serves before and after the bar is
    // switched on.
    const auto bars = [&] {
        engine::DrawList list;
        engine::BuildDrawList(engine, {540, 960}, list);
        return list.worldCanvases;
    };
    EXPECT_TRUE(bars().empty()) << "units in hand show no bar";
    player().Object().SetPosition({0.0f, 0.0f, 0.35f});  // placed in the middle of the board
    player().ShowHPBar(true);
    // Sets the slider alone and leaves the unit's Hp as it was: 2 of a maximum of 3 must fill two
    // thirds of the background, starting from the same left edge.
    player().hpBarSlider->SetValue(2.0f);
    backend.Step();
    const auto drawn = bars();
    ASSERT_EQ(drawn.size(), 1u);
    // Frame, background, fill, then the two notches over it.
    ASSERT_EQ(drawn[0].items.size(), 5u);
    const engine::PixelRect& background = drawn[0].items[1].rect;
    const engine::PixelRect& fill = drawn[0].items[2].rect;
    EXPECT_NEAR(fill.width, background.width * 2.0f / 3.0f, 0.01f);
    EXPECT_EQ(fill.x, background.x);
    // The table holds channels from 0 to 255, so they are divided by 255. The draw item keeps
    // opacity apart from colour: its colour has alpha 1, and the team's alpha is in the separate
    // alpha field.
    const glm::vec4 team = glm::vec4(PlayerCtrl::HP_BAR_COLORS().at(TEAM::PLAYER)) / 255.0f;
    EXPECT_EQ(drawn[0].items[2].color, glm::vec4(glm::vec3(team), 1.0f));
    EXPECT_FLOAT_EQ(drawn[0].items[2].alpha, team.a);
    // Over the unit's head on the screen, and facing the camera: its rows run across the screen.
    const glm::vec3 centre =
        drawn[0].toWorld * glm::vec4(background.x + background.width / 2.0f,
                                     background.y + background.height / 2.0f, 0.0f, 1.0f);
    // toWorld takes a point of the canvas into the scene, and the camera takes it on to the
    // screen, where y grows upwards; a larger y is therefore higher than the unit.
    const glm::vec3 atScreen = camera->WorldToScreenPoint(centre);
    const glm::vec3 unitAtScreen = camera->WorldToScreenPoint(player().Object().Position());
    EXPECT_NEAR(atScreen.x, unitAtScreen.x, 2.0f);
    EXPECT_GT(atScreen.y, unitAtScreen.y + 20.0f);
    const glm::vec3 right = camera->WorldToScreenPoint(
        glm::vec3(drawn[0].toWorld * glm::vec4(background.x + background.width, background.y, 0.0f, 1.0f)));
    const glm::vec3 left = camera->WorldToScreenPoint(
        glm::vec3(drawn[0].toWorld * glm::vec4(background.x, background.y, 0.0f, 1.0f)));
    EXPECT_NEAR(right.y, left.y, 0.5f);
    // The bar's width on the screen equals its width in canvas units to within half a pixel, so
    // one canvas unit covers about one pixel at this screen size.
    EXPECT_NEAR(right.x - left.x, background.width, 0.5f);
}

TEST_F(PlayerCtrlTest, BeginDragPositionIsTheLastTargetWhereverTheDragLeftIt) {
    const glm::vec3 cell{1.0f, 0.5f, 0.0f};
    // The 0.5 s tween has yet to move the object, but the target is stored already, so a drag that
    // begins in the middle of the move can still return to the right cell.
    player().SetPosition(cell, 0.5f);
    EXPECT_EQ(player().previousPosition, cell) << "recorded at once";
    backend.StepSeconds(0.6);
    // Moves the object behind the controller's back, so previousPosition still holds the cell and
    // not this point.
    player().Object().SetPosition({-3.0f, 0.5f, 2.0f});  // where a drag put it
    player().SetPositionToBeginDrag(0.5f);
    backend.StepSeconds(0.6);
    const glm::vec3 at = player().Object().Position();
    EXPECT_NEAR(glm::distance(at, cell), 0.0f, 1e-4f);
}

// On the portrait screen a placed unit's bar stays over its own unit: above its feet, and below the
// feet of the units on the row behind it (for the back row, below the far hand row).
TEST_F(PlayerCtrlTest, APlacedUnitsBarStaysOffTheRowBehindIt) {
    for (PlayerCtrl* view : {&player(), &enemy()}) {
        for (const float z : {-1.0f, 0.0f, 1.0f}) {
            for (const float x : {-1.0f, 0.0f, 1.0f}) {
                SCOPED_TRACE(testing::Message() << view->Object().Name() << " at " << x << ", " << z);
                // Only the unit under test shows its bar, which is why exactly one world canvas is
                // expected below.
                for (PlayerCtrl* other : {&player(), &enemy()}) {
                    other->ShowHPBar(other == view);
                }
                view->Object().SetLocalScale(glm::vec3(0.45f));  // as every unit placed from the hand
                view->Object().SetPosition({x, 0.5f, z});
                backend.Step();
                engine::DrawList list;
                engine::BuildDrawList(engine, {540, 960}, list);
                ASSERT_EQ(list.worldCanvases.size(), 1u);
                const engine::WorldCanvasDraw& bar = list.worldCanvases[0];
                const engine::PixelRect& frame = bar.items[0].rect;
                // Canvas y runs downwards: frame.y is the bar's top edge and frame.y plus the
                // height its bottom, while on the screen the top has the larger y.
                const glm::vec3 top = camera->WorldToScreenPoint(
                    glm::vec3(bar.toWorld * glm::vec4(frame.x + frame.width / 2.0f, frame.y, 0.0f, 1.0f)));
                const glm::vec3 bottom = camera->WorldToScreenPoint(
                    glm::vec3(bar.toWorld *
                              glm::vec4(frame.x + frame.width / 2.0f, frame.y + frame.height, 0.0f, 1.0f)));
                // Rows lie at z -1, 0 and 1. A unit at z 0 is compared with the feet at z 1; a
                // unit at z 1 has no board row behind it, so the hand mat at z 2.1 takes that
                // place.
                const float behind = z > 0.5f ? camera->WorldToScreenPoint({x, scene::HAND_MAT_TOP, 2.1f}).y
                                              : camera->WorldToScreenPoint({x, 0.5f, z + 1.0f}).y;
                EXPECT_LT(top.y, behind) << "over the row behind";
                EXPECT_GT(bottom.y, camera->WorldToScreenPoint({x, 0.5f, z}).y)
                    << "below its own unit's feet";
            }
        }
    }
}

// The attack of the skeleton on the slime, after the rules have applied it.
class AttackSequenceTest : public PlayerCtrlTest {
  protected:
    // Steps of a hundredth of a second let the tests stop a few frames on either side of a moment
    // in the sequence.
    static constexpr float DT = 1.0f / 100.0f;
    engine::Task<> Start() { return player().Attack(enemy()); }
    float Bar() { return enemy().hpBarSlider->Value(); }
};

TEST_F(AttackSequenceTest, ASurvivorIsHitAndItsBarChangesAfter800ms) {
    // Set before the attack starts, because the sequence only shows a result that the rules have
    // already worked out.
    Unit(1).Hp = 1;
    engine::Task<> attack = Start();
    // The two stops at 0.27 s and 0.34 s bracket the blow: the attacker is already swinging at the
    // first, the victim reacts by the second.
    backend.StepSeconds(0.27, DT);
    EXPECT_TRUE(player().IsCurrentAnimatorStateName(AnimationName::Attack));
    EXPECT_FALSE(enemy().IsCurrentAnimatorStateName(AnimationName::GetHit));
    backend.StepSeconds(0.07, DT);
    EXPECT_TRUE(enemy().IsCurrentAnimatorStateName(AnimationName::GetHit));
    backend.StepSeconds(0.42, DT);  // 0.76 s
    EXPECT_EQ(Bar(), 3.0f) << "the old value during the whole sequence";
    EXPECT_FALSE(attack.IsDone());
    backend.StepSeconds(0.08, DT);  // 0.84 s
    EXPECT_EQ(Bar(), 1.0f);
    EXPECT_TRUE(attack.IsDone());
}

TEST_F(AttackSequenceTest, AKilledVictimDiesAndItsBarDropsAfterTheAttackerHasFinishedPlus1500ms) {
    // Hp has to be written before the erase, which takes the second unit out of the list; the
    // attack must then run with only the view left.
    Unit(1).Hp = 0;
    units.erase(std::next(units.begin()));  // the rules remove a killed unit from the match
    engine::Task<> attack = Start();
    backend.StepSeconds(0.34, DT);
    EXPECT_TRUE(enemy().IsCurrentAnimatorStateName(AnimationName::Die));
    // The attack clip plays through in 0.9 s, seen at the next 100 ms check, then 1 s and 0.5 s.
    const float attackLength = player().animator->GetCurrentAnimatorStateInfo().length;
    // Subtracting the 0.34 s already stepped stops at the clip's length plus 1.45 s, and the 0.3 s
    // below goes on to length plus 1.75 s. For a clip of 0.9 s that is 2.35 s, still waiting, and
    // 2.65 s, done.
    backend.StepSeconds(attackLength + 1.5f - 0.34f - 0.05f, DT);
    EXPECT_EQ(Bar(), 3.0f);
    EXPECT_FALSE(attack.IsDone());
    backend.StepSeconds(0.3, DT);
    EXPECT_EQ(Bar(), 0.0f);
    EXPECT_TRUE(attack.IsDone());
    EXPECT_FALSE(enemy().IsPendingDestroy()) << "the caller removes the view";
}

TEST_F(AttackSequenceTest, TheHitEffectIsCopiedToTheVictim) {
    Unit(1).Hp = 2;
    engine::Task<> attack = Start();
    backend.StepSeconds(0.35, DT);
    engine::SceneObject* copy = nullptr;
    for (engine::SceneObject* root : engine.Roots()) {
        // The template may match the name as well, so it is excluded by address and only a copy
        // can be found.
        if (root->Name().starts_with("FX_Hit_01") && root != effects.attackEffect) {
            copy = root;
        }
    }
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->ActiveSelf());
    EXPECT_NEAR(glm::distance(copy->Position(), enemy().Object().Position()), 0.0f, 1e-5f);
    EXPECT_FALSE(effects.attackEffect->ActiveSelf()) << "the template stays hidden";
    // The copy destroys itself during the steps below, which would leave the plain pointer
    // dangling; the Ref turns false instead and can still be tested.
    const engine::Ref<engine::SceneObject> played{copy};
    backend.StepSeconds(2.0, DT);
    EXPECT_TRUE(attack.IsDone());
    EXPECT_FALSE(played) << "the copy removes itself once its sparks have died";
}

TEST_F(AttackSequenceTest, TheAttackerFacesItsVictimToStrikeAndTurnsBackAfter) {
    Unit(1).Hp = 2;
    player().SetPosition({0.0f, 0.5f, -1.0f});
    enemy().SetPosition({1.0f, 0.5f, -1.0f});  // on its right
    engine::Task<> attack = Start();
    backend.StepSeconds(0.3, DT);  // the blow lands
    // The victim stands one cell along +x, so the attacker's forward must have swung from +z to +x
    // by the time of the blow.
    EXPECT_NEAR(player().Object().Forward().x, 1.0f, 1e-3f);
    EXPECT_NEAR(enemy().Object().Forward().z, -1.0f, 1e-5f) << "the victim does not turn";
    backend.StepSeconds(1.0, DT);
    ASSERT_TRUE(attack.IsDone());
    // The task may finish before the turn back does, so a little more time passes before the
    // facing is checked.
    backend.StepSeconds(0.2, DT);
    EXPECT_NEAR(player().Object().Forward().z, 1.0f, 1e-3f) << "back to its side's facing";
}

// A unit turning to face its target keeps its bar over its own head in every frame of the attack:
// each team, striking sideways and diagonally.
TEST_F(AttackSequenceTest, TheAttackersBarStaysOverItsOwnHeadInEveryFrame) {
    const auto barAtScreen = [&] {
        engine::DrawList list;
        engine::BuildDrawList(engine, {540, 960}, list);
        // EXPECT and not ASSERT, because a fatal assertion cannot be used in a lambda that returns
        // a value. The far-off point returned for an empty list makes the position checks fail
        // without indexing into nothing.
        EXPECT_EQ(list.worldCanvases.size(), 1u);
        if (list.worldCanvases.empty()) {
            return glm::vec2{-1000.0f};
        }
        const engine::WorldCanvasDraw& bar = list.worldCanvases[0];
        const engine::PixelRect& frame = bar.items[0].rect;
        return glm::vec2(camera->WorldToScreenPoint(
            glm::vec3(bar.toWorld *
                      glm::vec4(frame.x + frame.width / 2.0f, frame.y + frame.height / 2.0f, 0.0f, 1.0f))));
    };
    struct Case {
        const char* name;
        bool playerAttacks;
        glm::vec3 attacker, victim;
    };
    // The sideways strikes need a quarter turn and the diagonal ones an eighth, for each team, so
    // a bar that swung with its unit would show up from either starting facing.
    const Case cases[] = {
        {"player strikes to its right", true, {0.0f, 0.5f, -1.0f}, {1.0f, 0.5f, -1.0f}},
        {"player strikes diagonally", true, {0.0f, 0.5f, 0.0f}, {-1.0f, 0.5f, 1.0f}},
        {"enemy strikes to its left", false, {-1.0f, 0.5f, 1.0f}, {0.0f, 0.5f, 1.0f}},
        {"enemy strikes diagonally back", false, {1.0f, 0.5f, 1.0f}, {0.0f, 0.5f, 0.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlayerCtrl& attacker = c.playerAttacks ? player() : enemy();
        PlayerCtrl& victim = c.playerAttacks ? enemy() : player();
        // Index 1 is the enemy and 0 the player, so this is the victim in either case; 2 hit
        // points keep it alive and the sequence short.
        Unit(c.playerAttacks ? 1 : 0).Hp = 2;
        attacker.Object().SetLocalScale(glm::vec3(0.45f));
        attacker.SetPosition(c.attacker);
        victim.SetPosition(c.victim);
        attacker.ShowHPBar(true);
        victim.ShowHPBar(false);
        backend.Step(DT);
        const glm::vec2 rest = barAtScreen();
        // The head box: a quarter of a cell to either side of the unit (the push towards the camera
        // leans an outer unit's bar a little inwards).
        const glm::vec2 feet = glm::vec2(camera->WorldToScreenPoint(c.attacker));
        // Measures how many pixels one cell spans at the attacker's own depth, since perspective
        // makes far cells smaller.
        const float cell =
            glm::distance(feet, glm::vec2(camera->WorldToScreenPoint(c.attacker + glm::vec3(1, 0, 0))));
        ASSERT_NEAR(rest.x, feet.x, cell / 4.0f) << "over its unit before the attack";
        ASSERT_GT(rest.y, feet.y) << "above its feet";
        engine::Task<> attack = attacker.Attack(victim);
        // At most 200 frames of 0.01 s, or 2 s: an attack that never finishes ends the loop and is
        // reported by the check after it.
        for (int frame = 0; frame < 200 && !attack.IsDone(); ++frame) {
            backend.Step(DT);
            const glm::vec2 at = barAtScreen();
            ASSERT_NEAR(at.x, rest.x, 3.0f) << "frame " << frame;
            ASSERT_NEAR(at.y, rest.y, 3.0f) << "frame " << frame;
        }
        EXPECT_TRUE(attack.IsDone());
        // The same two views serve the next case, so the attacker must be back in its resting
        // facing before that case records its rest position.
        backend.StepSeconds(0.3, DT);  // turned back
        attacker.ShowHPBar(false);
    }
}

}  // namespace
}  // namespace game::test
