// The game's host: two whole games in one thread each read their own string tables while stepped,
// the scene's light is the one the engine hands to its backend, and autoplay given as an option plays
// from the first frame and ends the host's loop when done.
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

TEST(GameHostTest, AutoplayAsAnOptionPlaysItsMatchesThenCapturesAndEndsTheLoop) {
    SaveDir dir;
    GameHost::Options options = GameHarness::Options(dir.path, 4, "en");
    options.autoplay = GameHost::Autoplay{.level = 0,
                                          .matches = 1,
                                          .online = false,
                                          .seed = {},
                                          .joinCode = {},
                                          .capture = dir.path / "end.png",
                                          .onFinished = {}};
    GameHost host(options);
    engine::HeadlessBackend backend(host.GetEngine());
    int frames = 0;
    while (host.Step(backend, 1.0f / 60.0f)) {
        host.GetEngine().WaitForWorkers(std::chrono::seconds(10));
        ASSERT_LT(++frames, 60 * 600) << "the match did not end";
    }
    ASSERT_NE(host.Autoplayer(), nullptr);
    EXPECT_EQ(host.Autoplayer()->MatchesPlayed(), 1);
    EXPECT_EQ(host.Ctrl()->scene, MainSceneCtrl::SCENE::GAME_END);
    EXPECT_EQ(backend.Captures(), std::vector<std::string>{(dir.path / "end.png").string()})
        << "the frame after the last result";
    EXPECT_FALSE(host.Step(backend, 1.0f / 60.0f)) << "the loop's end stays asked for";

    host.StopAutoplay();
    EXPECT_EQ(host.Autoplayer(), nullptr);
}

}  // namespace
}  // namespace game::test
