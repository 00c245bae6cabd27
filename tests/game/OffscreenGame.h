// The game's scene alone (no match controller) drawn by the desktop backend on SDL's offscreen driver,
// for tests that look at the pixels a frame shows.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "GameHarness.h"
#include "engine/Rect.h"
#include "engine/sdl/ImageFiles.h"
#include "engine/sdl/SdlBackend.h"
#include "game/GridGroupCtrl.h"
#include "game/OverlayCanasCtrl.h"
#include "game/PlayerGroupCtrl.h"
#include "rules/Const.h"
#include "rules/GameState.h"
#include "rules/Random.h"

namespace game::test {

class OffscreenGame : public ::testing::Test {
  protected:
    OffscreenGame() : host(SceneOnly()) {}

    static GameHost::Options SceneOnly() {
        GameHost::Options options;
        options.assets = ASSET_DIR;
        options.controller = false;
        return options;
    }

    // Opens the backend, then lays out a match's board: the cells and a dealt game state's twelve units
    // in their hands, with nothing of the overlay over them.
    void DealBoard(uint64_t seed = 3) {
        ASSERT_TRUE(backend.Create(host.GetEngine()));
        const scene::MainScene& scene = host.Scene();
        scene.gridGroupCtrl->InitGrids(rules::Const::NUM_OF_GRID_COLUMNS, rules::Const::NUM_OF_GRID_ROWS);
        rules::Random random(seed);
        state.emplace(random);
        scene.playerGroupCtrl->InitPlayers(state->Players, nullptr);
        scene.overlay.overlayCanvasCtrl->TransitCanvasGroup(OverlayCanasCtrl::CANVAS_GROUP_ALL, std::nullopt);
    }
    // Frames of 1/60 s, so that tweens and fades come to rest.
    void Settle(int frames = 60) {
        for (int frame = 0; frame < frames; ++frame) {
            ASSERT_TRUE(host.Step(backend, 1.0f / 60.0f));
        }
    }

    // The current scene, drawn without advancing time (rows from the top); empty when not drawn.
    engine::sdl::ImageData Draw(const std::string& name) {
        const std::filesystem::path file = dir.path / (name + ".png");
        host.GetEngine().RequestCapture(file.string());
        EXPECT_TRUE(host.Step(backend, 0.0f));
        const engine::sdl::ImageData* image = files.Get(file.string());
        return image != nullptr ? *image : engine::sdl::ImageData{};
    }

    // Pixels inside `rect` (engine screen coordinates, bottom-left origin, clipped to the picture)
    // whose colours differ by more than `threshold` (summed over red, green and blue).
    static int Changed(const engine::sdl::ImageData& a, const engine::sdl::ImageData& b, engine::Rect rect,
                       int threshold) {
        int changed = 0;
        for (int y = std::max(0, int(rect.y)); y < std::min(a.height, int(rect.y + rect.height)); ++y) {
            for (int x = std::max(0, int(rect.x)); x < std::min(a.width, int(rect.x + rect.width)); ++x) {
                const size_t i = (size_t(a.height - 1 - y) * size_t(a.width) + size_t(x)) * 4;
                const int d = std::abs(a.rgba[i] - b.rgba[i]) + std::abs(a.rgba[i + 1] - b.rgba[i + 1]) +
                              std::abs(a.rgba[i + 2] - b.rgba[i + 2]);
                changed += d > threshold ? 1 : 0;
            }
        }
        return changed;
    }

    SaveDir dir;
    GameHost host;
    std::optional<rules::GameState> state;  // the units the views show
    engine::sdl::SdlBackend backend;
    engine::sdl::ImageFiles files;
};

}  // namespace game::test
