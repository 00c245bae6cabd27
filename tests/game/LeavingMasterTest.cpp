// Leaving a match against Master with the ✕ while it thinks: its search stops at once, the worker is free for
// the next match, the old decision lands nowhere, and the frames run on all the while.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <stop_token>
#include <thread>
#include <vector>

#include "GameHarness.h"
#include "ai/AlphaBetaPlayerAI.h"
#include "ai/Levels.h"
#include "ai/MasterPlayerAI.h"
#include "engine/Dropdown.h"
#include "game/DragDrop3D.h"
#include "game/Localization.h"
#include "game/scene/OverlayScene.h"

namespace game::test {
namespace {

using SCENE = MainSceneCtrl::SCENE;
using Clock = std::chrono::steady_clock;

// The Master's search with a budget no test outlasts, so only the game's token can stop it in time
// (or the test, when it gives up, so that a failure does not wait for the budget).
class WatchedMaster : public ai::BasePlayerAI {
  public:
    std::optional<rules::Player::Action> Proc(const rules::GameState& state, std::stop_token token) override {
        ++calls;
        running = true;
        const std::stop_callback forward(token, [this] { abandon.request_stop(); });
        // A search that settles the position early (a decided value, the deepest depth) is run again,
        // so the computer is still thinking whenever the test leaves, however fast this machine is.
        std::optional<rules::Player::Action> action;
        do {
            action = master.Proc(state, abandon.get_token());
        } while (!abandon.stop_requested());
        stoppedByToken = token.stop_requested();
        running = false;
        return action;
    }

    ai::MasterPlayerAI master{7, std::chrono::minutes(10)};
    std::atomic<int> calls{0};
    std::atomic<bool> running{false};
    std::atomic<bool> stoppedByToken{false};
    std::stop_source abandon;
};

// Where each unit of the match stands, and how many positions it has seen.
struct Snapshot {
    std::vector<rules::Point> cells;
    size_t positions = 0;

    explicit Snapshot(const rules::GameState& state) : positions(state.StateHashStack().size()) {
        for (const rules::Player& unit : state.Players) {
            cells.push_back(unit.Pos());
        }
    }
    bool operator==(const Snapshot&) const = default;
};

TEST(LeavingMasterTest, LeavingWhileMasterThinksStopsItsSearchAndItsMoveLandsNowhere) {
    SaveDir dir;
    GameHarness game(dir.path, 11);
    game.ReachTitle();
    MainSceneCtrl& ctrl = game.Ctrl();
    ctrl.histories["Multi Play"].SetWin(1);  // some match was played before: no first-play question
    game.Overlay().Find(OverlayPaths::LEVEL)->GetBehaviour<engine::Dropdown>()->SetValue(ai::MASTER_LEVEL);
    game.Press(OverlayPaths::SINGLE_PLAY);
    ASSERT_EQ(game.TextOf("BattleInfo/Player2/Info/NameAndRating/Name/Text"), "AI (MS)");
    ASSERT_NE(dynamic_cast<ai::MasterPlayerAI*>(ctrl.playerAI.get()), nullptr);
    ASSERT_TRUE(game.StepUntil([&] { return ctrl.scene == SCENE::PLAYER_TURN && game.InputOn(); }, 10.0));
    game.StepSeconds(0.6);

    const auto watched = std::make_shared<WatchedMaster>();
    const struct GiveUp {
        std::shared_ptr<WatchedMaster> search;
        ~GiveUp() { search->abandon.request_stop(); }
    } giveUp{watched};
    ctrl.playerAI = watched;
    const auto person = ai::AlphaBetaPlayerAI(1, 7).Proc(*ctrl.gameState);
    ASSERT_TRUE(person);
    PlayerCtrl* view = game.ViewOf(*person->Player);
    ASSERT_NE(view, nullptr);
    const std::optional<glm::vec2> from = AutoPlayer::UnitScreenPoint(*view);
    ASSERT_TRUE(from);
    // The backend's own frames: the harness's steps wait for the workers, which a thinking Master keeps busy.
    game.backend.Drag(*from, AutoPlayer::DropScreenPoint(*view, person->To()), 12);

    // Frames while the computer thinks, each timed on the wall clock.
    double longestFrame = 0.0;
    const auto frame = [&] {
        const auto start = Clock::now();
        game.backend.Step();
        longestFrame = std::max(longestFrame, std::chrono::duration<double>(Clock::now() - start).count());
    };
    const auto thinkingBy = Clock::now() + std::chrono::seconds(10);
    while (!watched->running && Clock::now() < thinkingBy) {
        frame();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(watched->running) << "the computer's search never started";
    for (int i = 0; i < 30; ++i) {
        frame();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(watched->running) << "the search ended before the match was left";
    EXPECT_EQ(ctrl.scene, SCENE::OPPOSITE_TURN);
    for (PlayerCtrl* unit : game.host.Scene().playerGroupCtrl->playerCtrlList) {
        if (auto* dragDrop = unit->Object().GetBehaviour<DragDrop3D>()) {
            EXPECT_FALSE(dragDrop->Enabled()) << "a unit can be dragged while the computer thinks";
        }
    }
    const rules::GameState* left = ctrl.gameState.get();
    const Snapshot atLeaving(*left);

    // The ✕ works while the computer thinks: its question comes over the match, which goes on.
    // (Taps through the backend alone: the harness's presses wait for the busy worker.)
    const auto tap = [&](std::string_view path) {
        const std::optional<glm::vec2> point = AutoPlayer::ElementScreenPoint(game.Overlay(), path);
        ASSERT_TRUE(point) << "not shown: " << path;
        game.backend.Click(*point);
    };
    tap(OverlayPaths::EXIT);
    for (int i = 0; i < 40; ++i) {
        frame();
    }
    ASSERT_TRUE(game.Shown(OverlayCanasCtrl::CANVAS_GROUP_2BUTTON_DIALOG));
    EXPECT_EQ(ctrl.scene, SCENE::OPPOSITE_TURN);
    ASSERT_TRUE(watched->running) << "the search ended before the match was left";

    // The question's "Quit": the match is given up, the search told to stop, and the title comes back
    // with a word of the loss it was booked as.
    const auto leftAt = Clock::now();
    tap("2BtnDialog/Panel/Button2");
    EXPECT_EQ(ctrl.scene, SCENE::TITLE);
    EXPECT_EQ(
        game.TextOf("TitleMenu/Notice"),
        Localization::GetLocalizedString(MainSceneCtrl::STRING_TABLE_NAME, "QUIT_COUNTED", {"Master", 0, 1}));
    ASSERT_TRUE(game.engine.WaitForWorkers(std::chrono::seconds(5)))
        << "the search ran on after the match was left";
    const double stopSeconds = std::chrono::duration<double>(Clock::now() - leftAt).count();
    EXPECT_TRUE(watched->stoppedByToken);
    EXPECT_FALSE(watched->running);
    EXPECT_LT(stopSeconds, 5.0);

    // The title's frames, then the next match from its Play button: the old decision, handed back
    // in the first of those frames, changes neither the match left nor the next one.
    for (int i = 0; i < 36; ++i) {
        frame();
    }
    EXPECT_EQ(Snapshot(*left), atLeaving);
    EXPECT_EQ(ctrl.scene, SCENE::TITLE);
    EXPECT_TRUE(game.InputOn());
    game.Press(OverlayPaths::SINGLE_PLAY);
    ASSERT_NE(ctrl.gameState.get(), left);
    ASSERT_EQ(ctrl.scene, SCENE::PLAYER_TURN) << "this seed's second match must open with the person";
    const Snapshot atStart(*ctrl.gameState);
    for (int i = 0; i < 60; ++i) {
        frame();
    }
    EXPECT_EQ(Snapshot(*left), atLeaving);
    EXPECT_EQ(Snapshot(*ctrl.gameState), atStart);
    EXPECT_EQ(ctrl.scene, SCENE::PLAYER_TURN);
    EXPECT_EQ(watched->calls, 1);
    EXPECT_NE(ctrl.playerAI, watched);
    EXPECT_LT(longestFrame, 1.0) << "a frame waited for the search";
    std::printf("the search stopped %.1f ms after the match was left; longest frame %.1f ms\n",
                stopSeconds * 1e3, longestFrame * 1e3);
}

}  // namespace
}  // namespace game::test
