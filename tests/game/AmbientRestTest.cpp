// The screen's ambient motion comes to rest when nobody touches the game: on the title the blossoms (on
// a result its confetti, rain or snow) stop spawning after 8 quiet seconds and the falling ones finish; on a
// match screen while the person thinks the units' idle loops settle after 5 s. The frame is then still (its
// draw list does not change, so a window draws nothing), and any input or happening wakes the motion in the
// same frame.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "GameHarness.h"
#include "engine/Animator.h"
#include "engine/DrawList.h"
#include "engine/InputField.h"
#include "engine/ParticleSystem.h"
#include "game/AmbientRest.h"
#include "game/EffectGroupCtrl.h"
#include "game/scene/OverlayScene.h"

namespace game::test {
namespace {

using SCENE = MainSceneCtrl::SCENE;

class AmbientRestTest : public ::testing::Test {
  protected:
    engine::DrawList Drawn() {
        engine::DrawList list;
        engine::BuildDrawList(game.engine, {540, 960}, list);
        return list;
    }
    // True when `frames` frames in a row show the same picture.
    bool Still(int frames = 30) {
        const engine::DrawList first = Drawn();
        for (int i = 0; i < frames; ++i) {
            game.Step();
            if (!(Drawn() == first)) {
                return false;
            }
        }
        return true;
    }
    std::vector<engine::ParticleSystem*> Petals() {
        return game.host.Scene()
            .effectGroupCtrl->Object()
            .FindChild(EffectGroupCtrl::EFFECT_BLOSSOM)
            ->GetBehavioursInChildren<engine::ParticleSystem>();
    }
    size_t PetalsFalling() {
        size_t count = 0;
        for (const engine::ParticleSystem* petals : Petals()) {
            count += petals->Particles().size();
        }
        return count;
    }
    bool SpawningHeld() {
        const auto petals = Petals();
        return !petals.empty() &&
               std::all_of(petals.begin(), petals.end(), [](const auto* p) { return p->EmissionHeld(); });
    }
    std::vector<engine::Animator*> UnitAnimators() {
        return game.host.Scene().playerGroupCtrl->Object().GetBehavioursInChildren<engine::Animator>();
    }
    bool UnitsHeld() {
        const auto animators = UnitAnimators();
        return !animators.empty() &&
               std::all_of(animators.begin(), animators.end(), [](const auto* a) { return a->Holding(); });
    }
    bool UnitsResting() {
        const auto animators = UnitAnimators();
        return std::any_of(animators.begin(), animators.end(), [](const auto* a) { return a->Resting(); });
    }
    void ReachPlayersTurn() {
        game.ReachTitle();
        game.Ctrl().histories["Multi Play"].SetWin(1);  // no first-play question
        game.Press(OverlayPaths::SINGLE_PLAY);
        ASSERT_TRUE(game.StepUntil([&] { return game.Ctrl().scene == SCENE::PLAYER_TURN; }, 10.0));
    }

    SaveDir dir;
    GameHarness game{dir.path, 3, "en"};
};

TEST_F(AmbientRestTest,
       TheTitlesBlossomsStopSpawningAfterEightQuietSecondsTheFallingFinishAndATouchWakesThem) {
    game.ReachTitle();
    game.StepSeconds(AmbientRest::EFFECT_REST_SECONDS - 0.5);
    EXPECT_FALSE(SpawningHeld());
    EXPECT_FALSE(Still(5)) << "the blossoms fall";
    game.StepSeconds(0.6);
    EXPECT_TRUE(SpawningHeld());
    EXPECT_GT(PetalsFalling(), 0u) << "those falling finish their fall";
    game.StepSeconds(10.5);  // their longest life
    EXPECT_EQ(PetalsFalling(), 0u);
    EXPECT_TRUE(Still()) << "a title at rest";

    game.backend.PointerMove({270.0f, 500.0f});  // a mouse that only moves is somebody there
    game.Step();
    EXPECT_FALSE(SpawningHeld()) << "woken in the frame of the input";
    game.StepSeconds(0.5);
    EXPECT_GT(PetalsFalling(), 0u);
}

TEST_F(AmbientRestTest, AResultsConfettiRainOrSnowComesToRestLikeTheBlossoms) {
    game.ReachTitle();
    EffectGroupCtrl& effects = *game.host.Scene().effectGroupCtrl;
    for (std::string_view effect :
         {EffectGroupCtrl::EFFECT_CONFETTI, EffectGroupCtrl::EFFECT_RAIN, EffectGroupCtrl::EFFECT_SNOW}) {
        game.Run([&] {
            effects.HideEffect(EffectGroupCtrl::EFFECT_ALL);
            effects.ShowEffect(effect);
        });
        game.backend.PointerMove({270.0f, 500.0f});  // the result just came: somebody is there
        game.Step();
        EXPECT_FALSE(Still(5)) << effect << " falls";
        game.StepSeconds(AmbientRest::EFFECT_REST_SECONDS + 10.5);
        EXPECT_TRUE(game.host.Scene().ambientRest->EffectsAtRest()) << effect;
        EXPECT_TRUE(Still()) << effect << ": a result left alone draws nothing";
    }
}

TEST_F(AmbientRestTest, AFocusedFieldsCaretBlinksOnThroughTheRestAndStopsWithTheFocus) {
    game.ReachTitle();
    game.Press(OverlayPaths::NICKNAME);
    game.StepSeconds(AmbientRest::EFFECT_REST_SECONDS + 10.5);
    EXPECT_FALSE(Still(40)) << "the caret blinks every 0.5 s while the field has the keyboard";
    game.engine.GetEventSystem().SetSelected(nullptr);
    game.StepSeconds(AmbientRest::EFFECT_REST_SECONDS + 10.5);
    EXPECT_TRUE(Still(40)) << "no caret without the focus";
}

TEST_F(AmbientRestTest, TheUnitsIdleLoopsSettleFiveSecondsAfterTheLastInputOrHappeningAndWakeAtOnce) {
    ReachPlayersTurn();
    const rules::Player* unit = nullptr;
    for (const rules::Player& p : game.Ctrl().gameState->Players) {
        unit = p.Team == rules::Player::TEAM::ENEMY ? &p : unit;
    }
    ASSERT_NE(unit, nullptr);
    PlayerCtrl* enemy = game.ViewOf(*unit);
    ASSERT_NE(enemy, nullptr);

    struct Wake {
        const char* what;
        std::function<void()> happen;
    };
    const std::vector<Wake> wakes = {
        {"a pointer that moves",
         [&] {
             game.backend.PointerMove({100.0f, 100.0f});
         }},
        {"a key", [&] { game.backend.PressKey(engine::Key::Escape); }},
        {"a unit's glide (the other side's move)",
         [&] { enemy->SetPosition(enemy->Object().Position() + glm::vec3(0.0f, 0.0f, 0.01f), 0.3f); }},
        {"a pose requested (an attack)", [&] { enemy->SetAnimation(AnimationName::Attack); }},
    };
    game.StepSeconds(AmbientRest::UNIT_REST_SECONDS - 0.5);
    EXPECT_FALSE(UnitsResting());
    EXPECT_FALSE(Still(5)) << "the units breathe";
    for (const Wake& wake : wakes) {
        SCOPED_TRACE(wake.what);
        // Five quiet seconds, then the loop under way plays to its end (1.6 s at most).
        game.StepSeconds(AmbientRest::UNIT_REST_SECONDS + 1.7);
        EXPECT_TRUE(UnitsHeld());
        EXPECT_TRUE(Still()) << "a match screen at rest while the person thinks";
        wake.happen();
        game.Step();
        EXPECT_FALSE(UnitsResting()) << "woken in the frame it happened";
        EXPECT_FALSE(Still(5));
    }
    EXPECT_EQ(game.Ctrl().scene, SCENE::PLAYER_TURN);
}

}  // namespace
}  // namespace game::test
