// The "can act" ring seen through the game's own camera and drawn by OpenGL (offscreen): on the first
// unit in hand, on a unit placed on the board and on an opponent's unit, switching the ring on changes
// the picture around the unit's feet, so nothing of the board or the hand mat hides it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "OffscreenGame.h"
#include "engine/Camera.h"
#include "game/GridCtrl.h"
#include "game/GridGroupCtrl.h"
#include "rules/Const.h"
#include "rules/GameState.h"

namespace game::test {
namespace {

using TEAM = rules::Player::TEAM;

using CanActRingTest = OffscreenGame;

TEST_F(CanActRingTest, TheRingShowsInTheHandAndOnTheBoard) {
    DealBoard();
    const scene::MainScene& scene = host.Scene();

    // The player's first unit in hand at its hand size; a second unit of each team placed on the board.
    std::vector<PlayerCtrl*> acting;
    std::vector<int> seen(2, 0);
    for (const rules::Player& unit : state->Players) {
        PlayerCtrl* view = scene.playerGroupCtrl->GetPlayerCtrl(unit);
        const int team = unit.Team == TEAM::PLAYER ? 0 : 1;
        if (team == 0 && state->IsFirstInHand(unit)) {
            view->Object().SetLocalScale(glm::vec3(0.45f));
            acting.push_back(view);
        } else if (seen[team] == 1) {
            const rules::Point cell = team == 0 ? rules::Point{1, 0} : rules::Point{1, 2};
            const glm::vec3 at = scene.gridGroupCtrl->GetGridCtrl(cell)->Object().Position();
            view->SetPosition(at + glm::vec3(0.0f, 0.5f, 0.0f));
            view->Object().SetLocalScale(glm::vec3(0.45f));
            acting.push_back(view);
        }
        ++seen[team];
    }
    ASSERT_EQ(acting.size(), 3u);
    Settle();
    const engine::sdl::ImageData without = Draw("without-rings");
    for (PlayerCtrl* view : acting) {
        view->SetSelection(true);
    }
    const engine::sdl::ImageData with = Draw("with-rings");
    backend.Shutdown();
    ASSERT_EQ(with.rgba.size(), without.rgba.size());
    ASSERT_FALSE(with.rgba.empty());

    for (PlayerCtrl* view : acting) {
        SCOPED_TRACE(view->Object().Name());
        const glm::vec3 feet = scene.camera->WorldToScreenPoint(view->Object().Position());
        const engine::Rect around{feet.x - 50.0f, feet.y - 35.0f, 100.0f, 70.0f};
        EXPECT_GT(Changed(without, with, around, 60), 200) << "its ring is hidden";
    }
}

}  // namespace
}  // namespace game::test
