// The tutorial's boards show what their pages say: the three-in-a-line page its line in gold, the last
// page a position coming back and then a side falling below three units, the can-act ring on the player's own
// units only, and the panel clear of the enemy's hand row.
#include <gtest/gtest.h>

#include "GameHarness.h"
#include "engine/Camera.h"
#include "engine/RectTransform.h"
#include "game/GridCtrl.h"
#include "game/GridGroupCtrl.h"
#include "game/tutorial/OverviewTutorial.h"
#include "game/tutorial/TutorialCtrl.h"

namespace game::test {
namespace {

using TEAM = rules::Player::TEAM;
using STATUS = rules::Player::STATUS;

class TutorialBoardTest : public ::testing::TestWithParam<uint64_t> {
  protected:
    SaveDir dir;
};

TEST_P(TutorialBoardTest, EachPageHoldsThePositionItsTextDescribes) {
    GameHarness game(dir.path, GetParam());
    game.ReachTitle();
    MainSceneCtrl& ctrl = game.Ctrl();
    ctrl.OnStartTutorial();
    auto& tutorial = dynamic_cast<OverviewTutorial&>(*game.Tutorial().tutorials.at(0));
    const scene::MainScene& scene = game.host.Scene();
    const auto unitOn = [&](rules::Point at) -> const rules::Player* {
        for (const rules::Player& unit : ctrl.gameState->Players)
            if (unit.Status != STATUS::HAND && unit.Pos() == at)
                return &unit;
        return nullptr;
    };
    const auto gold = [&](rules::Point at) {
        const GridCtrl* cell = scene.gridGroupCtrl->GetGridCtrl(at);
        return cell->effectObj && cell->effectObj->Name().find("Gold") != std::string::npos;
    };
    const engine::Rect panel =
        game.Overlay().Find("Tutorial/Panel")->GetBehaviour<engine::RectTransform>()->ScreenRect();
    std::vector<int32_t> hashes;
    for (int page = 0; page < OverviewTutorial::MAX_PAGE; ++page) {
        SCOPED_TRACE(testing::Message() << "page " << page);
        ASSERT_EQ(tutorial.page, page);
        // The last page's first scene: the position of the page before comes back (twice, so it is
        // seen a third time), without the line's gold.
        int returns = 0;
        bool goldWhileRepeating = false;
        const auto watch = [&, last = std::optional<int32_t>()]() mutable {
            if (page != 6 || ctrl.gameState->Players.size() != 12) {
                return;
            }
            const int32_t now = ctrl.gameState->GetPositionHash();
            returns += last && *last != now && now == hashes.back() ? 1 : 0;
            last = now;
            for (const rules::Point at : OverviewTutorial::THREE_IN_A_LINE)
                goldWhileRepeating = goldWhileRepeating || gold(at);
        };
        ASSERT_TRUE(game.StepUntil([&] { return tutorial.textShowed && tutorial.pageShowed; }, 30.0, watch));
        game.StepSeconds(0.5);
        for (const rules::Player& unit : ctrl.gameState->Players) {
            PlayerCtrl* view = scene.playerGroupCtrl->GetPlayerCtrl(unit);
            ASSERT_NE(view, nullptr);
            if (unit.Team == TEAM::ENEMY) {
                EXPECT_FALSE(view->selectionEffect->ActiveSelf()) << "an enemy wears the can-act ring";
                if (unit.Status == STATUS::HAND) {
                    const glm::vec3 at = scene.camera->WorldToScreenPoint(view->Object().Position());
                    EXPECT_LT(at.y, panel.y) << "an enemy in hand lies under the tutorial panel";
                }
            }
        }
        if (page == 5) {
            for (const rules::Point at : OverviewTutorial::THREE_IN_A_LINE) {
                ASSERT_NE(unitOn(at), nullptr);
                EXPECT_EQ(unitOn(at)->Team, TEAM::PLAYER);
                EXPECT_TRUE(gold(at)) << at.X << ", " << at.Y;
            }
            hashes.push_back(ctrl.gameState->GetPositionHash());
        }
        if (page == 6) {
            EXPECT_EQ(returns, 2) << "the position it left, seen a third time";
            EXPECT_FALSE(goldWhileRepeating) << "the line of the page before is gone";
            // Then the other side falls below three units: one of its last three fell, its cell gold.
            int enemies = 0;
            for (const rules::Player& unit : ctrl.gameState->Players) {
                enemies += unit.Team == TEAM::ENEMY ? 1 : 0;
                if (unit.Team == TEAM::PLAYER) {
                    EXPECT_TRUE(scene.playerGroupCtrl->GetPlayerCtrl(unit)->IsCurrentAnimatorStateName(
                        AnimationName::Victory));
                }
            }
            EXPECT_EQ(enemies, 2);
            EXPECT_EQ(unitOn(OverviewTutorial::LAST_FALLS), nullptr);
            ASSERT_NE(unitOn(OverviewTutorial::LAST_ATTACKER), nullptr);
            EXPECT_EQ(unitOn(OverviewTutorial::LAST_ATTACKER)->Team, TEAM::PLAYER);
            for (int x = 0; x < 3; ++x)
                for (int y = 0; y < 3; ++y)
                    EXPECT_EQ(gold({x, y}), (rules::Point{x, y} == OverviewTutorial::LAST_FALLS))
                        << x << "," << y;
        }
        if (page + 1 < OverviewTutorial::MAX_PAGE)
            tutorial.NextPage();
    }
}

// Two deals: which side the deal makes first decides which units the match would ring.
INSTANTIATE_TEST_SUITE_P(Deals, TutorialBoardTest, ::testing::Values(3u, 4u));

}  // namespace
}  // namespace game::test
