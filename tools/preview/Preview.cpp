// tictactics-preview: the title menu, then the board with all twelve units in their hand rows playing
// their animations, the move and attack highlights, an attack, and the four effects, in a loop. A
// director behaviour steps through them with the real scene, the way a match would use it, and can
// capture each step.
#include <CLI/CLI.hpp>

#include <chrono>
#include <filesystem>
#include <list>
#include <string>

#include <spdlog/spdlog.h>

#include "engine/Engine.h"
#include "engine/Routine.h"
#include "engine/sdl/SdlBackend.h"
#include "game/EffectGroupCtrl.h"
#include "game/GameHost.h"
#include "game/GridCtrl.h"
#include "game/GridGroupCtrl.h"
#include "game/OverlayCanasCtrl.h"
#include "game/PlayerCtrl.h"
#include "game/PlayerGroupCtrl.h"
#include "game/scene/MainScene.h"
#include "rules/Const.h"
#include "rules/GameState.h"
#include "rules/Random.h"

namespace {

using game::AnimationName;
using game::EffectGroupCtrl;
using game::OverlayCanasCtrl;
using rules::Player;
using TEAM = rules::Player::TEAM;

// Runs the whole show as one routine on the host's loop. The scene and the screenshot folder must
// be set before the object starts, because Start launches the routine that uses them.
class PreviewDirector : public engine::BehaviourOf<PreviewDirector> {
  public:
    game::scene::MainScene scene;
    // Decides how the show runs as well as where files go: when set, it makes one pass and quits;
    // when empty, nothing is captured and the passes repeat.
    std::optional<std::filesystem::path> screenshots;

    void Start() override { StartRoutine(Run()); }

  private:
    // Empty until Run replaces it with a fresh match in each pass. Pointers to its units must not
    // be kept from one pass to the next.
    rules::GameState state{std::list<Player>{}, TEAM::PLAYER};
    int shot = 0;

    // Only requests the picture, so each call in Run is followed by a wait for the next frame;
    // otherwise the following step could change the scene before it is drawn. The number is raised
    // before use, so the first file starts with 01 and the files sort in the order of the show.
    void Capture(const std::string& name) {
        if (screenshots) {
            const std::string file = fmt::format("{:02}-{}.png", ++shot, name);
            GetEngine().RequestCapture((*screenshots / file).string());
        }
    }

    // Returns a copy of the list, so a loop over it can wait across frames without depending on
    // the controller's own list.
    std::vector<game::PlayerCtrl*> Views() const { return scene.playerGroupCtrl->playerCtrlList; }

    // Poses of the units in hand, as at the start of a turn.
    void HandPoses() {
        for (const Player& unit : state.Players) {
            game::PlayerCtrl* view = scene.playerGroupCtrl->GetPlayerCtrl(unit);
            if (!view) {
                continue;
            }
            if (unit.Status == Player::STATUS::HAND) {
                const bool first = state.IsFirstInHand(unit);
                view->SetAnimation(first ? AnimationName::IdleBattle : AnimationName::IdleNormal,
                                   first ? 0.45f : 0.3f);
            } else {
                view->SetAnimation(
                    unit.Status == Player::STATUS::DIZZY ? AnimationName::Dizzy : AnimationName::IdleBattle,
                    0.3f);
            }
            // Marks the units that could act now: those of the side to move that are active on the
            // board or first in hand.
            view->SetSelection(unit.Team == state.Turn &&
                               (unit.Status == Player::STATUS::ACTIVE || state.IsFirstInHand(unit)));
        }
    }

    // Places the first unit in hand of `team` on `to`, as a move does.
    void Place(TEAM team, rules::Point to) {
        for (const Player& unit : state.Players) {
            if (unit.Team == team && state.IsFirstInHand(unit)) {
                game::PlayerCtrl* view = scene.playerGroupCtrl->GetPlayerCtrl(unit);
                // The rules' state moves first, and the view then glides to the same cell, so the
                // two agree on where the unit stands.
                state.DoAction(Player::Action(Player::Action::TYPE::MOVE, unit, to));
                const glm::vec3 cell = scene.gridGroupCtrl->GetGridCtrl(to)->Object().Position();
                // The view stands 0.5 above the cell's position and takes 0.5 s to get there; the
                // 0.8 s wait after the placements in Run covers it.
                view->SetPosition(cell + glm::vec3{0.0f, 0.5f, 0.0f}, 0.5f);
                view->ShowHPBar(true);
                view->SetAnimation(AnimationName::IdleBattle, 0.3f);
                // Stops after one unit. Once it has left the hand another can be first, and going
                // on with the loop could place that one too.
                return;
            }
        }
    }

    // Null when the cell is empty or its unit has no view; callers have to check.
    game::PlayerCtrl* ViewAt(rules::Point point) {
        const Player* unit = state.GetPlayer(point);
        return unit ? scene.playerGroupCtrl->GetPlayerCtrl(*unit) : nullptr;
    }

    // Each co_await hands control back to the engine, which goes on drawing, and the routine
    // resumes where it stopped. Its local variables live on across the waits.
    engine::Routine Run() {
        // Seeded from the device, so the units differ from run to run and from pass to pass.
        rules::Random random = rules::Random::FromRandomDevice();
        while (true) {
            // The title menu over the board, with blossoms.
            scene.effectGroupCtrl->HideEffect(EffectGroupCtrl::EFFECT_ALL);
            scene.effectGroupCtrl->ShowEffect(EffectGroupCtrl::EFFECT_BLOSSOM);
            scene.overlay.overlayCanvasCtrl->TransitCanvasGroup(OverlayCanasCtrl::CANVAS_GROUP_ALL,
                                                                OverlayCanasCtrl::CANVAS_GROUP_TITLE_MENU);
            co_await engine::WaitForSeconds{3.0f};
            Capture("title");
            co_await engine::NextFrame{};

            // A fresh match: twelve units in the hand rows.
            scene.overlay.overlayCanvasCtrl->TransitCanvasGroup(OverlayCanasCtrl::CANVAS_GROUP_ALL,
                                                                std::nullopt);
            scene.effectGroupCtrl->HideEffect(EffectGroupCtrl::EFFECT_ALL);
            // Replaces all units of the pass before, so the views are rebuilt from the new list
            // straight after.
            state = rules::GameState(random);
            // Set by hand so that the player's side is the one marked by HandPoses, whatever the
            // new state began with.
            state.Turn = TEAM::PLAYER;
            scene.playerGroupCtrl->InitPlayers(state.Players, nullptr);
            HandPoses();
            co_await engine::WaitForSeconds{1.5f};
            Capture("hands");
            co_await engine::NextFrame{};

            // Every unit plays each animation together, so the three models can be compared.
            for (const AnimationName name : game::ALL_ANIMATION_NAMES) {
                for (game::PlayerCtrl* view : Views()) {
                    view->SetAnimation(name);
                }
                // The attack is captured earlier than the other animations, at 0.4 s instead of
                // 0.6 s. The further second below lets each one play on before the next begins.
                co_await engine::WaitForSeconds{name == AnimationName::Attack ? 0.4f : 0.6f};
                Capture(std::string{"all-"} + std::string{game::ToString(name)});
                co_await engine::NextFrame{};
                co_await engine::WaitForSeconds{1.0f};
            }
            HandPoses();
            // Then each unit in turn, the others waiting.
            if (!screenshots) {
                for (game::PlayerCtrl* view : Views()) {
                    view->SetAnimation(AnimationName::IdleBattle, 0.45f);
                    for (const AnimationName name : game::ALL_ANIMATION_NAMES) {
                        view->SetAnimation(name);
                        co_await engine::WaitForSeconds{1.2f};
                    }
                    view->SetAnimation(AnimationName::IdleNormal, 0.3f);
                }
            }

            // A few turns on the board.
            Place(TEAM::PLAYER, {1, 1});
            Place(TEAM::ENEMY, {1, 2});
            Place(TEAM::PLAYER, {0, 0});
            Place(TEAM::ENEMY, {2, 1});
            co_await engine::WaitForSeconds{0.8f};
            HandPoses();
            // Changes only the view, not the unit's status in the state. It has to follow
            // HandPoses, which would set the pose back from that status.
            if (game::PlayerCtrl* dizzy = ViewAt({2, 1})) {
                dizzy->SetAnimation(AnimationName::Dizzy);
            }
            // The unit at the centre being dragged: candidates, then the chosen attack and the chosen move.
            const Player* dragged = state.GetPlayer({1, 1});
            // With no target given, the candidates are shown. The next two calls name one: {1, 2}
            // holds an enemy and shows the attack, and the empty {0, 1} shows the move.
            scene.gridGroupCtrl->SetSelection(state, *dragged, std::nullopt);
            co_await engine::WaitForSeconds{1.0f};
            Capture("highlights");
            co_await engine::NextFrame{};
            scene.gridGroupCtrl->SetSelection(state, *dragged, rules::Point{1, 2});
            co_await engine::WaitForSeconds{1.0f};
            Capture("board");
            co_await engine::NextFrame{};
            scene.gridGroupCtrl->SetSelection(state, *dragged, rules::Point{0, 1});
            co_await engine::WaitForSeconds{1.0f};
            Capture("chosen-move");
            co_await engine::NextFrame{};
            scene.gridGroupCtrl->ResetSelection();

            // Attacks from the centre on the unit in front until it falls: hits, then the kill.
            for (int i = 0; i < rules::Const::MAX_HP; ++i) {
                // Both views are looked up again for each strike, which is how the loop notices
                // that a cell has become empty and ends early. They are fetched before DoAction,
                // so the victim's view is still at hand for the animation and for Defeat when the
                // strike kills.
                game::PlayerCtrl* attacker = ViewAt({1, 1});
                game::PlayerCtrl* victim = ViewAt({1, 2});
                if (!attacker || !victim) {
                    break;
                }
                Player* from = state.GetPlayer({1, 1});
                // The show strikes again and again: the attacker shakes off the last strike's dizziness.
                from->Status = Player::STATUS::ACTIVE;
                from->DizzyCount = 0;
                // The rules decide the outcome before the animation starts, so the wait and the
                // file name can depend on it.
                const bool killed =
                    state.DoAction(Player::Action(Player::Action::TYPE::ATTACK, *from, {1, 2}));
                // Kept in a local variable because the wait below asks it, by reference, whether
                // the strike has finished.
                auto attack = attacker->Attack(*victim);
                co_await engine::WaitForSeconds{killed ? 1.0f : 0.45f};
                Capture(killed ? "attack-kill" : "attack-hit");
                co_await engine::NextFrame{};
                // The victim is removed, or the attacker put back in its idle pose, only once the
                // animation is over; doing it earlier would cut the strike short.
                co_await engine::WaitUntil{[&attack] { return attack.IsDone(); }};
                if (killed) {
                    scene.playerGroupCtrl->Defeat(*victim);
                }
                attacker->SetAnimation(AnimationName::IdleBattle);
                co_await engine::WaitForSeconds{0.6f};
            }

            // The scene-wide effects, one after the other.
            for (const std::string_view effect : EffectGroupCtrl::EFFECT_ALL) {
                // Clears the effect of the round before, so each picture shows one effect alone.
                // The effect's own name goes into the file name.
                scene.effectGroupCtrl->HideEffect(EffectGroupCtrl::EFFECT_ALL);
                scene.effectGroupCtrl->ShowEffect(effect);
                co_await engine::WaitForSeconds{3.0f};
                Capture(std::string{effect});
                co_await engine::NextFrame{};
            }
            scene.effectGroupCtrl->HideEffect(EffectGroupCtrl::EFFECT_ALL);

            // The end of a match won by the player.
            for (const Player& unit : state.Players) {
                // Units without a view are passed over. The others lose their marks and take the
                // pose of the winning or the losing side.
                if (game::PlayerCtrl* view = scene.playerGroupCtrl->GetPlayerCtrl(unit)) {
                    view->SetSelection(false);
                    view->SetAnimation(unit.Team == TEAM::PLAYER ? AnimationName::Victory
                                                                 : AnimationName::Die);
                }
            }
            scene.effectGroupCtrl->ShowEffect(EffectGroupCtrl::EFFECT_CONFETTI);
            co_await engine::WaitForSeconds{2.0f};
            Capture("victory");
            co_await engine::NextFrame{};
            co_await engine::WaitForSeconds{1.5f};
            if (screenshots) {
                // Quit ends host.Run in main, and returning here keeps the routine from starting
                // another pass. The waits above have already let the last picture be drawn.
                GetEngine().Quit();
                co_return;
            }
        }
    }
};

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"tictactics-preview: the board's content, step by step, with the real scene"};
    // Stays empty unless the option is given, which is what the director tests to choose between a
    // single pass and an endless loop.
    std::optional<std::filesystem::path> screenshots;
    std::filesystem::path assets;
    app.add_option("--screenshots", screenshots, "Write a PNG per step to this folder, then end");
    app.add_option("--assets", assets,
                   "The assets folder (string tables; default: found as the game finds it)");
    CLI11_PARSE(app, argc, argv);
    if (screenshots) {
        std::filesystem::create_directories(*screenshots);
    }

    game::GameHost::Options options;
    options.assets = assets;
    // Without the controller, the scene is left to the director.
    options.controller = false;
    game::GameHost host(options);
    engine::sdl::SdlBackend::Settings settings;
    settings.window.title = "tictactics preview";
    engine::sdl::SdlBackend backend(settings);
    if (!backend.Create(host.GetEngine())) {
        spdlog::error("preview: no window could be opened");
        return 1;
    }
    const game::scene::MainScene& scene = host.Scene();
    // The grid must exist before the director runs, because Place reads the positions of its
    // cells.
    scene.gridGroupCtrl->InitGrids(rules::Const::NUM_OF_GRID_COLUMNS, rules::Const::NUM_OF_GRID_ROWS);
    auto director = std::make_unique<PreviewDirector>();
    // Both fields are filled before the behaviour is added, as its routine relies on them from the
    // start.
    director->scene = scene;
    director->screenshots = screenshots;
    // The new object takes ownership, so `director` is empty after this line and must not be used
    // again.
    host.GetEngine().CreateObject("Preview").AddBehaviour(std::move(director));
    // Returns when the loop ends, for example through the director's Quit after a screenshot run.
    host.Run(backend);
    backend.Shutdown();
    return 0;
}
