// The game drawn with OpenGL (offscreen) is lit by its scene's "Directional Light": turning that light
// to the backend's default direction gives the same picture as having no light at all, and the
// scene's own direction gives a clearly different one.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <glm/gtc/quaternion.hpp>

#include "GameHarness.h"
#include "engine/Light.h"
#include "engine/DrawList.h"
#include "engine/sdl/ImageFiles.h"
#include "engine/sdl/SdlBackend.h"
#include "game/GridGroupCtrl.h"
#include "rules/Const.h"
#include "rules/GameState.h"

namespace game::test {
namespace {

class GameLightTest : public ::testing::Test {
  protected:
    GameLightTest() : host(SceneOnly()) {}

    static GameHost::Options SceneOnly() {
        GameHost::Options options;
        options.assets = ASSET_DIR;
        options.controller = false;
        return options;
    }

    // The current scene, drawn without advancing time, as RGBA.
    std::vector<uint8_t> Draw(const std::string& name) {
        const std::filesystem::path file = dir.path / (name + ".png");
        host.GetEngine().RequestCapture(file.string());
        EXPECT_TRUE(host.GetEngine().RunFrame(backend, 0.0f));
        const engine::sdl::ImageData* image = files.Get(file.string());
        return image != nullptr ? image->rgba : std::vector<uint8_t>{};
    }
    static double MeanDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
        if (a.size() != b.size() || a.empty()) {
            return 255.0;
        }
        double sum = 0.0;
        for (size_t i = 0; i < a.size(); ++i) {
            sum += std::abs(int(a[i]) - int(b[i]));
        }
        return sum / double(a.size());
    }

    SaveDir dir;
    GameHost host;
    engine::sdl::SdlBackend backend;
    engine::sdl::ImageFiles files;
};

TEST_F(GameLightTest, TheGameIsLitFromItsScenesLight) {
    ASSERT_TRUE(backend.Create(host.GetEngine()));
    // The board with a match's twelve units in their hands, nothing over it.
    const scene::MainScene& scene = host.Scene();
    scene.gridGroupCtrl->InitGrids(rules::Const::NUM_OF_GRID_COLUMNS, rules::Const::NUM_OF_GRID_ROWS);
    rules::Random random(3);
    rules::GameState state(random);
    scene.playerGroupCtrl->InitPlayers(state.Players, nullptr);
    scene.overlay.overlayCanvasCtrl->TransitCanvasGroup(OverlayCanasCtrl::CANVAS_GROUP_ALL, std::nullopt);
    for (int frame = 0; frame < 60; ++frame) {
        ASSERT_TRUE(host.GetEngine().RunFrame(backend, 1.0f / 60.0f));
    }
    engine::Light* light = host.GetEngine().MainLight();
    ASSERT_NE(light, nullptr);
    const std::vector<uint8_t> scenes = Draw("scene-light");

    light->SetEnabled(false);
    const std::vector<uint8_t> fallback = Draw("no-light");
    light->SetEnabled(true);
    light->Object().SetRotation(
        glm::quatLookAtLH(engine::DirectionalLight{}.direction, {0.0f, 1.0f, 0.0f}));
    const std::vector<uint8_t> turned = Draw("default-direction");
    backend.Shutdown();

    EXPECT_LT(MeanDifference(turned, fallback), 0.05) << "the light's direction is not the one drawn";
    EXPECT_GT(MeanDifference(scenes, fallback), 1.0) << "the scene's light makes no visible difference";
}

}  // namespace
}  // namespace game::test
