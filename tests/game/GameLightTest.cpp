// The game drawn with OpenGL (offscreen) is lit by its scene's "Directional Light": turning that light
// to the backend's default direction gives the same picture as having no light at all, and the
// scene's own direction gives a clearly different one.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <glm/gtc/quaternion.hpp>

#include "OffscreenGame.h"
#include "engine/DrawList.h"
#include "engine/Light.h"
#include "game/GridGroupCtrl.h"
#include "rules/Const.h"
#include "rules/GameState.h"

namespace game::test {
namespace {

class GameLightTest : public OffscreenGame {
  protected:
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
};

TEST_F(GameLightTest, TheGameIsLitFromItsScenesLight) {
    // The board with a match's twelve units in their hands, nothing over it.
    DealBoard();
    Settle();
    engine::Light* light = host.GetEngine().MainLight();
    ASSERT_NE(light, nullptr);
    const std::vector<uint8_t> scenes = Draw("scene-light").rgba;

    light->SetEnabled(false);
    const std::vector<uint8_t> fallback = Draw("no-light").rgba;
    light->SetEnabled(true);
    light->Object().SetRotation(glm::quatLookAtLH(engine::DirectionalLight{}.direction, {0.0f, 1.0f, 0.0f}));
    const std::vector<uint8_t> turned = Draw("default-direction").rgba;
    backend.Shutdown();

    EXPECT_LT(MeanDifference(turned, fallback), 0.05) << "the light's direction is not the one drawn";
    EXPECT_GT(MeanDifference(scenes, fallback), 1.0) << "the scene's light makes no visible difference";
}

}  // namespace
}  // namespace game::test
