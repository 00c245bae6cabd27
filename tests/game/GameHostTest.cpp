// The game's host: two whole games in one thread each read their own string tables while stepped,
// and the scene's light is the one the engine hands to its backend.
#include <gtest/gtest.h>

#include "GameHarness.h"
#include "engine/Light.h"
#include "game/scene/OverlayScene.h"

namespace game::test {
namespace {

TEST(GameHostTest, TwoGamesInOneThreadEachSpeakTheirOwnLanguage) {
    SaveDir english, japanese;
    GameHarness a(english.path, 1, "en");
    GameHarness b(japanese.path, 2, "ja");
    for (int frame = 0; frame < 150; ++frame) {  // interleaved, as two devices on one virtual clock
        a.Step();
        b.Step();
    }
    EXPECT_EQ(a.tables.SelectedLocale(), "en");
    EXPECT_EQ(b.tables.SelectedLocale(), "ja");
    EXPECT_EQ(a.TextOf("TitleMenu/Menu/SinglePlay/Text"), "Play vs computer");
    EXPECT_EQ(b.TextOf("TitleMenu/Menu/SinglePlay/Text"), "コンピューターと対戦");
}

TEST(GameHostTest, TheEnginesMainLightIsTheScenesDirectionalLight) {
    SaveDir dir;
    GameHarness game(dir.path);
    const engine::Light* light = game.engine.MainLight();
    ASSERT_NE(light, nullptr);
    EXPECT_EQ(light->Object().Name(), "Directional Light");
    EXPECT_EQ(&light->Object(), game.host.Scene().light);
}

}  // namespace
}  // namespace game::test
