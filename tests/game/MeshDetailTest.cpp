// The unit and board models are drawn with as few triangles as the eye allows: the board with a
// unit of each kind and side on it and the rest in their hands, drawn now, stays within a small pixel
// tolerance of the same picture drawn with the detailed models they replaced (the reference PNG).
// TICTACTICS_UPDATE_REFERENCE=1 writes the reference anew instead: do that only on purpose, when the
// models' look changes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <list>

#include "GameHarness.h"
#include "engine/sdl/Capture.h"
#include "engine/sdl/ImageFiles.h"
#include "engine/sdl/SdlBackend.h"
#include "game/GridGroupCtrl.h"
#include "game/OverlayCanasCtrl.h"
#include "game/PlayerGroupCtrl.h"
#include "rules/Const.h"
#include "rules/Player.h"

namespace game::test {
namespace {

using TEAM = rules::Player::TEAM;
using TYPE = rules::Player::TYPE;

TEST(MeshDetailTest, LighterModelsLookLikeTheDetailedOnes) {
    SaveDir dir;
    GameHost::Options options;
    options.assets = ASSET_DIR;
    options.controller = false;
    GameHost host(options);
    engine::sdl::SdlBackend::Settings settings;
    settings.window.hidden = true;
    settings.window.samples = 0;  // the game's choice here, and one colour per pixel to compare
    settings.sound = false;
    engine::sdl::SdlBackend backend(settings);
    ASSERT_TRUE(backend.Create(host.GetEngine()));

    const scene::MainScene& scene = host.Scene();
    scene.gridGroupCtrl->tileSetIndex = 0;  // else drawn at random
    scene.gridGroupCtrl->InitGrids(rules::Const::NUM_OF_GRID_COLUMNS, rules::Const::NUM_OF_GRID_ROWS);
    std::list<rules::Player> units;
    int cell = 0;
    for (const TEAM team : {TEAM::PLAYER, TEAM::ENEMY}) {
        for (const TYPE type : {TYPE::SLIME, TYPE::SKELTON, TYPE::MAGE}) {
            units.emplace_back(team, type, rules::Point{cell % 3, cell / 3 * 2},
                               rules::Player::STATUS::ACTIVE);
            units.emplace_back(team, type);
            ++cell;
        }
    }
    scene.playerGroupCtrl->InitPlayers(units, nullptr);
    scene.overlay.overlayCanvasCtrl->TransitCanvasGroup(OverlayCanasCtrl::CANVAS_GROUP_ALL, std::nullopt);
    for (int frame = 0; frame < 60; ++frame) {
        ASSERT_TRUE(host.Step(backend, 1.0f / 60.0f));
    }
    const std::filesystem::path drawn = dir.path / "board.png";
    host.GetEngine().RequestCapture(drawn.string());
    ASSERT_TRUE(host.Step(backend, 0.0f));
    backend.Shutdown();

    const std::filesystem::path reference =
        std::filesystem::path(TEST_DATA_DIR) / "board-detailed-models.png";
    if (std::getenv("TICTACTICS_UPDATE_REFERENCE") != nullptr) {
        std::filesystem::copy_file(drawn, reference, std::filesystem::copy_options::overwrite_existing);
        GTEST_SKIP() << "reference written: " << reference;
    }
    engine::sdl::ImageFiles files;
    const engine::sdl::ImageData* now = files.Get(drawn.string());
    const engine::sdl::ImageData* before = files.Get(reference.string());
    ASSERT_NE(now, nullptr);
    ASSERT_NE(before, nullptr);
    ASSERT_EQ(now->rgba.size(), before->rgba.size());
    // Silhouettes move by a pixel here and there and shading by a level or two; a changed model, a
    // lost part or a wrong colour changes far more.
    double sum = 0.0;
    size_t changed = 0;
    for (size_t p = 0; p + 3 < now->rgba.size(); p += 4) {
        int worst = 0;
        for (size_t c = 0; c < 3; ++c) {
            const int d = std::abs(int(now->rgba[p + c]) - int(before->rgba[p + c]));
            sum += d;
            worst = std::max(worst, d);
        }
        changed += worst > 32;
    }
    const double pixels = double(now->rgba.size() / 4);
    EXPECT_LT(sum / (pixels * 3.0), 0.3) << "mean difference per channel";
    EXPECT_LT(double(changed) / pixels, 0.0025) << changed << " pixels differ by more than 32 levels";
    RecordProperty("mean_difference", std::to_string(sum / (pixels * 3.0)));
    std::printf("mean difference %.3f, %zu pixels (%.3f %%) over 32 levels\n", sum / (pixels * 3.0), changed,
                100.0 * double(changed) / pixels);
}

}  // namespace
}  // namespace game::test
