// tictactics-play-shots: plays the game as a person meets it, on the desktop backend, and saves a PNG
// at each step (title, first-play question, a drag, the result, history, licence, every tutorial
// page, the exit question): the README's how-to-play pictures come from here, and it is a quick
// look at the whole flow without playing (SDL_VIDEODRIVER=offscreen works).
#include <fmt/core.h>
#include <CLI/CLI.hpp>

#include <filesystem>
#include <optional>
#include <string>

#include "engine/Engine.h"
#include "engine/Input.h"
#include "engine/SceneObject.h"
#include "engine/sdl/SdlBackend.h"
#include "game/AutoPlayer.h"
#include "game/GameHost.h"
#include "game/MainSceneCtrl.h"
#include "game/OverlayCanasCtrl.h"
#include "game/ReviewCtrl.h"
#include "game/scene/OverlayScene.h"
#include "game/tutorial/OverviewTutorial.h"
#include "game/tutorial/TutorialCtrl.h"

namespace {

using game::MainSceneCtrl;

class Player {
  public:
    Player(game::GameHost& game, engine::sdl::SdlBackend& backend, std::filesystem::path out)
        : engine(game.GetEngine()), backend(backend), game(game), out(std::move(out)) {}

    void Frame() { game.Step(backend, 1.0f / 60.0f); }
    void Seconds(double seconds) {
        for (int i = 0; i < static_cast<int>(seconds * 60.0); ++i) {
            Frame();
        }
    }
    void Shot(const std::string& name) {
        engine.RequestCapture((out / (name + ".png")).string());
        Frame();
        fmt::print("{}\n", (out / (name + ".png")).string());
    }
    // Text typed and keys pressed as a keyboard would, delivered in one frame.
    void Type(const std::string& text, std::initializer_list<engine::Key> keys = {}) {
        engine::InputEvent typed;
        typed.type = engine::InputEvent::Type::Text;
        typed.text = text;
        engine.GetInput().PushEvent(typed);
        for (const engine::Key key : keys) {
            for (const auto type : {engine::InputEvent::Type::KeyDown, engine::InputEvent::Type::KeyUp}) {
                engine::InputEvent event;
                event.type = type;
                event.key = key;
                engine.GetInput().PushEvent(event);
            }
        }
        Frame();
    }
    void Tap(glm::vec2 point) {
        for (const auto type : {engine::InputEvent::Type::PointerMove, engine::InputEvent::Type::PointerDown,
                                engine::InputEvent::Type::PointerUp}) {
            engine::InputEvent event;
            event.type = type;
            event.position = point;
            engine.GetInput().PushEvent(event);
        }
        Frame();
    }
    bool Press(std::string_view path) {
        const auto point = game::AutoPlayer::ElementScreenPoint(*game.Scene().overlay.root, path);
        if (!point) {
            fmt::print(stderr, "not shown: {}\n", path);
            return false;
        }
        Tap(*point);
        return true;
    }

    engine::Engine& engine;
    engine::sdl::SdlBackend& backend;
    game::GameHost& game;
    std::filesystem::path out;
};

void Tour(Player& p, int level, uint64_t seed) {
    MainSceneCtrl& ctrl = *p.game.Ctrl();
    p.Seconds(1.7);
    p.Shot("01_title");
    // A name mixing Latin, kana, Greek and an emoticon, typed past the field's 16 characters.
    p.Press(game::OverlayPaths::NICKNAME);
    p.Type("Aki あΩλ😀 Nightmare fan");
    p.Seconds(0.3);
    p.Shot("01_nickname_full");
    p.Type("", {engine::Key::Return});
    p.Press(game::OverlayPaths::SINGLE_PLAY);
    p.Seconds(0.7);
    p.Shot("02_first_play_question");
    p.Press("2BtnDialog/Panel/Button1");
    p.Seconds(1.0);
    p.Shot("03_match_start");
    p.Press(game::OverlayPaths::HINT);
    p.Seconds(0.5);
    p.Shot("03_hint");  // the Very Hard search's move: its unit ringed, its cell marked

    // The person's side plays the same moves every run too.
    p.game.StartAutoplay({.level = level,
                          .matches = 1,
                          .online = false,
                          .seed = seed,
                          .joinCode = {},
                          .capture = {},
                          .onFinished = [] {}});
    bool dragShown = false;
    for (int frame = 0; ctrl.scene != MainSceneCtrl::SCENE::GAME_END && frame < 60 * 600; ++frame) {
        p.Frame();
        if (!dragShown && frame > 30 && p.engine.GetInput().PrimaryPointerPressed()) {
            p.Seconds(0.15);  // half way over the board
            p.Shot("04_dragging");
            dragShown = true;
        }
    }
    p.Seconds(0.9);
    p.Shot("05_deciding_move");  // the last move has landed, its line is marked, the panel not yet up
    const engine::SceneObject* panel =
        p.game.Scene().overlay.root->FindChild(game::OverlayCanasCtrl::CANVAS_GROUP_GAME_END);
    for (int frame = 0; !panel->ActiveSelf() && frame < 60 * 5; ++frame) {
        p.Frame();
    }
    p.Seconds(0.7);
    p.Shot("05_result");
    p.game.StopAutoplay();
    p.Press(game::OverlayPaths::VIEW_BOARD);
    p.Seconds(0.7);
    p.Shot("05_view_board");  // the panel put aside until the next tap
    p.Tap({270.0f, 480.0f});
    p.Seconds(0.7);

    // The review of the match just played: its start, then a turning move if the computer found one
    // (with its better move ringed), else the last move.
    p.Press(game::OverlayPaths::REVIEW);
    p.Seconds(2.0);
    p.Shot("05_review_start");
    game::ReviewCtrl& review = *ctrl.reviewCtrl;
    size_t target = review.Current()->Steps();
    for (size_t s = 0; s < review.Current()->Steps(); ++s) {
        if (review.Current()->IsTurning(s)) {
            target = s + 1;
            break;
        }
    }
    review.StepTo(target - 1);
    p.Press(std::string(game::OverlayPaths::REVIEW_GROUP) + "/" + game::ReviewCtrl::NEXT);
    p.Seconds(1.5);
    p.Shot("05_review_move");
    if (p.Press(std::string(game::OverlayPaths::REVIEW_GROUP) + "/" + game::ReviewCtrl::SHOW_BEST)) {
        p.Seconds(0.5);
        p.Shot("05_review_best");
    }
    p.Press(std::string(game::OverlayPaths::REVIEW_GROUP) + "/" + game::ReviewCtrl::CLOSE);
    p.Seconds(1.0);

    p.Press(game::OverlayPaths::HOME);
    p.Seconds(1.0);
    p.Shot("05_title_after_match");  // the last match's units stay behind the menu
    p.Press(game::OverlayPaths::HISTORY);
    p.Seconds(0.7);
    p.Shot("06_history");
    p.Press(game::OverlayPaths::HISTORY_BACK);
    p.Seconds(0.7);
    p.Press(game::OverlayPaths::LICENSE);
    p.Seconds(0.7);
    p.Shot("07_licence");
    p.Press("1BtnDialog/Panel/Button1");
    p.Seconds(0.7);

    p.Press(game::OverlayPaths::TUTORIAL);
    auto& tutorial = dynamic_cast<game::OverviewTutorial&>(*p.game.Tutorial()->tutorials.at(0));
    for (int page = 0; page < game::OverviewTutorial::MAX_PAGE; ++page) {
        for (int frame = 0; !(tutorial.textShowed && tutorial.pageShowed) && frame < 60 * 30; ++frame) {
            p.Frame();
        }
        p.Seconds(0.4);
        p.Shot(fmt::format("08_tutorial_{}", page + 1));
        p.Tap({270.0f, 300.0f});
    }
    p.Seconds(1.0);
    p.Press(game::OverlayPaths::SINGLE_PLAY);
    p.Seconds(1.0);
    p.Press(game::OverlayPaths::EXIT);
    p.Seconds(0.7);
    p.Shot("09_exit_question");
    p.Press("2BtnDialog/Panel/Button2");
    p.Seconds(1.0);
    p.Shot("10_title_after_quit");  // with a word of the loss booked
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App cli{"tictactics-play-shots: PNGs of the game's flow, played through its own input"};
    std::filesystem::path out;
    std::string lang = "en";
    int level = 0;
    uint64_t seed = 9;
    cli.add_option("out", out, "Folder for the PNGs (and a fresh save)")->required();
    cli.add_option("--lang", lang, "Language: en or ja")->check(CLI::IsMember({"en", "ja"}));
    cli.add_option("--level", level, "Level of the computer that plays the person's side (3 is Master)")
        ->check(CLI::Range(0, 3));
    cli.add_option("--seed", seed, "Seed of the matches");
    CLI11_PARSE(cli, argc, argv);

    std::filesystem::create_directories(out);
    std::filesystem::remove_all(out / "save");
    game::GameHost::Options options;
    options.dataDir = out / "save";
    options.seed = seed;
    options.relayAddress = net::DEFAULT_SERVER_ADDRESS;  // the online button shown as a player has it
    options.systemLanguage = [lang]() -> std::optional<std::string> { return lang; };
    game::GameHost game(options);
    engine::sdl::SdlBackend::Settings settings;
    settings.window.title = game::GameHost::APPLICATION;
    engine::sdl::SdlBackend backend(settings);
    if (!backend.Create(game.GetEngine())) {
        return 1;
    }
    Player player(game, backend, out);
    Tour(player, level, seed);
    backend.Shutdown();
    return 0;
}
