// The title menu over the last match's board, drawn by OpenGL (offscreen): inside its panels and rows
// the picture is the same with the board and its units there or gone, so nothing of them shows
// through (the online button dimmed, as it is while it cannot be used).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "OffscreenGame.h"
#include "engine/Camera.h"
#include "engine/OpacityGroup.h"
#include "engine/RectTransform.h"
#include "game/GridCtrl.h"

namespace game::test {
namespace {

using TitleOverBoardTest = OffscreenGame;

TEST_F(TitleOverBoardTest, NothingOfTheBoardShowsThroughTheMenusPanels) {
    DealBoard();
    const scene::MainScene& scene = host.Scene();
    engine::SceneObject& overlay = *scene.overlay.root;
    scene.overlay.overlayCanvasCtrl->TransitCanvasGroup(OverlayCanasCtrl::CANVAS_GROUP_ALL,
                                                        OverlayCanasCtrl::CANVAS_GROUP_TITLE_MENU);
    overlay.Find("TitleMenu/Menu/MultiPlay")->AddBehaviour<engine::OpacityGroup>()->alpha = 0.4f;
    // Nine units placed, with their bars, and three left in the hands.
    int placed = 0;
    for (PlayerCtrl* view : scene.playerGroupCtrl->playerCtrlList) {
        if (placed < 9) {
            const glm::vec3 cell =
                scene.gridGroupCtrl->GetGridCtrl({placed % 3, placed / 3})->Object().Position();
            view->SetPosition(cell + glm::vec3(0.0f, 0.5f, 0.0f));
            view->Object().SetLocalScale(glm::vec3(0.45f));
            view->ShowHPBar(true);
            ++placed;
        }
    }
    Settle();
    const engine::sdl::ImageData with = Draw("with-board");
    // Everything of the 3D scene switched off but the camera and the light.
    const engine::SceneObject* overlayRoot = &overlay;
    while (overlayRoot->Parent() != nullptr) {
        overlayRoot = overlayRoot->Parent();
    }
    for (engine::SceneObject* root : host.GetEngine().Roots()) {
        if (root != overlayRoot && root != &scene.camera->Object() && root != scene.light) {
            root->SetActive(false);
        }
    }
    const engine::sdl::ImageData without = Draw("without-board");
    backend.Shutdown();
    ASSERT_FALSE(with.rgba.empty());
    ASSERT_EQ(with.rgba.size(), without.rgba.size());
    EXPECT_GT(Changed(with, without, {0.0f, 0.0f, float(with.width), float(with.height)}, 12), 1000)
        << "the board is behind the menu, dimly seen around its panels";

    for (const char* path :
         {"TitleMenu/ProfileCard", "TitleMenu/Nickname", "TitleMenu/Rating", "TitleMenu/Difficulty",
          "TitleMenu/Menu/SinglePlay", "TitleMenu/Menu/MultiPlay", "TitleMenu/NoticeBar",
          "TitleMenu/SubMenu/Tutorial", "TitleMenu/SubMenu/History", "TitleMenu/SubMenu/License"}) {
        SCOPED_TRACE(path);
        engine::Rect rect = overlay.Find(path)->GetBehaviour<engine::RectTransform>()->ScreenRect();
        // Inside the rounded corners.
        const float inset = 24.0f;
        rect = {rect.x + inset, rect.y + 4.0f, rect.width - 2.0f * inset, rect.height - 8.0f};
        EXPECT_EQ(Changed(with, without, rect, 12), 0) << "the board shows through";
    }
}

}  // namespace
}  // namespace game::test
