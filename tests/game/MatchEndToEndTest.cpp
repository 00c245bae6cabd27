// The whole game, headless, played through pointer input at the screen positions of controls, units
// and cells: a single-play match from the title to the result and back, illegal drops, quitting, a
// failing opponent, the first-play question and the tutorial's pages.
#include <gtest/gtest.h>

#include <list>
#include <map>
#include <stdexcept>
#include <thread>

#include "GameHarness.h"
#include "ai/AlphaBetaPlayerAI.h"
#include "ai/Levels.h"
#include "engine/AudioSource.h"
#include "engine/Dropdown.h"
#include "engine/Typewriter.h"
#include "game/DragDrop3D.h"
#include "game/EffectGroupCtrl.h"
#include "game/GridCtrl.h"
#include "game/GridGroupCtrl.h"
#include "game/Localization.h"
#include "game/Notices.h"
#include "game/scene/OverlayScene.h"
#include "game/tutorial/OverviewTutorial.h"
#include "game/tutorial/TutorialCtrl.h"
#include "rules/Const.h"

namespace game::test {
namespace {

using SCENE = MainSceneCtrl::SCENE;
using TEAM = rules::Player::TEAM;

// A missing key turns into "?", so a comparison fails with a readable text instead of an exception
// from an empty optional.
std::string Localized(const char* key) {
    return Localization::GetLocalizedString(MainSceneCtrl::STRING_TABLE_NAME, key).value_or("?");
}

// From the title, through the first-play question ("NO"), into a single-play match.
void StartFirstMatch(GameHarness& game) {
    // A failed ASSERT in this helper returns from the helper alone; the calling test carries on
    // with whatever state was reached.
    game.ReachTitle();
    game.Press(OverlayPaths::SINGLE_PLAY);
    ASSERT_TRUE(
        game.StepUntil([&] { return game.Shown(OverlayCanasCtrl::CANVAS_GROUP_2BUTTON_DIALOG); }, 2.0));
    game.StepSeconds(0.6);
    EXPECT_EQ(game.TextOf("2BtnDialog/Text"), Localized("PLAY_OR_TUTORIAL"));
    game.Press("2BtnDialog/Panel/Button1");  // "NO"
    // The opponent may have the first move, so this wait can include its whole turn. On success
    // the caller always starts on the person's turn.
    ASSERT_TRUE(game.StepUntil([&] { return game.Ctrl().scene == SCENE::PLAYER_TURN; }, 10.0));
    game.StepSeconds(0.6);
}

// The person's drag for the best depth-1 action, as its unit and target cell.
std::pair<PlayerCtrl*, rules::Point> PersonsChoice(GameHarness& game) {
    // The search gets the same arguments each time, so a test with a fixed game seed plays the
    // same moves on each run.
    ai::AlphaBetaPlayerAI search(1, 7);
    const auto action = search.Proc(*game.Ctrl().gameState);
    // A null view stands for "no action found"; the cell next to it means nothing in that case.
    if (!action) {
        return {nullptr, {}};
    }
    // The action's Player refers to a unit of the match's own state, which is how its view can be
    // found. The target is returned by value and does not depend on the action, which ends with
    // this function.
    return {game.ViewOf(*action->Player), action->To()};
}

bool AnyDraggable(GameHarness& game) {
    for (PlayerCtrl* view : game.host.Scene().playerGroupCtrl->playerCtrlList) {
        // The opponent's units carry no handler, so null is normal here; a handler that is present
        // but disabled does not count as draggable either.
        if (auto* dragDrop = view->Object().GetBehaviour<DragDrop3D>(); dragDrop && dragDrop->Enabled()) {
            return true;
        }
    }
    return false;
}

class MatchEndToEnd : public ::testing::Test {
  protected:
    // The test framework builds a new fixture for each test, so records and settings saved by one
    // test do not reach the next.
    SaveDir dir;
};

// The person's moves come from a search of depth 1 and the opponent's from the game itself. Since
// either side may win, the later checks are derived from the result instead of assuming one.
TEST_F(MatchEndToEnd, AWholeSinglePlayMatchFromTheTitleToTheResultAndBackHome) {
    GameHarness game(dir.path, 11);
    StartFirstMatch(game);
    MainSceneCtrl& ctrl = game.Ctrl();
    EXPECT_EQ(ctrl.histories["Normal"].Lose(), 1);  // booked at the start
    EXPECT_EQ(game.TextOf("BattleInfo/Player2/Info/NameAndRating/Name/Text"), "AI (Norm)");
    // The provisional loss must already be in the stored data before the first move, not just in
    // memory.
    EXPECT_EQ(game.Stored()->at("histories").at("histories").at("Normal").at("lose"), 1);

    int turnsPlayed = 0;
    int opponentTurnFrames = 0;
    int draggableInOpponentTurn = 0;
    int inputOffInOpponentTurn = 0;  // the ✕ stays at hand
    // The counters are filled from inside the waiting loops, once per frame, and checked after the
    // match. That covers the frames of the opponent's turns, which the test body would otherwise
    // skip over.
    const auto watch = [&] {
        if (ctrl.scene == SCENE::OPPOSITE_TURN) {
            ++opponentTurnFrames;
            inputOffInOpponentTurn += game.InputOn() ? 0 : 1;
            draggableInOpponentTurn += AnyDraggable(game) ? 1 : 0;
        }
    };
    // The bound keeps a match that never ends from hanging the test; the ASSERT on the scene after
    // the loop then reports it.
    for (int turn = 0; turn < 200 && ctrl.scene != SCENE::GAME_END; ++turn) {
        ASSERT_TRUE(game.StepUntil(
            [&] {
                return ctrl.scene == SCENE::GAME_END || (ctrl.scene == SCENE::PLAYER_TURN && game.InputOn());
            },
            30.0, watch));
        // The wait also ends when the opponent's move has decided the match, and then there is no
        // turn left to play.
        if (ctrl.scene == SCENE::GAME_END) {
            break;
        }
        game.StepSeconds(0.6);  // the views settle where the last turn sent them
        const auto [view, to] = PersonsChoice(game);
        ASSERT_NE(view, nullptr);
        // The stack grows with each position reached, so its size serves as a turn counter. An
        // accepted drop makes it larger than before; a refused one leaves it as it was, and the
        // wait below runs out.
        const size_t turnsBefore = ctrl.gameState->StateHashStack().size();
        game.Drag(*view, to);
        ASSERT_TRUE(game.StepUntil(
            [&] { return ctrl.gameState->StateHashStack().size() > turnsBefore || ctrl.gameState->Result; },
            5.0, watch))
            << "the drop was not taken";
        watch();  // the frame of the drop: the opponent's turn has begun
        ++turnsPlayed;
    }
    ASSERT_EQ(ctrl.scene, SCENE::GAME_END);
    // The zero counts below would mean nothing if the opponent never had a turn, so the match must
    // have had some length and the watcher must have seen frames of the opponent's turns.
    EXPECT_GT(turnsPlayed, 2);
    EXPECT_GT(opponentTurnFrames, 0);
    EXPECT_EQ(draggableInOpponentTurn, 0);
    EXPECT_EQ(inputOffInOpponentTurn, 0);
    for (PlayerCtrl* view : game.host.Scene().playerGroupCtrl->playerCtrlList) {
        if (auto* dragDrop = view->Object().GetBehaviour<DragDrop3D>()) {
            EXPECT_FALSE(dragDrop->Enabled()) << "a unit behind the result panel is still draggable";
        }
    }

    // Units still in hand are left out: the bar is required once a unit has been placed.
    for (const rules::Player& unit : ctrl.gameState->Players) {
        if (unit.Status != rules::Player::STATUS::HAND) {
            EXPECT_TRUE(game.ViewOf(unit)->hpBarCanvas->ActiveSelf())
                << "a unit on the board without its bar";
        }
    }
    EXPECT_EQ(ctrl.rating, MainSceneCtrl::DEFAULT_RATING);  // single play never rates

    const rules::GameResult result = *ctrl.gameState->Result;
    const records::HistorySet::History& normal = ctrl.histories["Normal"];
    // A result without a team is a draw. The match began with one loss booked, so a win turns 0
    // wins and 1 loss into 1 and 0, a draw takes the loss back and leaves 0 and 0, and a defeat
    // keeps 0 and 1.
    const bool won = result.Team == TEAM::PLAYER;
    const bool draw = !result.Team;
    EXPECT_EQ(normal.Win(), won ? 1 : 0);
    EXPECT_EQ(normal.Lose(), won || draw ? 0 : 1);
    // Memory and store are compared after the match too, so settling the record has to write it
    // out again.
    const auto stored = game.Stored()->at("histories").at("histories").at("Normal");
    EXPECT_EQ(stored.at("win"), normal.Win());
    EXPECT_EQ(stored.at("lose"), normal.Lose());

    // The scene changes before the panel appears, so the panel needs its own wait.
    ASSERT_TRUE(game.StepUntil([&] { return game.Shown(OverlayCanasCtrl::CANVAS_GROUP_GAME_END); }, 4.0));
    EXPECT_TRUE(game.InputOn());  // back with the panel
    game.StepSeconds(0.6);
    EXPECT_EQ(game.TextOf("GameEnd/Result"), Localized(won ? "WIN" : draw ? "DRAW" : "LOSE"));
    if (draw) {
        EXPECT_EQ(game.TextOf("GameEnd/Detail"), MainSceneCtrl::DRAW_DETAIL);
    }
    EXPECT_EQ(game.TextOf("GameEnd/Table/Row/Name/Text"), "Normal");
    EXPECT_EQ(game.TextOf("GameEnd/Table/Row/Win/Text"), std::to_string(normal.Win()));
    EXPECT_EQ(game.TextOf("GameEnd/Table/Row/Lose/Text"), std::to_string(normal.Lose()));
    // One win out of one game is "100.0%". A defeat is 0 of 1, and a draw leaves no counted games
    // at all, which must also read "0.0%" and not fail on a division by zero.
    EXPECT_EQ(game.TextOf("GameEnd/Table/Row/WPCT/Text"), won ? "100.0%" : "0.0%");

    game.Press(OverlayPaths::HOME);
    ASSERT_TRUE(game.StepUntil([&] { return !game.Shown(OverlayCanasCtrl::CANVAS_GROUP_GAME_END); }, 2.0));
    EXPECT_EQ(ctrl.scene, SCENE::TITLE);
    // Going home has to swap both groups: the title menu returns and the players' panels go.
    EXPECT_TRUE(game.Shown(OverlayCanasCtrl::CANVAS_GROUP_TITLE_MENU));
    EXPECT_FALSE(game.Shown(OverlayCanasCtrl::CANVAS_GROUP_BATTLE_INFO));

    // A second match no longer asks the first-play question.
    game.StepSeconds(0.6);
    game.Press(OverlayPaths::SINGLE_PLAY);
    // Either side may open the second match, so both turns are accepted; what matters is that a
    // match has started without a dialog in between.
    EXPECT_TRUE(game.StepUntil(
        [&] { return ctrl.scene == SCENE::PLAYER_TURN || ctrl.scene == SCENE::OPPOSITE_TURN; }, 1.0));
    EXPECT_FALSE(game.Shown(OverlayCanasCtrl::CANVAS_GROUP_2BUTTON_DIALOG));
}

// The level is chosen through the dropdown as a person would choose it, then followed to the
// places it must reach: the match's level, the opponent's name, the record in memory and the
// stored record.
TEST_F(MatchEndToEnd, TheChosenLevelNamesTheOpponentAndTakesTheProvisionalLoss) {
    struct Case {
        int level;
        const char* opponent;
        const char* record;
    };
    for (const Case& c :
         {Case{0, "AI (Norm)", "Normal"}, Case{1, "AI (VH)", "Very Hard"}, Case{2, "AI (NM)", "Nightmare"}}) {
        // Each level gets its own save, so the loss count of 1 comes from this match alone.
        SaveDir save;
        GameHarness game(save.path, 5);
        game.ReachTitle();
        game.Ctrl().histories["Multi Play"].SetWin(1);  // some match was played before: no question
        // The value has to be set before the press, because the press starts the match with the
        // level chosen at that moment.
        game.Overlay().Find(OverlayPaths::LEVEL)->GetBehaviour<engine::Dropdown>()->SetValue(c.level);
        game.Press(OverlayPaths::SINGLE_PLAY);
        EXPECT_EQ(game.Ctrl().playingLv, c.level);
        EXPECT_EQ(game.TextOf("BattleInfo/Player2/Info/NameAndRating/Name/Text"), c.opponent);
        EXPECT_EQ(game.TextOf("BattleInfo/Player1/Info/NameAndRating/Rating/Text"), "-");
        EXPECT_EQ(game.TextOf("BattleInfo/Player2/Time/Text"), "No time limit");
        EXPECT_EQ(game.Ctrl().histories[c.record].Lose(), 1) << c.record;
        EXPECT_EQ(game.Stored()->at("histories").at("histories").at(c.record).at("lose"), 1) << c.record;
    }
}

TEST_F(MatchEndToEnd, TheSameSeedDealsTheSameMatches) {
    std::vector<std::vector<int>> deals;
    for (int run = 0; run < 2; ++run) {
        SaveDir save;
        // Seed and steps are the same in both runs but the saves are separate, so the second run
        // cannot be influenced by the first one's records.
        GameHarness game(save.path, 42);
        StartFirstMatch(game);
        std::vector<int> deal{static_cast<int>(game.Ctrl().gameState->Turn)};
        for (const rules::Player& unit : game.Ctrl().gameState->Players) {
            // Type and hit points are packed into one number, so a type value of 2 with 3 hit
            // points gives 23. That stays unambiguous while hit points are below 10. The units'
            // order in the list is compared as well.
            deal.push_back(static_cast<int>(unit.Type) * 10 + unit.Hp);
        }
        deals.push_back(deal);
    }
    EXPECT_EQ(deals[0], deals[1]);
}

// The clip is checked right after each call, without a frame in between, so the change of music
// has to happen within the press or the call itself.
TEST_F(MatchEndToEnd, TheMusicFollowsTheScreens) {
    GameHarness game(dir.path, 11);
    game.ReachTitle();
    engine::AudioSource& music = *game.Ctrl().audioSource;
    ASSERT_TRUE(music.Clip());
    EXPECT_EQ(music.Clip()->name, "TitleMusic");
    EXPECT_TRUE(music.IsPlaying());
    game.Ctrl().histories["Normal"].SetWin(1);
    game.Press(OverlayPaths::SINGLE_PLAY);
    EXPECT_EQ(music.Clip()->name, "MatchMusic");
    // Called directly, this leaves the match without going through the question, which other tests
    // cover.
    game.Ctrl().OnExitGame();
    EXPECT_EQ(music.Clip()->name, "TitleMusic");
    const auto title = music.Clip();
    game.Ctrl().OnBackHome();  // already on the title music: not restarted
    // The same clip must still be set and playing after a second return to the title.
    EXPECT_EQ(music.Clip(), title);
    EXPECT_TRUE(music.IsPlaying());
}

// The attack has two timelines: the rules change as soon as the run is over, while the defeated
// unit's view stays until the animation has ended. The test steps to points on both sides of each
// change.
TEST_F(MatchEndToEnd, AnAttackChangesTheRulesAfterItsRunAndRemovesADefeatedViewAtTheEnd) {
    using STATUS = rules::Player::STATUS;
    using TYPE = rules::Player::TYPE;
    GameHarness game(dir.path, 11);
    game.ReachTitle();
    MainSceneCtrl& ctrl = game.Ctrl();
    // Slime beats mage: two hit points, and the mage at 2 is defeated.
    std::list<rules::Player> units{
        rules::Player(TEAM::PLAYER, TYPE::SLIME, {1, 0}, STATUS::ACTIVE),
        rules::Player(TEAM::PLAYER, TYPE::SKELTON, {2, 1}, STATUS::ACTIVE),
        rules::Player(TEAM::ENEMY, TYPE::MAGE, {0, 0}, STATUS::ACTIVE),
        rules::Player(TEAM::ENEMY, TYPE::SKELTON, {2, 2}, STATUS::ACTIVE),
    };
    // The list is slime, skeleton, mage, skeleton, so two steps from the start is the opponent's
    // mage.
    std::next(units.begin(), 2)->Hp = 2;
    ctrl.gameState = std::make_shared<rules::GameState>(units, TEAM::PLAYER);
    // The state was replaced behind the controller's back, so the views must be built again; those
    // on the board belong to the earlier units and ViewOf could not match them with the new ones.
    game.host.Scene().playerGroupCtrl->InitPlayers(ctrl.gameState->Players, &ctrl);
    game.Step();
    const rules::Player& mage = *std::next(ctrl.gameState->Players.begin(), 2);
    // The id is copied because the unit is removed from the list when it falls. After that the
    // reference above must not be used, and the state has to be asked by id.
    const std::string mageId = mage.Id;
    // The Ref turns false once the view is destroyed, so it can be tested later where a plain
    // pointer would dangle.
    engine::Ref<PlayerCtrl> mageView(game.ViewOf(mage));

    ctrl.Attack(0, TEAM::PLAYER, {0, 0}, true);  // the run first: nothing changes for 0.5 s
    // 0.4 s is still inside the run of 0.5 s, so the mage keeps its 2 hit points. The next 0.2 s
    // brings the total to 0.6 s, just past the point where the rules change.
    game.StepSeconds(0.4);
    EXPECT_EQ(mage.Hp, 2);
    game.StepSeconds(0.2);
    EXPECT_EQ(ctrl.gameState->FindPlayer(mageId), nullptr);  // the rules hold the result at once
    EXPECT_TRUE(mageView);                                   // while the board still shows the attack
    game.StepSeconds(4.0);
    EXPECT_FALSE(mageView);

    // Without the run the attack starts in the call.
    const rules::Player& skeleton = *std::next(ctrl.gameState->Players.begin(), 2);
    // With the mage gone the list is slime, skeleton, skeleton, so the same position now holds the
    // opponent's skeleton. This line makes sure of that before its hit points are read.
    ASSERT_EQ(skeleton.Type, TYPE::SKELTON);
    ctrl.Attack(1, TEAM::PLAYER, {2, 2}, false);
    // Skeleton against skeleton costs one hit point, where the slime's attack on the mage cost
    // two. No frame is run in between, so the rules must have changed inside the call.
    EXPECT_EQ(skeleton.Hp, rules::Const::MAX_HP - 1);
}

// A single-play match on the person's turn from the given units, their views on their cells.
void Arrange(GameHarness& game, std::list<rules::Player> units) {
    // A real match is started first, so that scene, records and turn handling are those of a
    // running match; its position is then replaced. The provisional loss booked at that start is
    // the one the tests count later.
    StartFirstMatch(game);
    MainSceneCtrl& ctrl = game.Ctrl();
    ctrl.gameState = std::make_shared<rules::GameState>(std::move(units), TEAM::PLAYER);
    // This must follow the new state and come before ViewOf below, which needs views made for
    // these units.
    game.host.Scene().playerGroupCtrl->InitPlayers(ctrl.gameState->Players, &ctrl);
    for (const rules::Player& unit : ctrl.gameState->Players) {
        // Units in hand keep the places InitPlayers gave them. Units on the board are put on their
        // cells here, half a unit above the cell's origin, and get the bar that a normal move
        // would have shown.
        if (unit.Status != rules::Player::STATUS::HAND) {
            const glm::vec3 cell =
                game.host.Scene().gridGroupCtrl->GetGridCtrl(unit.Pos())->Object().Position();
            game.ViewOf(unit)->SetPosition(cell + glm::vec3(0.0f, 0.5f, 0.0f));
            game.ViewOf(unit)->ShowHPBar(true);
        }
    }
    // Poses, drag handlers and highlights are derived from the state, so they are set again for
    // the new position; until then they would not fit the units just created.
    ctrl.SetAnimationsAndDD();
    game.StepSeconds(0.6);
}

bool Marked(GameHarness& game, rules::Point point) {
    // effectObj is empty on a cell without a highlight, so null simply means not marked.
    const engine::SceneObject* mark = game.host.Scene().gridGroupCtrl->GetGridCtrl(point)->effectObj.Get();
    // Just the start of the name is compared, so an addition at its end does not matter. Other
    // highlights on the cell do not count as a mark.
    return mark != nullptr && mark->Name().starts_with("MiddleQuadGold");
}

// The ✕ on the computer's turn: its question comes over the match, which goes on behind it; when the
// computer's move decides, the question goes and the result panel comes.
TEST_F(MatchEndToEnd, TheExitQuestionDuringTheComputersTurnGivesWayToItsDecidingMove) {
    using STATUS = rules::Player::STATUS;
    using TYPE = rules::Player::TYPE;
    GameHarness game(dir.path, 11);
    // The person's units will stand on {0,0}, {1,0} and {1,1}, which is no line. The opponent
    // holds {0,2} and {1,2}, so its skeleton going from {2,0} to {2,2} completes the row y = 2.
    // The diagonal through {1,1} is blocked by the person's move.
    Arrange(game, {
                      rules::Player(TEAM::PLAYER, TYPE::SLIME, {0, 0}, STATUS::ACTIVE),
                      rules::Player(TEAM::PLAYER, TYPE::MAGE, {1, 0}, STATUS::ACTIVE),
                      rules::Player(TEAM::PLAYER, TYPE::SKELTON, {0, 1}, STATUS::ACTIVE),
                      rules::Player(TEAM::ENEMY, TYPE::SLIME, {0, 2}, STATUS::ACTIVE),
                      rules::Player(TEAM::ENEMY, TYPE::MAGE, {1, 2}, STATUS::ACTIVE),
                      rules::Player(TEAM::ENEMY, TYPE::SKELTON, {2, 0}, STATUS::ACTIVE),
                  });
    MainSceneCtrl& ctrl = game.Ctrl();
    game.Drag(*game.ViewOf(*ctrl.gameState->GetPlayer({0, 1})), {1, 1});  // quiet; the computer can win
    ASSERT_TRUE(game.StepUntil([&] { return ctrl.scene == SCENE::OPPOSITE_TURN; }, 2.0));
    game.Press(OverlayPaths::EXIT);
    // The question has to appear within half a second, before the computer's move can end the
    // match.
    ASSERT_TRUE(
        game.StepUntil([&] { return game.Shown(OverlayCanasCtrl::CANVAS_GROUP_2BUTTON_DIALOG); }, 0.5));
    // No button of the question is pressed: the match has to go on and reach its end behind the
    // open dialog.
    ASSERT_TRUE(game.StepUntil([&] { return ctrl.scene == SCENE::GAME_END; }, 5.0));
    EXPECT_EQ(ctrl.gameState->Result->Team, TEAM::ENEMY);
    EXPECT_EQ(ctrl.gameState->Result->Type, rules::GameResult::TYPE::THREE_MARKS);
    ASSERT_TRUE(game.StepUntil([&] { return game.Shown(OverlayCanasCtrl::CANVAS_GROUP_GAME_END); }, 4.0));
    game.StepSeconds(0.6);
    // The dialog must not stay over the result panel, where its "Quit" would refer to a match that
    // is already over.
    EXPECT_FALSE(game.Shown(OverlayCanasCtrl::CANVAS_GROUP_2BUTTON_DIALOG));
    EXPECT_EQ(game.TextOf("GameEnd/Result"), Localized("LOSE"));
}

// The ✕ while the person's own attack plays out: the question comes, and Quit ends the match there.
TEST_F(MatchEndToEnd, TheExitQuestionOpensWhileThePersonsAttackPlaysOut) {
    using STATUS = rules::Player::STATUS;
    using TYPE = rules::Player::TYPE;
    GameHarness game(dir.path, 11);
    Arrange(game, {
                      rules::Player(TEAM::PLAYER, TYPE::SLIME, {0, 0}, STATUS::ACTIVE),
                      rules::Player(TEAM::PLAYER, TYPE::MAGE, {1, 0}, STATUS::ACTIVE),
                      rules::Player(TEAM::PLAYER, TYPE::SKELTON, {2, 2}, STATUS::ACTIVE),
                      rules::Player(TEAM::ENEMY, TYPE::SLIME, {0, 2}, STATUS::ACTIVE),
                      rules::Player(TEAM::ENEMY, TYPE::SKELTON, {1, 1}, STATUS::ACTIVE),
                      rules::Player(TEAM::ENEMY, TYPE::MAGE, {2, 0}, STATUS::ACTIVE),
                  });
    MainSceneCtrl& ctrl = game.Ctrl();
    game.Drag(*game.ViewOf(*ctrl.gameState->GetPlayer({1, 0})), {1, 1});  // mage on skeleton
    // The phase is read straight after the drag, without waiting: an accepted attack puts the
    // match into MY_ACTION at once, and that also takes the drag handlers away from the person's
    // units.
    ASSERT_EQ(ctrl.CurrentMatch()->Phase(), Match::PHASE::MY_ACTION);
    EXPECT_FALSE(AnyDraggable(game));
    game.Press(OverlayPaths::EXIT);
    ASSERT_TRUE(
        game.StepUntil([&] { return game.Shown(OverlayCanasCtrl::CANVAS_GROUP_2BUTTON_DIALOG); }, 0.5));
    EXPECT_EQ(ctrl.CurrentMatch()->Phase(), Match::PHASE::MY_ACTION) << "the attack still plays";
    game.StepSeconds(0.5);
    // Quit is pressed while the attack is still under way, so its remaining steps are pending when
    // the match ends.
    game.Press("2BtnDialog/Panel/Button2");  // "Quit"
    EXPECT_EQ(ctrl.scene, SCENE::TITLE);
    // The loss is the one booked at the start; quitting must not add a second.
    EXPECT_EQ(ctrl.histories["Normal"].Lose(), 1);
    // Two more seconds let anything left over from the attack come due. It must neither move the
    // scene away from the title nor set the match running again.
    game.StepSeconds(2.0);  // the attack's end changes nothing any more
    EXPECT_EQ(ctrl.scene, SCENE::TITLE);
    EXPECT_FALSE(ctrl.CurrentMatch()->Running());
}

// The checks follow the order a person sees: the unit glides to its cell, the line is marked, the
// panel comes after a moment. Scene and record, on the other hand, are settled in the frame of the
// drop.
TEST_F(MatchEndToEnd, TheWinningMoveEndsItsGlideAndItsLineIsMarkedBeforeThePanel) {
    using STATUS = rules::Player::STATUS;
    using TYPE = rules::Player::TYPE;
    GameHarness game(dir.path, 11);
    Arrange(game, {
                      rules::Player(TEAM::PLAYER, TYPE::SLIME, {0, 0}, STATUS::ACTIVE),
                      rules::Player(TEAM::PLAYER, TYPE::MAGE, {1, 0}, STATUS::ACTIVE),
                      rules::Player(TEAM::PLAYER, TYPE::SKELTON, {2, 2}, STATUS::ACTIVE),
                      rules::Player(TEAM::ENEMY, TYPE::SLIME, {0, 2}, STATUS::ACTIVE),
                      rules::Player(TEAM::ENEMY, TYPE::MAGE, {1, 2}, STATUS::ACTIVE),
                      rules::Player(TEAM::ENEMY, TYPE::SKELTON, {0, 1}, STATUS::ACTIVE),
                  });
    MainSceneCtrl& ctrl = game.Ctrl();
    // The third unit is the person's skeleton on {2,2}. With {0,0} and {1,0} already held, its
    // move to {2,0} completes the row.
    PlayerCtrl& mover = *game.ViewOf(*std::next(ctrl.gameState->Players.begin(), 2));
    // Dropped a little off the cell (completing the row y = 0), so that it glides onto it.
    const std::optional<glm::vec2> from = AutoPlayer::UnitScreenPoint(mover);
    ASSERT_TRUE(from);
    // The offset has to stay small enough for the drop to count for {2,0}, yet large enough to
    // leave a visible way to glide.
    game.DragScreen(*from, AutoPlayer::DropScreenPoint(mover, {2, 0}) + glm::vec2(30.0f, 20.0f));
    ASSERT_EQ(ctrl.scene, SCENE::GAME_END);
    ASSERT_EQ(ctrl.gameState->Result->Type, rules::GameResult::TYPE::THREE_MARKS);
    EXPECT_EQ(ctrl.histories["Normal"].Win(), 1) << "the record is settled at once";
    // In spite of its name, previousPosition holds the place the unit was last sent to, so it is
    // the end of the glide.
    const glm::vec3 target = mover.previousPosition;
    int glidingFrames = 0;
    while (glm::distance(mover.Object().Position(), target) > 1e-4f) {
        EXPECT_FALSE(game.Shown(OverlayCanasCtrl::CANVAS_GROUP_GAME_END))
            << "the panel while the unit glides";
        EXPECT_FALSE(game.InputOn());
        // The counter is raised inside the check, which bounds the loop: a unit that never arrives
        // fails after 60 frames instead of hanging.
        ASSERT_LT(++glidingFrames, 60);
        game.Step();
    }
    // More than ten frames show that the unit did glide. Had it jumped to the cell, the loop would
    // have ended at once and checked nothing.
    EXPECT_GT(glidingFrames, 10);
    game.StepSeconds(0.2);
    for (const rules::Point point : {rules::Point{0, 0}, rules::Point{1, 0}, rules::Point{2, 0}}) {
        EXPECT_TRUE(Marked(game, point)) << point.X << "," << point.Y;
    }
    // The winning unit came from {2,2}; the mark belongs to the completed line and not to the cell
    // it left.
    EXPECT_FALSE(Marked(game, {2, 2}));
    EXPECT_TRUE(mover.IsCurrentAnimatorStateName(AnimationName::Victory));
    EXPECT_FALSE(game.Shown(OverlayCanasCtrl::CANVAS_GROUP_GAME_END)) << "the line is shown for a moment";
    ASSERT_TRUE(game.StepUntil([&] { return game.Shown(OverlayCanasCtrl::CANVAS_GROUP_GAME_END); }, 2.0));
    EXPECT_TRUE(game.InputOn());
    EXPECT_EQ(game.TextOf("GameEnd/Result"), Localized("WIN"));

    // The next match starts on a board without the marks.
    game.StepSeconds(0.6);
    game.Press(OverlayPaths::NEXT_GAME);
    // Checked right after the press, so the marks have to be cleared as the new match is set up,
    // not some frames later.
    EXPECT_FALSE(Marked(game, {0, 0}));
}

// The match is decided here by the number of units rather than by a line, so the mark goes to the
// cell of the unit that fell, and the panel has to wait for the whole attack.
TEST_F(MatchEndToEnd, TheDecidingAttackPlaysOutAndTheFallenUnitsCellIsMarkedBeforeThePanel) {
    using STATUS = rules::Player::STATUS;
    using TYPE = rules::Player::TYPE;
    GameHarness game(dir.path, 11);
    // Slime beats mage: the mage at 2 falls, and the opponent is left with two units.
    std::list<rules::Player> units{
        rules::Player(TEAM::PLAYER, TYPE::SLIME, {1, 0}, STATUS::ACTIVE),
        rules::Player(TEAM::PLAYER, TYPE::SKELTON, {2, 1}, STATUS::ACTIVE),
        rules::Player(TEAM::PLAYER, TYPE::MAGE, {0, 2}, STATUS::ACTIVE),
        rules::Player(TEAM::ENEMY, TYPE::MAGE, {0, 0}, STATUS::ACTIVE),
        rules::Player(TEAM::ENEMY, TYPE::SKELTON, {2, 2}, STATUS::ACTIVE),
        rules::Player(TEAM::ENEMY, TYPE::SLIME, {1, 2}, STATUS::ACTIVE),
    };
    // The fourth unit is the opponent's mage on {0,0}. At 2 hit points it falls to a single attack
    // by the slime, which takes the opponent from three units to two.
    std::next(units.begin(), 3)->Hp = 2;
    Arrange(game, std::move(units));
    MainSceneCtrl& ctrl = game.Ctrl();
    engine::Ref<PlayerCtrl> victim(game.ViewOf(*std::next(ctrl.gameState->Players.begin(), 3)));
    game.Drag(*game.ViewOf(ctrl.gameState->Players.front()), {0, 0});
    int attackFrames = 0;
    // The victim's view being destroyed marks the end of the attack on screen. The loop runs frame
    // by frame to see that the panel stays away until then, and gives up after 600 frames.
    while (victim) {
        EXPECT_FALSE(game.Shown(OverlayCanasCtrl::CANVAS_GROUP_GAME_END)) << "the panel during the attack";
        ASSERT_LT(++attackFrames, 600);
        game.Step();
    }
    ASSERT_TRUE(ctrl.gameState->Result);
    EXPECT_EQ(ctrl.gameState->Result->Type, rules::GameResult::TYPE::NUM_OF_UNITS);
    // More than 60 frames show that the attack was really played out.
    EXPECT_GT(attackFrames, 60);
    game.StepSeconds(0.2);
    EXPECT_TRUE(Marked(game, {0, 0}));
    EXPECT_FALSE(game.Shown(OverlayCanasCtrl::CANVAS_GROUP_GAME_END));
    EXPECT_TRUE(game.StepUntil([&] { return game.Shown(OverlayCanasCtrl::CANVAS_GROUP_GAME_END); }, 2.0));
}

// The pause is measured between two events seen on the board: the person's unit reaching its
// place, and the first sign that an opposing unit sets off. Up to three turns are watched.
TEST_F(MatchEndToEnd, TheComputersMoveStartsAShortEvenPauseAfterThePersonsGlide) {
    GameHarness game(dir.path, 11);
    StartFirstMatch(game);
    MainSceneCtrl& ctrl = game.Ctrl();
    int watched = 0;
    for (int turn = 0; turn < 3 && ctrl.scene == SCENE::PLAYER_TURN; ++turn, ++watched) {
        const auto [view, to] = PersonsChoice(game);
        ASSERT_NE(view, nullptr);
        // Attacks end the loop here, since the measurement needs a glide with a clear end. The
        // check after the loop makes sure that at least one turn was measured.
        if (!ctrl.gameState->CanMove(view->Player(), to)) {
            break;  // the pause after an attack is the same; a move's glide is easier to watch
        }
        // Dropped off the cell's centre, so that the unit glides the rest of the way.
        const std::optional<glm::vec2> from = AutoPlayer::UnitScreenPoint(*view);
        ASSERT_TRUE(from);
        game.DragScreen(*from, AutoPlayer::DropScreenPoint(*view, to) + glm::vec2(30.0f, 20.0f));
        if (ctrl.scene != SCENE::OPPOSITE_TURN) {
            break;  // a match decided by the person's move
        }
        const glm::vec3 target = view->previousPosition;
        // Both times stay empty until their event is seen, so a missing event can be told from one
        // at time zero.
        std::optional<double> glideEnd;
        std::optional<double> opponentSetsOff;
        std::map<const PlayerCtrl*, glm::vec3> places;
        // The destinations are noted right after the person's drop, before the opponent acts; a
        // later difference therefore means that a unit was sent somewhere.
        for (const PlayerCtrl* unit : game.host.Scene().playerGroupCtrl->playerCtrlList) {
            places[unit] = unit->previousPosition;
        }
        // A move sends a unit to a new place; an attack first runs on the spot.
        const auto opponentActs = [&] {
            for (PlayerCtrl* unit : game.host.Scene().playerGroupCtrl->playerCtrlList) {
                // The comparison of positions can be exact, because previousPosition changes when
                // a unit is sent to another place and not while it glides. The run trigger catches
                // an attack, which starts without a new destination.
                if (unit->Player().Team == TEAM::ENEMY &&
                    (unit->previousPosition != places[unit] || unit->previousAnimationTrigger == "RunFWD")) {
                    return true;
                }
            }
            return false;
        };
        ASSERT_TRUE(game.StepUntil([&] { return opponentSetsOff.has_value(); }, 5.0,
                                   [&] {
                                       // The times come from the engine's clock, so the measured
                                       // pause does not depend on how fast the machine runs the
                                       // frames.
                                       const double now = game.engine.Clock().Time();
                                       if (!glideEnd &&
                                           glm::distance(view->Object().Position(), target) <= 1e-4f) {
                                           glideEnd = now;
                                       }
                                       if (!opponentSetsOff && opponentActs()) {
                                           opponentSetsOff = now;
                                       }
                                   }));
        // The wait stops when the opponent sets off, so an empty glideEnd means it did so before
        // the person's unit had arrived.
        ASSERT_TRUE(glideEnd) << "the opponent set off while the person's unit still glided";
        const double pause = *opponentSetsOff - *glideEnd;
        EXPECT_GE(pause, 0.4) << "turn " << turn;
        // One frame of 1/30 s is allowed on top of 0.6, as events are seen at frame boundaries:
        // the upper limit is about 0.633 s.
        EXPECT_LE(pause, 0.6 + 1.0 / 30.0) << "turn " << turn;
        ASSERT_TRUE(game.StepUntil(
            [&] {
                // The wait ends with the opponent's turn. If the person is next, input must be on
                // as well; if the match is over, there is nothing more to wait for and the loop's
                // condition ends the test.
                return ctrl.scene != SCENE::OPPOSITE_TURN &&
                       (ctrl.scene != SCENE::PLAYER_TURN || game.InputOn());
            },
            10.0));
        game.StepSeconds(0.6);
    }
    EXPECT_GT(watched, 0);
}

// The notice is compared with the same constant in both languages, while the button below it is
// compared with the localised text, so the test tells the fixed text from the translated one.
TEST_F(MatchEndToEnd, TheLicenceNoticeIsTheSameFixedTextInEveryLanguage) {
    for (const char* language : {"en", "ja"}) {
        SaveDir save;
        // The language is passed to the harness at its start, so each one gets a fresh game and
        // save rather than a switch in a running one.
        GameHarness game(save.path, 1, language);
        game.ReachTitle();
        game.Press(OverlayPaths::LICENSE);
        game.StepSeconds(0.6);
        EXPECT_EQ(game.TextOf("1BtnDialog/Text"), LicenceNotice(MainSceneCtrl::LICENSE_TEXT)) << language;
        EXPECT_EQ(game.TextOf("1BtnDialog/Panel/Button1/Text"), Localized("CLOSE")) << language;
        game.Press("1BtnDialog/Panel/Button1");
        game.StepSeconds(0.6);
        EXPECT_FALSE(game.Shown(OverlayCanasCtrl::CANVAS_GROUP_1BUTTON_DIALOG));
        EXPECT_TRUE(game.Shown(OverlayCanasCtrl::CANVAS_GROUP_TITLE_MENU));
    }
}

// Three refused drags are tried in one match: far off the board, with a unit that is not next in
// hand, and onto the unit's own cell. After each one the view must be back where it was and the
// number of positions unchanged.
TEST_F(MatchEndToEnd, AnIllegalDropSpringsBackAndTheTurnStays) {
    GameHarness game(dir.path, 11);
    StartFirstMatch(game);
    MainSceneCtrl& ctrl = game.Ctrl();
    ASSERT_TRUE(game.StepUntil([&] { return ctrl.scene == SCENE::PLAYER_TURN && game.InputOn(); }, 10.0));
    game.StepSeconds(0.6);
    // Units in hand share UNDEFINED_POINT, so asking for that point gives the one that may be
    // placed next. The ASSERT on its team confirms that it belongs to the person.
    const rules::Player* first = ctrl.gameState->GetPlayer(rules::Player::UNDEFINED_POINT);
    ASSERT_NE(first, nullptr);
    ASSERT_EQ(first->Team, TEAM::PLAYER);
    PlayerCtrl* view = game.ViewOf(*first);
    const glm::vec3 home = view->Object().Position();
    const size_t turns = ctrl.gameState->StateHashStack().size();

    // Far from every cell: back to its slot, the turn unchanged, input and highlights back.
    game.DragScreen(*AutoPlayer::UnitScreenPoint(*view), {10.0f, 10.0f});
    game.StepSeconds(0.7);
    EXPECT_LT(glm::length(view->Object().Position() - home), 1e-3f);
    EXPECT_EQ(ctrl.gameState->StateHashStack().size(), turns);
    EXPECT_EQ(ctrl.scene, SCENE::PLAYER_TURN);
    EXPECT_TRUE(game.InputOn());
    EXPECT_TRUE(view->selectionEffect->ActiveSelf());

    // A unit in hand behind the first cannot be dragged at all.
    const rules::Player* second = nullptr;
    for (const rules::Player& unit : ctrl.gameState->Players) {
        // Any other unit of the person's that is still in hand will do, as long as it is not the
        // one that may be placed now.
        if (unit.Team == TEAM::PLAYER && unit.Status == rules::Player::STATUS::HAND && &unit != first) {
            second = &unit;
            break;
        }
    }
    ASSERT_NE(second, nullptr);
    PlayerCtrl* waiting = game.ViewOf(*second);
    const glm::vec3 waitingHome = waiting->Object().Position();
    // The point is optional: if the waiting unit offers no point to grab, there is nothing to
    // drag, and the checks below must hold just the same.
    if (const auto from = AutoPlayer::UnitScreenPoint(*waiting)) {
        game.DragScreen(*from, AutoPlayer::DropScreenPoint(*waiting, {1, 1}));
    }
    game.StepSeconds(0.6);
    EXPECT_LT(glm::length(waiting->Object().Position() - waitingHome), 1e-3f);
    EXPECT_EQ(ctrl.gameState->StateHashStack().size(), turns);
    EXPECT_EQ(second->Status, rules::Player::STATUS::HAND);

    // A unit on the board dropped on its own cell goes back there too.
    const std::string placedId = first->Id;
    // A legal drop this time. It puts the unit on the board, and the wait that follows covers the
    // opponent's answer.
    game.Drag(*view, {1, 1});
    ASSERT_TRUE(game.StepUntil([&] { return ctrl.scene == SCENE::PLAYER_TURN && game.InputOn(); }, 10.0));
    game.StepSeconds(0.6);
    // The unit is looked up again by its id after both sides have moved, and must still be ACTIVE,
    // since a dizzy one could not be dragged and the next check would prove nothing.
    const rules::Player* placed = ctrl.gameState->FindPlayer(placedId);
    ASSERT_NE(placed, nullptr);
    ASSERT_EQ(placed->Status, rules::Player::STATUS::ACTIVE);
    PlayerCtrl* placedView = game.ViewOf(*placed);
    const glm::vec3 onCell = placedView->Object().Position();
    const size_t before = ctrl.gameState->StateHashStack().size();
    game.Drag(*placedView, placed->Pos());
    game.StepSeconds(0.7);
    EXPECT_LT(glm::length(placedView->Object().Position() - onCell), 1e-3f);
    EXPECT_EQ(ctrl.gameState->StateHashStack().size(), before);
    EXPECT_EQ(ctrl.scene, SCENE::PLAYER_TURN);
    EXPECT_TRUE(game.InputOn());
}

// One set of units covers the cases: active, dizzy, first in hand and waiting in hand for the
// person, and active and first in hand for the opponent. The same units are checked on both sides'
// turns.
TEST_F(MatchEndToEnd, EachTurnSetsPosesDragHandlersAndHighlightsByStatus) {
    using STATUS = rules::Player::STATUS;
    using TYPE = rules::Player::TYPE;
    GameHarness game(dir.path, 11);
    game.ReachTitle();
    MainSceneCtrl& ctrl = game.Ctrl();
    std::list<rules::Player> units{
        rules::Player(TEAM::PLAYER, TYPE::SLIME, {0, 0}, STATUS::ACTIVE),
        rules::Player(TEAM::PLAYER, TYPE::MAGE, {1, 0}, STATUS::DIZZY),
        rules::Player(TEAM::PLAYER, TYPE::SKELTON),
        rules::Player(TEAM::PLAYER, TYPE::SLIME),
        rules::Player(TEAM::ENEMY, TYPE::MAGE, {2, 2}, STATUS::ACTIVE),
        rules::Player(TEAM::ENEMY, TYPE::SLIME),
    };
    // The status alone is set by the constructor; the counter is given here so that the dizzy unit
    // is consistent with it.
    std::next(units.begin())->DizzyCount = 1;
    ctrl.gameState = std::make_shared<rules::GameState>(units, TEAM::PLAYER);
    game.host.Scene().playerGroupCtrl->InitPlayers(ctrl.gameState->Players, &ctrl);
    game.Step();
    struct Expect {
        bool draggable;
        bool highlighted;
        // Left empty for units on the board, whose size is not checked. In hand the first unit is
        // 0.45 and those behind it 0.3.
        std::optional<float> size;
        bool dizzy;
    };
    // The table has one row per unit in the order of the state's list, so a change to the units
    // above needs the same change in both tables below.
    const auto check = [&](const std::vector<Expect>& table) {
        ctrl.SetAnimationsAndDD();
        game.StepSeconds(0.6);
        size_t i = 0;
        for (const rules::Player& unit : ctrl.gameState->Players) {
            PlayerCtrl* view = game.ViewOf(unit);
            // The index is raised here, so the messages below count units from 1.
            const Expect& e = table[i++];
            const auto* dragDrop = view->Object().GetBehaviour<DragDrop3D>();
            // The opponent's units have no drag handler, which counts as not draggable, the same
            // as a disabled one.
            EXPECT_EQ(dragDrop != nullptr && dragDrop->Enabled(), e.draggable) << "unit " << i;
            EXPECT_EQ(view->selectionEffect->ActiveSelf(), e.highlighted) << "unit " << i;
            EXPECT_EQ(view->dizzyEffect->ActiveSelf(), e.dizzy) << "unit " << i;
            if (e.size) {
                EXPECT_NEAR(view->Object().LocalScale().x, *e.size, 1e-3f) << "unit " << i;
            }
        }
    };
    check({{true, true, std::nullopt, false},    // active
           {false, false, std::nullopt, true},   // dizzy
           {true, true, 0.45f, false},           // first in hand
           {false, false, 0.3f, false},          // waiting in hand
           {false, false, std::nullopt, false},  // the opponent's: never draggable, not its turn
           {false, false, 0.45f, false}});
    // Just the side to move changes; check then applies the state again. No unit can be dragged
    // now, while the highlights go over to the opponent's units.
    ctrl.gameState->Turn = TEAM::ENEMY;
    check({{false, false, std::nullopt, false},
           {false, false, std::nullopt, true},
           {false, false, 0.45f, false},
           {false, false, 0.3f, false},
           {false, true, std::nullopt, false},  // the side to move is highlighted
           {false, true, 0.45f, false}});
}

// The match is left from the person's turn through the question's second button. The result panel
// must not appear, and the loss booked at the start simply stays.
TEST_F(MatchEndToEnd, QuittingAMatchCountsAsALossAndReturnsToTheTitle) {
    GameHarness game(dir.path, 11);
    StartFirstMatch(game);
    MainSceneCtrl& ctrl = game.Ctrl();
    ASSERT_TRUE(game.StepUntil([&] { return ctrl.scene == SCENE::PLAYER_TURN && game.InputOn(); }, 10.0));
    game.Press(OverlayPaths::EXIT);
    ASSERT_TRUE(
        game.StepUntil([&] { return game.Shown(OverlayCanasCtrl::CANVAS_GROUP_2BUTTON_DIALOG); }, 1.0));
    game.StepSeconds(0.6);
    EXPECT_EQ(game.TextOf("2BtnDialog/Text"), Localized("EXIT_DETAIL"));
    game.Press("2BtnDialog/Panel/Button2");  // "EXIT"
    game.StepSeconds(0.6);
    EXPECT_EQ(ctrl.scene, SCENE::TITLE);
    EXPECT_FALSE(game.Shown(OverlayCanasCtrl::CANVAS_GROUP_GAME_END));
    // Still 1 and not 2, in memory and in the store: quitting confirms the provisional loss rather
    // than adding another.
    EXPECT_EQ(ctrl.histories["Normal"].Lose(), 1);
    EXPECT_EQ(ctrl.gameState->Result->Type, rules::GameResult::TYPE::UNDEFINED);
    EXPECT_EQ(game.Stored()->at("histories").at("histories").at("Normal").at("lose"), 1);
}

// An opponent whose search fails.
class FailingAI : public ai::BasePlayerAI {
  public:
    std::optional<rules::Player::Action> Proc(const rules::GameState&, std::stop_token) override {
        // The exception is thrown inside the opponent's search, so it has to be caught there and
        // turned into a result; the test goes on to expect a normal end of the match.
        throw std::runtime_error("search exploded");
    }
};

// An opponent that thinks a while and then gives no action (the person wins).
class SlowAI : public ai::BasePlayerAI {
  public:
    std::optional<rules::Player::Action> Proc(const rules::GameState&, std::stop_token) override {
        // The delay is real time spent in the search, which keeps the opponent's turn open long
        // enough to press something during it.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        return std::nullopt;
    }
};

// An opponent without an action loses, and an exception is treated the same way. What matters
// besides the result is that the person is not left with a screen that takes no input.
TEST_F(MatchEndToEnd, AFailingSearchEndsTheMatchAsNoActionAndInputComesBack) {
    GameHarness game(dir.path, 11);
    StartFirstMatch(game);
    MainSceneCtrl& ctrl = game.Ctrl();
    ASSERT_TRUE(game.StepUntil([&] { return ctrl.scene == SCENE::PLAYER_TURN && game.InputOn(); }, 10.0));
    game.StepSeconds(0.6);
    // The replacement must be in place before the drop, because the opponent's search begins after
    // it.
    ctrl.playerAI = std::make_shared<FailingAI>();
    const auto [view, to] = PersonsChoice(game);
    game.Drag(*view, to);
    ASSERT_TRUE(game.StepUntil([&] { return ctrl.scene == SCENE::GAME_END; }, 5.0));
    EXPECT_EQ(ctrl.gameState->Result->Team, TEAM::PLAYER);
    EXPECT_EQ(ctrl.gameState->Result->Type, rules::GameResult::TYPE::UNDEFINED);
    // The win is recorded as soon as the scene changes, before the panel is shown.
    EXPECT_EQ(ctrl.histories["Normal"].Win(), 1);  // settled at once
    ASSERT_TRUE(game.StepUntil([&] { return game.Shown(OverlayCanasCtrl::CANVAS_GROUP_GAME_END); }, 4.0));
    EXPECT_TRUE(game.InputOn());
}

// Each press that starts a match books a loss, so a second match started by mistake would show in
// the loss count, and after "Next game" also as another state object.
TEST_F(MatchEndToEnd, ASecondTapOnPlayOrNextGameStartsNoSecondMatch) {
    GameHarness game(dir.path, 11);
    game.ReachTitle();
    MainSceneCtrl& ctrl = game.Ctrl();
    ctrl.histories["Multi Play"].SetWin(1);  // no first-play question
    game.Press(OverlayPaths::SINGLE_PLAY);
    game.Press(OverlayPaths::SINGLE_PLAY);  // the title is still fading out
    EXPECT_EQ(ctrl.histories["Normal"].Lose(), 1);
    ASSERT_TRUE(game.StepUntil([&] { return ctrl.scene == SCENE::PLAYER_TURN && game.InputOn(); }, 10.0));
    game.StepSeconds(0.6);
    ctrl.playerAI = std::make_shared<FailingAI>();  // the quickest way to a result
    const auto [view, to] = PersonsChoice(game);
    game.Drag(*view, to);
    ASSERT_TRUE(game.StepUntil([&] { return game.Shown(OverlayCanasCtrl::CANVAS_GROUP_GAME_END); }, 5.0));
    game.StepSeconds(0.6);
    // The failing opponent gave the person the win, which took the provisional loss back: 1
    // becomes 0. The next match can then be counted from zero.
    EXPECT_EQ(ctrl.histories["Normal"].Lose(), 0);
    const rules::GameState* finished = ctrl.gameState.get();
    game.Press(OverlayPaths::NEXT_GAME);
    const rules::GameState* next = ctrl.gameState.get();
    game.Press(OverlayPaths::NEXT_GAME);
    EXPECT_NE(next, finished);
    // The second press must leave the state created by the first one in place; the loss count of 1
    // says the same for the record.
    EXPECT_EQ(ctrl.gameState.get(), next);
    EXPECT_EQ(ctrl.histories["Normal"].Lose(), 1);
}

// "View board" puts the result panel aside; the next tap, wherever it lands (here where "Next game"
// was), brings it back and starts nothing.
TEST_F(MatchEndToEnd, ViewBoardPutsTheResultPanelAsideUntilTheNextTap) {
    GameHarness game(dir.path, 11);
    game.ReachTitle();
    MainSceneCtrl& ctrl = game.Ctrl();
    ctrl.histories["Multi Play"].SetWin(1);  // no first-play question
    game.Press(OverlayPaths::SINGLE_PLAY);
    ASSERT_TRUE(game.StepUntil([&] { return ctrl.scene == SCENE::PLAYER_TURN && game.InputOn(); }, 10.0));
    game.StepSeconds(0.6);
    ctrl.playerAI = std::make_shared<FailingAI>();  // the quickest way to a result
    const auto [view, to] = PersonsChoice(game);
    game.Drag(*view, to);
    ASSERT_TRUE(game.StepUntil([&] { return game.Shown(OverlayCanasCtrl::CANVAS_GROUP_GAME_END); }, 5.0));
    game.StepSeconds(0.6);
    EXPECT_EQ(game.TextOf("GameEnd/RatingChange"), "");  // single play has no rating
    EXPECT_EQ(game.TextOf("GameEnd/Hints"),
              Localization::GetLocalizedString(MainSceneCtrl::STRING_TABLE_NAME, "HINTS_USED", {0}));
    // The button's position is taken while the panel is visible, since it has to be clicked later
    // when the button is hidden.
    const std::optional<glm::vec2> nextGame =
        AutoPlayer::ElementScreenPoint(game.Overlay(), OverlayPaths::NEXT_GAME);
    ASSERT_TRUE(nextGame);
    const rules::GameState* finished = ctrl.gameState.get();
    const int32_t losses = ctrl.histories["Normal"].Lose();

    // Two rounds show that the panel can be put aside again after it has come back.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        game.Press(OverlayPaths::VIEW_BOARD);
        game.StepSeconds(0.6);
        EXPECT_FALSE(game.Shown(OverlayCanasCtrl::CANVAS_GROUP_GAME_END));
        EXPECT_TRUE(game.Shown(OverlayCanasCtrl::CANVAS_GROUP_BATTLE_INFO));  // the names stay
        // A raw click is sent to the remembered point, because the button itself is not on the
        // screen. The tap must be used up by bringing the panel back and not reach the button that
        // reappears under it.
        game.backend.Click(*nextGame);
        game.StepSeconds(0.6);
        EXPECT_TRUE(game.Shown(OverlayCanasCtrl::CANVAS_GROUP_GAME_END));
        EXPECT_FALSE(game.Overlay().Find(OverlayPaths::BOARD_VIEW)->ActiveSelf());
        EXPECT_EQ(ctrl.scene, SCENE::GAME_END);
        // The same state object and loss count show that no new match was started by the tap.
        EXPECT_EQ(ctrl.gameState.get(), finished);
        EXPECT_EQ(ctrl.histories["Normal"].Lose(), losses);
    }
    game.Press(OverlayPaths::NEXT_GAME);  // the panel's buttons work again
    EXPECT_NE(ctrl.gameState.get(), finished);
}

// The hint: the move the Very Hard search makes in the person's position (a twin of the hint's search
// finds the same), legal, shown with its unit ringed alone and its cell marked, nothing moved; counted
// once a turn on the result panel; nothing on the computer's turn.
TEST_F(MatchEndToEnd, TheHintShowsTheVeryHardSearchsMoveWithoutPlayingIt) {
    GameHarness game(dir.path, 11);
    game.ReachTitle();
    MainSceneCtrl& ctrl = game.Ctrl();
    ctrl.histories["Multi Play"].SetWin(1);  // no first-play question
    game.Press(OverlayPaths::SINGLE_PLAY);
    ASSERT_TRUE(game.StepUntil([&] { return ctrl.scene == SCENE::PLAYER_TURN && game.InputOn(); }, 10.0));
    game.StepSeconds(0.6);
    const std::list<rules::Player> before = ctrl.gameState->Players;
    const size_t positions = ctrl.gameState->StateHashStack().size();
    // The position is copied before the hint is asked for, so that the twin search below works on
    // exactly what the hint's search was given, whatever happens to the match in between.
    const rules::GameState asked = ctrl.gameState->DeepCopy();

    for (int press = 0; press < 2; ++press) {  // asked twice in one turn: counted once
        game.Press(OverlayPaths::HINT);
        ASSERT_TRUE(game.StepUntil([&] { return ctrl.LastHint().has_value(); }, 5.0));
        game.StepSeconds(0.1);
    }
    const MainSceneCtrl::Hint hint = *ctrl.LastHint();
    // The recipe holds the level and seed of the hint's search. Building a second search from both
    // makes its choice comparable, which a search with another seed would not guarantee.
    ASSERT_TRUE(ctrl.HintSearch()->recipe);
    EXPECT_EQ(ctrl.HintSearch()->recipe->level, MainSceneCtrl::HINT_LEVEL);
    const auto twin = ai::MakeLevelPlayerAI(MainSceneCtrl::HINT_LEVEL, ctrl.HintSearch()->recipe->seed);
    const std::optional<rules::Player::Action> choice = twin->Proc(asked);
    ASSERT_TRUE(choice);
    // The units are compared by id, since the twin's action refers to a unit in the copied state
    // and the hint to one in the match.
    EXPECT_EQ(hint.unitId, choice->Player->Id);
    EXPECT_EQ(hint.to, choice->To());
    EXPECT_EQ(hint.type, choice->Type);
    const rules::Player* unit = ctrl.gameState->FindPlayer(hint.unitId);
    ASSERT_NE(unit, nullptr);
    EXPECT_EQ(unit->Team, TEAM::PLAYER);
    // The hint must be legal for its own kind of action: a move is checked with CanMove, anything
    // else with CanAttack.
    EXPECT_TRUE(hint.type == rules::Player::Action::TYPE::MOVE ? ctrl.gameState->CanMove(*unit, hint.to)
                                                               : ctrl.gameState->CanAttack(*unit, hint.to));
    for (const rules::Player& each : ctrl.gameState->Players) {
        // An equality rather than a simple check, so it requires the ring on the hinted unit and
        // its absence on all the others.
        EXPECT_EQ(game.ViewOf(each)->selectionEffect->ActiveSelf(), each.Id == hint.unitId) << each.Id;
    }
    for (int x = 0; x < 3; ++x) {
        for (int y = 0; y < 3; ++y) {
            const engine::SceneObject* mark =
                game.host.Scene().gridGroupCtrl->GetGridCtrl({x, y})->effectObj.Get();
            // The same over the nine cells: the hint's target has a highlight, and the other eight
            // have none.
            EXPECT_EQ(mark != nullptr, (rules::Point{x, y} == hint.to)) << x << "," << y;
        }
    }
    EXPECT_EQ(ctrl.gameState->StateHashStack().size(), positions);  // nothing moved
    EXPECT_EQ(ctrl.gameState->Players, before);
    EXPECT_EQ(ctrl.scene, SCENE::PLAYER_TURN);
    // Two presses in one turn count as a single hint.
    EXPECT_EQ(ctrl.HintsUsed(), 1);

    // The hint's move played; on the computer's turn the button asks nothing.
    ctrl.playerAI = std::make_shared<SlowAI>();
    game.Drag(*game.ViewOf(*unit), hint.to);
    // The slow opponent keeps this turn open, so that the press below really falls into it.
    ASSERT_TRUE(game.StepUntil([&] { return ctrl.scene == SCENE::OPPOSITE_TURN; }, 3.0));
    game.Press(OverlayPaths::HINT);
    game.StepSeconds(0.2);
    // The last hint is kept from the person's turn, so an unchanged unit and count show that the
    // press asked for nothing new.
    EXPECT_EQ(ctrl.LastHint()->unitId, hint.unitId);
    EXPECT_EQ(ctrl.HintsUsed(), 1);
    ASSERT_TRUE(game.StepUntil([&] { return game.Shown(OverlayCanasCtrl::CANVAS_GROUP_GAME_END); }, 8.0));
    game.StepSeconds(0.6);
    EXPECT_EQ(game.TextOf("GameEnd/Hints"),
              Localization::GetLocalizedString(MainSceneCtrl::STRING_TABLE_NAME, "HINTS_USED", {1}));
}

// A match that the opponent opens: no unit can be dragged from its first frame (not only after the
// person's drop), while the ✕ stays at hand.
TEST_F(MatchEndToEnd, AnOpponentsTurnThatOpensTheMatchTakesNoDrag) {
    bool opened = false;
    // Which side opens depends on the seed, so seeds are tried until the opponent does. The loop
    // stops at the first such match.
    for (uint64_t seed = 1; seed <= 20 && !opened; ++seed) {
        GameHarness game(dir.path, seed);
        game.ReachTitle();
        MainSceneCtrl& ctrl = game.Ctrl();
        ctrl.histories["Multi Play"].SetWin(1);  // no first-play question
        ASSERT_TRUE(game.InputOn());
        game.Press(OverlayPaths::SINGLE_PLAY);
        // Read right after the press: the match must already be on one side's turn, so the checks
        // below look at its very first frame.
        ASSERT_TRUE(ctrl.scene == SCENE::PLAYER_TURN || ctrl.scene == SCENE::OPPOSITE_TURN);
        if (ctrl.scene == SCENE::OPPOSITE_TURN) {
            opened = true;
            EXPECT_FALSE(AnyDraggable(game)) << "seed " << seed;
            EXPECT_TRUE(game.InputOn()) << "seed " << seed;
            ASSERT_TRUE(game.StepUntil([&] { return ctrl.scene == SCENE::PLAYER_TURN; }, 5.0));
            // The counterpart to the check above: once the turn passes to the person, units can be
            // dragged, so the handlers were off because of the turn and not for good.
            EXPECT_TRUE(AnyDraggable(game));
        }
    }
    // Without a suitable seed the checks inside the loop would never have run, and the test must
    // not pass in that case.
    EXPECT_TRUE(opened) << "no seed let the opponent open a match";
}

TEST_F(MatchEndToEnd, TheAutoplayerPlaysMatchesThroughTheControlsAndStopsAfterItsCount) {
    GameHarness game(dir.path, 8);
    int finished = 0;
    const AutoPlayer& autoplay = game.host.StartAutoplay({.level = 1,
                                                          .matches = 2,
                                                          .online = false,
                                                          .seed = 8,
                                                          .joinCode = {},
                                                          .capture = {},
                                                          .onFinished = [&] { ++finished; }});
    // The limit is generous because two whole matches have to be played through the controls
    // before the callback comes.
    ASSERT_TRUE(game.StepUntil([&] { return finished > 0; }, 600.0));
    // Two further seconds give a third match or a second callback the chance to show up; the
    // counts below would then be off.
    game.StepSeconds(2.0);
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(autoplay.MatchesPlayed(), 2);
    EXPECT_EQ(game.Ctrl().lv, 1);  // chosen on the title menu
    const records::HistorySet::History& veryHard = game.Ctrl().histories["Very Hard"];
    const auto stored = game.Stored()->at("histories").at("histories").at("Very Hard");
    // The totals depend on how the matches went, so the stored numbers are compared with those in
    // memory instead of fixed values.
    EXPECT_EQ(stored.at("win"), veryHard.Win());
    EXPECT_EQ(stored.at("lose"), veryHard.Lose());
    EXPECT_EQ(game.Ctrl().scene, SCENE::GAME_END);  // it stops on the last result
}

// The tutorial is entered through the first-play question, run to its last page and left into the
// match that was asked for; then it is run a second time from the title, where it has to return.
// Each page takes a tap only once its text and its moves are done, apart from the last page.
TEST_F(MatchEndToEnd, TheTutorialIgnoresTapsUntilEachPageIsDoneAndItsLastTapStartsTheMatchAskedFor) {
    GameHarness game(dir.path, 3);
    game.ReachTitle();
    MainSceneCtrl& ctrl = game.Ctrl();
    game.Press(OverlayPaths::SINGLE_PLAY);
    ASSERT_TRUE(
        game.StepUntil([&] { return game.Shown(OverlayCanasCtrl::CANVAS_GROUP_2BUTTON_DIALOG); }, 2.0));
    game.StepSeconds(0.6);
    game.Press("2BtnDialog/Panel/Button2");  // "YES"
    ASSERT_EQ(ctrl.scene, SCENE::TUTORIAL);
    // The reference form of dynamic_cast throws if the first tutorial is of another type, so the
    // test stops here rather than on a null pointer.
    auto& tutorial = dynamic_cast<OverviewTutorial&>(*game.Tutorial().tutorials.at(0));
    const auto* typewriter =
        game.Overlay().Find(OverlayPaths::TUTORIAL_TEXT)->GetBehaviour<engine::Typewriter>();
    // The middle of the 540 by 960 screen, away from the dialog's and the menu's own controls: a
    // tap anywhere is meant to turn the page.
    const glm::vec2 tap{270.0f, 480.0f};
    // Text and moves finish independently, so a page is done when both flags are set.
    const auto pageDone = [&] { return tutorial.textShowed && tutorial.pageShowed; };
    // "Tap to continue" is shown exactly when a tap would move on (it follows one frame later).
    const auto hintShown = [&] {
        // The hint is updated by a frame, so one is run before it is read. Each call therefore
        // moves the game on a little.
        game.Step();
        return game.Overlay().Find("Tutorial/Panel/Hint")->ActiveInHierarchy();
    };

    ASSERT_EQ(tutorial.page, 0);
    EXPECT_EQ(ctrl.gameState->Players.size(), 12u);  // a fresh game, every unit in hand
    game.backend.Click(tap);                         // while page 0 types
    EXPECT_EQ(tutorial.page, 0);
    EXPECT_FALSE(hintShown());
    ASSERT_TRUE(game.StepUntil(pageDone, 20.0));
    EXPECT_TRUE(hintShown());
    EXPECT_EQ(game.TextOf("Tutorial/Panel/Hint"), Localized(TutorialCtrl::HINT_CONTINUE));
    // FullText is the whole text of the page, so the check does not depend on how much of it has
    // been typed.
    EXPECT_EQ(typewriter->FullText(), Localized("TUTORIAL_1"));
    game.backend.Click(tap);
    ASSERT_EQ(tutorial.page, 1);
    // Page 1: taps during its typing and its four one-second steps do nothing.
    EXPECT_FALSE(hintShown());
    ASSERT_TRUE(game.StepUntil([&] { return tutorial.textShowed; }, 20.0));
    // This is the case that needs both flags: the text is complete, but the hint must stay hidden
    // and the tap below must not turn the page until the moves have ended.
    EXPECT_FALSE(hintShown());  // typed out, but its moves are still playing
    game.backend.Click(tap);
    EXPECT_EQ(tutorial.page, 1);
    ASSERT_TRUE(game.StepUntil(pageDone, 20.0));
    EXPECT_TRUE(hintShown());
    const auto placed = [&](TEAM team) {
        int n = 0;
        for (const rules::Player& unit : ctrl.gameState->Players) {
            // The condition adds 1 for each unit of the team that has left the hand and 0 for the
            // others.
            n += unit.Team == team && unit.Status != rules::Player::STATUS::HAND;
        }
        return n;
    };
    // The four steps of page 1 have placed two units for each side.
    EXPECT_EQ(placed(TEAM::PLAYER), 2);
    EXPECT_EQ(placed(TEAM::ENEMY), 2);
    for (int page = 2; page <= 5; ++page) {
        game.backend.Click(tap);
        ASSERT_EQ(tutorial.page, page);
        // Each page has to be waited out before the next tap, or the tap would be ignored and the
        // page number would not change.
        ASSERT_TRUE(game.StepUntil(pageDone, 20.0));
    }
    game.backend.Click(tap);
    ASSERT_EQ(tutorial.page, 6);
    ASSERT_TRUE(tutorial.IsEnd());
    // This makes sure that the page is still typing, so that the checks after it really cover
    // leaving it early.
    EXPECT_FALSE(tutorial.textShowed);
    EXPECT_TRUE(hintShown());  // the last page leaves at any tap, even while it types
    EXPECT_EQ(game.TextOf("Tutorial/Panel/Hint"), Localized(TutorialCtrl::HINT_PLAY));
    // Nothing of the tutorial's board can be dragged.
    for (PlayerCtrl* view : game.host.Scene().playerGroupCtrl->playerCtrlList) {
        if (auto* dragDrop = view->Object().GetBehaviour<DragDrop3D>()) {
            EXPECT_FALSE(dragDrop->Enabled());
        }
    }
    EXPECT_EQ(ctrl.histories.TotalGames(), 0);  // the tutorial books nothing
    game.Step();
    // On the last page, while it types: the match asked for before the tutorial starts at once.
    game.backend.Click(tap);
    // The match starts within the tap itself, and either side may have the first turn.
    EXPECT_TRUE(ctrl.scene == SCENE::PLAYER_TURN || ctrl.scene == SCENE::OPPOSITE_TURN);
    EXPECT_EQ(ctrl.mode, MainSceneCtrl::MODE::Single);
    EXPECT_EQ(ctrl.histories["Normal"].Lose(), 1);
    game.StepSeconds(0.6);
    EXPECT_TRUE(game.Shown(OverlayCanasCtrl::CANVAS_GROUP_BATTLE_INFO));
    EXPECT_FALSE(game.Shown(OverlayCanasCtrl::CANVAS_GROUP_2BUTTON_DIALOG));  // not asked twice
    EXPECT_FALSE(game.Shown(OverlayCanasCtrl::CANVAS_GROUP_TUTORIAL));
    // The last page, left while it played, touches nothing of the match.
    const rules::GameState* started = ctrl.gameState.get();
    // Long enough for what the last page still had scheduled to come due. The state object, the
    // number of units and the number of positions must be those of the new match alone.
    game.StepSeconds(9.0);
    EXPECT_EQ(ctrl.gameState.get(), started);
    EXPECT_EQ(ctrl.gameState->Players.size(), 12u);
    EXPECT_LE(ctrl.gameState->StateHashStack().size(), 2u);  // at most the computer's opening move
    // The ✕ is pressed on the person's turn, so if the opponent opened, its move is waited for
    // first.
    ASSERT_TRUE(game.StepUntil([&] { return ctrl.scene == SCENE::PLAYER_TURN; }, 5.0));
    game.Press(OverlayPaths::EXIT);
    game.StepSeconds(0.6);
    game.Press("2BtnDialog/Panel/Button2");  // "Quit"
    game.StepSeconds(0.6);
    ASSERT_EQ(ctrl.scene, SCENE::TITLE);

    // A second run, from "How to play", starts from page 0 again, without the title's blossoms.
    const auto blossoms = [&] {
        // The effect is looked up on each call, so the same lambda reads its state before and
        // after the tutorial starts.
        return game.host.Scene()
            .effectGroupCtrl->Object()
            .FindChild(EffectGroupCtrl::EFFECT_BLOSSOM)
            ->ActiveSelf();
    };
    ASSERT_TRUE(blossoms());
    game.Press(OverlayPaths::TUTORIAL);
    auto& again = dynamic_cast<OverviewTutorial&>(*game.Tutorial().tutorials.at(0));
    // The first run ended on page 6, so starting at 0 means that the tutorial's progress was
    // reset.
    EXPECT_EQ(again.page, 0);
    EXPECT_EQ(ctrl.scene, SCENE::TUTORIAL);
    EXPECT_FALSE(blossoms());
    // That run ends on the title, as it began there.
    for (int page = 1; page <= 6; ++page) {
        // The last tap of the loop turns page 5 into page 6, so the loop stops on the last page
        // without leaving it.
        ASSERT_TRUE(game.StepUntil([&] { return again.textShowed && again.pageShowed; }, 20.0));
        game.backend.Click(tap);
        ASSERT_EQ(again.page, page);
    }
    EXPECT_TRUE(hintShown());
    // The closing hint depends on where the tutorial was started: HINT_PLAY when a match is
    // waiting, as in the first run, and HINT_FINISH here.
    EXPECT_EQ(game.TextOf("Tutorial/Panel/Hint"), Localized(TutorialCtrl::HINT_FINISH));
    game.backend.Click(tap);
    // No match was asked for this time, so the same last tap leads back to the title instead of
    // starting one.
    EXPECT_EQ(ctrl.scene, SCENE::TITLE);
    game.StepSeconds(0.6);
    EXPECT_TRUE(game.Shown(OverlayCanasCtrl::CANVAS_GROUP_TITLE_MENU));
}

}  // namespace
}  // namespace game::test
