// tictactics-overlay-shots: draws the overlay's screens over the game's scene (the board with a fresh
// match's units in their hands) with the desktop backend and saves each as a PNG, to look at the
// layout in both languages without playing (SDL_VIDEODRIVER=offscreen works).
#include <fmt/core.h>
#include <CLI/CLI.hpp>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/AudioSource.h"
#include "engine/Dropdown.h"
#include "engine/Engine.h"
#include "engine/InputField.h"
#include "engine/StringTables.h"
#include "engine/Typewriter.h"
#include "engine/sdl/SdlBackend.h"
#include "game/EffectGroupCtrl.h"
#include "game/FriendDialog.h"
#include "game/GameHost.h"
#include "game/GridGroupCtrl.h"
#include "game/Localization.h"
#include "game/MatchPanels.h"
#include "game/OverlayCanasCtrl.h"
#include "game/PlayerCtrl.h"
#include "game/PlayerGroupCtrl.h"
#include "game/scene/MainScene.h"
#include "game/scene/OverlayScene.h"
#include "records/HistorySet.h"
#include "rules/Const.h"
#include "rules/GameState.h"
#include "rules/Random.h"

namespace {

using game::OverlayCanasCtrl;
using C = game::OverlayCanasCtrl;

// Looks the key up in the language selected at the time of the call, so it belongs inside a shot's
// prepare function, which runs after the locale is set. A key that is not found gives an empty
// string, which shows as a blank text in the picture instead of stopping the run.
std::string Text(const char* key, std::vector<engine::FormatArg> args = {}) {
    return game::Localization::GetLocalizedString("GameText", key, args).value_or("");
}

// One picture: the name becomes the file's name, and prepare brings the overlay into the state to
// be drawn. Without an effect, the scene is drawn with all effects hidden.
struct Shot {
    const char* name;
    const char* locale;
    std::function<void(OverlayCanasCtrl&)> prepare;
    std::optional<std::string_view> effect = std::nullopt;
};

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"Saves a PNG of each overlay screen in English and Japanese"};
    std::string out = "overlay-shots";
    std::string assets;
    app.add_option("--out", out, "Folder for the PNG files");
    app.add_option("--assets", assets,
                   "The assets folder (string tables; default: found as the game finds it)");
    engine::sdl::SdlBackend::Settings settings;
    settings.window.title = "tictactics overlay shots";
    app.add_option("--width", settings.window.width, "Window width in pixels");
    app.add_option("--height", settings.window.height, "Window height in pixels");
    app.add_option("--notch", settings.notchInset, "Pixels of a simulated notch at the top");
    CLI11_PARSE(app, argc, argv);
    std::filesystem::create_directories(out);

    game::GameHost::Options options;
    options.assets = assets;
    // The host is built without its controller, as the shots below call the overlay's methods
    // themselves.
    options.controller = false;
    game::GameHost host(options);
    engine::Engine& engine = host.GetEngine();
    engine::StringTables& tables = host.Tables();
    const game::scene::MainScene& scene = host.Scene();
    engine::sdl::SdlBackend backend(settings);
    // The window comes first; if it cannot be created the run ends with code 1 and no picture is
    // written.
    if (!backend.Create(engine))
        return 1;
    scene.gridGroupCtrl->InitGrids(rules::Const::NUM_OF_GRID_COLUMNS, rules::Const::NUM_OF_GRID_ROWS);
    // A fixed seed deals the same units on each run, so pictures from two runs can be compared.
    rules::Random random(7);
    rules::GameState state(random);
    scene.playerGroupCtrl->InitPlayers(state.Players, nullptr);
    // The first unit in each hand gets the battle pose and the others the normal one. A unit
    // without a view is skipped.
    for (const auto& unit : state.Players)
        if (auto* view = scene.playerGroupCtrl->GetPlayerCtrl(unit))
            view->SetAnimation(
                state.IsFirstInHand(unit) ? game::AnimationName::IdleBattle : game::AnimationName::IdleNormal,
                state.IsFirstInHand(unit) ? 0.45f : 0.3f);
    // The shots' functions hold these by reference. They are called only from the loop at the end
    // of main, while everything they refer to is still alive.
    auto& overlay = scene.overlay;
    auto& ctrl = *overlay.overlayCanvasCtrl;

    // The names here are the keys used for the lookups below. Two entries are left without
    // results, and the others run from one digit to four, so the history table shows columns of
    // different widths.
    records::HistorySet histories({"Normal", "Very Hard", "Nightmare", "Master", "Multi Play"});
    histories["Normal"].SetWin(12);
    histories["Normal"].SetLose(3);
    histories["Very Hard"].SetWin(4);
    histories["Very Hard"].SetLose(2);
    histories["Multi Play"].SetWin(1234);
    histories["Multi Play"].SetLose(987);

    // The starting point of the shots over the title menu. It sets the nickname and rating anew
    // each time, because all shots share one overlay and an earlier one may have changed them.
    auto title = [&](OverlayCanasCtrl& c) {
        c.SetLv(1);
        c.SetNickname("Alice");
        c.SetRating(1532);
        c.SetUnmute(true);
        c.SetMultiPlayNotice(true);
        // The first argument is what goes away and the second what appears; passing all groups
        // first clears whatever the shot before left open.
        c.TransitCanvasGroup(C::CANVAS_GROUP_ALL, C::CANVAS_GROUP_TITLE_MENU);
    };
    // The starting point of the online match shots, with the player's clock at 4.6 of 20 seconds
    // and the opponent's still full.
    auto battle = [&](OverlayCanasCtrl& c) {
        c.TransitCanvasGroup(C::CANVAS_GROUP_ALL, C::CANVAS_GROUP_BATTLE_INFO);
        c.ShowNicknames("Alice", "Bob");
        c.ShowRatings("1532", "1498");
        c.ShowTime(rules::Player::TEAM::PLAYER, 4.6f, 20.0f);
        c.ShowTime(rules::Player::TEAM::ENEMY, 20.0f, 20.0f);
    };
    // The shots run in this order on the same overlay, so what one sets stays until it is changed.
    // Each function therefore begins with a transition from all groups, either its own or the one
    // in title or battle. A new shot should do the same.
    const std::vector<Shot> shots{
        {"title_en", "en", title, game::EffectGroupCtrl::EFFECT_BLOSSOM},
        {"title_ja", "ja", title, game::EffectGroupCtrl::EFFECT_BLOSSOM},
        {"title_typing_ja", "ja",
         [&](OverlayCanasCtrl& c) {
             title(c);
             c.SetNickname("たろう");
             // Focus comes after the name is set, so the field is pictured in the middle of
             // typing. The loop ends the edit before the next shot.
             overlay.root->Find(game::OverlayPaths::NICKNAME)->GetBehaviour<engine::InputField>()->Focus();
         }},
        {"title_level_list_en", "en",
         [&](OverlayCanasCtrl& c) {
             title(c);
             // Opens the list over the finished title menu; the loop closes it again before the
             // next shot.
             overlay.root->Find(game::OverlayPaths::LEVEL)->GetBehaviour<engine::Dropdown>()->Show();
         }},
        {"history_en", "en",
         [&](OverlayCanasCtrl& c) {
             c.ShowHistory(histories);
             c.TransitCanvasGroup(C::CANVAS_GROUP_ALL, C::CANVAS_GROUP_HISTORY);
         }},
        {"battle_en", "en", battle},
        {"battle_away_en", "en",
         [&](OverlayCanasCtrl& c) {
             battle(c);
             c.ShowOpponentAway(7);
         }},
        {"battle_away_ja", "ja",
         [&](OverlayCanasCtrl& c) {
             battle(c);
             c.ShowOpponentAway(7);
         }},
        {"battle_single_ja", "ja",
         [&](OverlayCanasCtrl& c) {
             c.TransitCanvasGroup(C::CANVAS_GROUP_ALL, C::CANVAS_GROUP_BATTLE_INFO);
             c.ShowNicknames("Alice", "AI (VH)");
             // Ratings and clocks have to be cleared explicitly, since the match shots before this
             // one filled them in.
             c.ShowRatings(std::nullopt, std::nullopt);
             c.ShowTime(rules::Player::TEAM::PLAYER, std::nullopt, std::nullopt);
             c.ShowTime(rules::Player::TEAM::ENEMY, std::nullopt, std::nullopt);
         }},
        {"result_en", "en",
         [&](OverlayCanasCtrl& c) {
             battle(c);
             c.ShowGameEnd(Text("WIN"), Text("RESULT_WIN_THREE_MARKS"), "Very Hard", histories["Very Hard"]);
             // With nothing given to hide, the match information stays up behind the result panel.
             c.TransitCanvasGroup(std::nullopt, C::CANVAS_GROUP_GAME_END);
         },
         game::EffectGroupCtrl::EFFECT_CONFETTI},
        {"result_ja", "ja",
         [&](OverlayCanasCtrl& c) {
             battle(c);
             c.ShowGameEnd(Text("LOSE"), Text("RESULT_LOSE_THREE_MARKS"), "Multi Play",
                           histories["Multi Play"]);
             // A fall from 1500 to 1484, so the change shown is a loss of 16.
             c.ShowRatingChange(game::RatingChangeText(1500, 1484));
             c.TransitCanvasGroup(std::nullopt, C::CANVAS_GROUP_GAME_END);
         }},
        {"result_online_en", "en",
         [&](OverlayCanasCtrl& c) {
             battle(c);
             c.ShowGameEnd(Text("WIN"), Text("RESULT_WIN_THREE_MARKS"), "Multi Play",
                           histories["Multi Play"]);
             // A rise of 16, the counterpart of the loss in the shot before.
             c.ShowRatingChange(game::RatingChangeText(1500, 1516));
             game::ShowRematchRow(c, true, true, Text("REMATCH_OFFERED"));
             c.TransitCanvasGroup(std::nullopt, C::CANVAS_GROUP_GAME_END);
         },
         game::EffectGroupCtrl::EFFECT_CONFETTI},
        {"friend_choose_en", "en",
         [&](OverlayCanasCtrl& c) {
             title(c);
             game::ShowFriendDialog(c, game::FRIEND_STEP::CHOOSE);
         }},
        {"friend_code_en", "en",
         [&](OverlayCanasCtrl& c) {
             title(c);
             // This shot passes a join link along with the code, and the Japanese one below leaves
             // it out, so both forms of the waiting step are pictured.
             game::ShowFriendDialog(c, game::FRIEND_STEP::WAITING, std::nullopt, "K7MP9Q",
                                    "http://192.168.1.20:8080/?join=K7MP9Q");
         }},
        {"friend_code_ja", "ja",
         [&](OverlayCanasCtrl& c) {
             title(c);
             game::ShowFriendDialog(c, game::FRIEND_STEP::WAITING, std::nullopt, "K7MP9Q");
         }},
        {"friend_enter_en", "en",
         [&](OverlayCanasCtrl& c) {
             title(c);
             game::ShowFriendDialog(c, game::FRIEND_STEP::ENTER);
             // Four characters in lower case, where the codes in the shots above have six, so the
             // field is seen partly filled.
             overlay.root->Find(game::OverlayPaths::FRIEND_CODE_FIELD)
                 ->GetBehaviour<engine::InputField>()
                 ->SetText("k7mp");
         }},
        {"dialog_exit_en", "en",
         [&](OverlayCanasCtrl& c) {
             battle(c);
             // The buttons get empty handlers because no input is sent here and nothing presses
             // them.
             c.SetTextOn2ButtonDialog(
                 Text("EXIT_DETAIL"), Text("CANCEL"), [] {}, Text("EXIT"), [] {});
             c.TransitCanvasGroup(std::nullopt, C::CANVAS_GROUP_2BUTTON_DIALOG);
         }},
        {"dialog_notice_ja", "ja",
         [&](OverlayCanasCtrl& c) {
             title(c);
             c.SetTextOn1ButtonDialog(Text("MULTI_PLAY_NOTIFIACATION_DETAIL"), Text("CLOSE"), [] {});
             // Here the title menu is named as the group to hide, so the dialog replaces it. The
             // dialogs over a match pass nothing and keep the match information behind them.
             c.TransitCanvasGroup(C::CANVAS_GROUP_TITLE_MENU, C::CANVAS_GROUP_1BUTTON_DIALOG);
         }},
        {"dialog_invite_ja", "ja",
         [&](OverlayCanasCtrl& c) {
             battle(c);
             // The 3 is the argument for the placeholder in the localized text.
             c.SetTextOn2ButtonDialog(
                 Text("INVITE_OTHERS_TO_MULTI_PLAY", {3}), Text("CANCEL"), [] {}, Text("MULTI_PLAY"), [] {});
             c.TransitCanvasGroup(std::nullopt, C::CANVAS_GROUP_2BUTTON_DIALOG);
         }},
        {"dialog_license_en", "en",
         [&](OverlayCanasCtrl& c) {
             title(c);
             // The sentence is given directly rather than through a key, so only the button's
             // label follows the locale.
             c.SetTextOn1ButtonDialog(
                 "This software is using M+ FONTS, licensed under SIL Open Font License.", Text("CLOSE"),
                 [] {});
             c.TransitCanvasGroup(C::CANVAS_GROUP_TITLE_MENU, C::CANVAS_GROUP_1BUTTON_DIALOG);
         }},
        {"tutorial_en", "en",
         [&](OverlayCanasCtrl& c) {
             c.TransitCanvasGroup(C::CANVAS_GROUP_ALL, C::CANVAS_GROUP_TUTORIAL);
             auto* typewriter =
                 overlay.root->Find(game::OverlayPaths::TUTORIAL_TEXT)->GetBehaviour<engine::Typewriter>();
             typewriter->SetText(Text("TUTORIAL_4"));
             // Skips the letter-by-letter display so that the picture holds the whole page. It has
             // to follow SetText, which gives it the text to show.
             typewriter->ShowAll();
         }},
        {"tutorial_ja", "ja",
         [&](OverlayCanasCtrl& c) {
             c.TransitCanvasGroup(C::CANVAS_GROUP_ALL, C::CANVAS_GROUP_TUTORIAL);
             auto* typewriter =
                 overlay.root->Find(game::OverlayPaths::TUTORIAL_TEXT)->GetBehaviour<engine::Typewriter>();
             typewriter->SetText(Text("TUTORIAL_1"));
             typewriter->ShowAll();
         }},
    };

    for (const auto& shot : shots) {
        // Undoes what a shot may have left open beyond its canvas group: the level list here and
        // the nickname edit on the next line.
        overlay.root->Find(game::OverlayPaths::LEVEL)->GetBehaviour<engine::Dropdown>()->Hide();
        overlay.root->Find(game::OverlayPaths::NICKNAME)->GetBehaviour<engine::InputField>()->EndEdit();
        // Must come before prepare, whose calls to Text read the selected language at that moment.
        tables.SetSelectedLocale(shot.locale);
        // Effects keep running from shot to shot, so they are all stopped before the one this shot
        // wants is started.
        scene.effectGroupCtrl->HideEffect(game::EffectGroupCtrl::EFFECT_ALL);
        if (shot.effect)
            scene.effectGroupCtrl->ShowEffect(*shot.effect);
        shot.prepare(ctrl);
        // 90 steps of 1/60 s are 1.5 s of game time however fast the machine draws, so animations
        // reach the same point on each run.
        for (int i = 0; i < 90; ++i)  // past the 0.5 s fades, with the effects under way
            host.Step(backend, 1.0f / 60.0f);
        const std::string path = (std::filesystem::path(out) / (std::string(shot.name) + ".png")).string();
        // This only asks for the picture; the step after it draws the frame that is saved. Without
        // that step the next shot's changes would come first, and the last shot would not be drawn
        // at all.
        engine.RequestCapture(path);
        host.Step(backend, 1.0f / 60.0f);
        fmt::print("{}\n", path);
    }
    return 0;
}
