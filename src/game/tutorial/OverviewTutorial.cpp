// The overview tutorial's pages: the text key and the scripted actions of each.
#include "game/tutorial/OverviewTutorial.h"

#include <array>
#include <string>

#include "game/GridCtrl.h"
#include "game/GridGroupCtrl.h"
#include "game/Localization.h"
#include "game/MainSceneCtrl.h"
#include "game/PlayerCtrl.h"
#include "game/PlayerGroupCtrl.h"
#include "game/tutorial/TutorialCtrl.h"
#include "rules/GameState.h"

namespace game {

namespace {

using TEAM = rules::Player::TEAM;
// Plays the pages as coroutines hosted by the scene controller. NextPage starts PageRoutine, which
// sets the text and acts out the scene. The typewriter's report and the routine's end each set a
// flag, and only with both set does the next tap advance. A page's index picks its key here.
constexpr std::array<const char*, OverviewTutorial::MAX_PAGE> PAGE_KEYS{
    "TUTORIAL_1", "TUTORIAL_2", "TUTORIAL_3", "TUTORIAL_4", "TUTORIAL_5", "TUTORIAL_6", "TUTORIAL_7"};

// The poses of a match, and the can-act ring on the player's own units only: whichever side the deal
// made first, a newcomer reads a ring as "mine to move".
void ShowUnits(MainSceneCtrl& main) {
    main.SetAnimationsAndDD();
    for (const rules::Player& unit : main.gameState->Players) {
        if (PlayerCtrl* view = main.playerGroupCtrl->GetPlayerCtrl(unit)) {
            const bool canAct =
                unit.Status == rules::Player::STATUS::ACTIVE ||
                (unit.Status == rules::Player::STATUS::HAND && main.gameState->IsFirstInHand(unit));
            view->SetSelection(unit.Team == TEAM::PLAYER && canAct);
        }
    }
}

// The index MoveUnit and Attack take for the unit on `at` (units leave the list when they fall).
int32_t IndexAt(const MainSceneCtrl& main, TEAM team, rules::Point at) {
    int32_t index = 0;
    for (const rules::Player& unit : main.gameState->Players) {
        if (unit.Team != team) {
            continue;
        }
        if (unit.Status != rules::Player::STATUS::HAND && unit.Pos() == at) {
            return index;
        }
        ++index;
    }
    return -1;
}

// Sets `units` up as the tutorial's board at once: new views, those on the board standing on their cells.
// The views of the board it replaces go at the end of this frame; the caller keeps their state alive
// until then (it is returned).
std::shared_ptr<rules::GameState> SetUpBoard(MainSceneCtrl& main, std::list<rules::Player> units) {
    std::shared_ptr<rules::GameState> replaced = std::move(main.gameState);
    main.gameState = std::make_shared<rules::GameState>(std::move(units), TEAM::PLAYER);
    main.playerGroupCtrl->InitPlayers(main.gameState->Players, &main);
    for (const rules::Player& unit : main.gameState->Players) {
        PlayerCtrl* view = main.playerGroupCtrl->GetPlayerCtrl(unit);
        if (view != nullptr && unit.Status != rules::Player::STATUS::HAND) {
            view->SetPosition(main.gridGroupCtrl->GetGridCtrl(unit.Pos())->Object().Position() +
                              glm::vec3(0.0f, 0.5f, 0.0f));
            view->ShowHPBar(true);
        }
    }
    ShowUnits(main);
    return replaced;
}

}  // namespace

std::list<rules::Player> OverviewTutorial::FewerThanThreeBoard() {
    using TYPE = rules::Player::TYPE;
    using STATUS = rules::Player::STATUS;
    // The other side's last three units, none in hand; its mage on LAST_FALLS has one hit point left,
    // and the player's slime below it beats mages.
    rules::Player falls(TEAM::ENEMY, TYPE::MAGE, LAST_FALLS, STATUS::ACTIVE);
    falls.Hp = 1;
    return {
        rules::Player(TEAM::PLAYER, TYPE::SLIME, LAST_ATTACKER, STATUS::ACTIVE),
        rules::Player(TEAM::PLAYER, TYPE::MAGE, {0, 1}, STATUS::ACTIVE),
        rules::Player(TEAM::PLAYER, TYPE::SKELTON, {2, 1}, STATUS::ACTIVE),
        rules::Player(TEAM::PLAYER, TYPE::SKELTON),
        rules::Player(TEAM::PLAYER, TYPE::MAGE),
        falls,
        rules::Player(TEAM::ENEMY, TYPE::SKELTON, {0, 2}, STATUS::ACTIVE),
        rules::Player(TEAM::ENEMY, TYPE::SLIME, {2, 2}, STATUS::ACTIVE),
    };
}

void OverviewTutorial::StartTutorial(MainSceneCtrl& mainScene, TutorialCtrl& tutorial) {
    mainSceneCtrl = &mainScene;
    tutorialCtrl = &tutorial;
    // Page -1 with both flags set passes NextPage's guard, so the call below opens page 0.
    page = -1;
    textShowed = true;
    pageShowed = true;
    NextPage();
}

void OverviewTutorial::NextPage() {
    if (!textShowed || !pageShowed || page >= MAX_PAGE - 1) {
        return;
    }
    // Cleared before the routine starts, since a page without waits, such as page 4, may set
    // pageShowed straight away.
    textShowed = false;
    pageShowed = false;
    ++page;
    mainSceneCtrl->StartRoutine(PageRoutine(shared_from_this(), page));
}

engine::Routine OverviewTutorial::PageRoutine(std::shared_ptr<OverviewTutorial> self, int32_t page) {
    MainSceneCtrl& main = *self->mainSceneCtrl;
    self->tutorialCtrl->SetText(
        Localization::GetLocalizedString(MainSceneCtrl::STRING_TABLE_NAME, PAGE_KEYS[page], {}).value_or(""));
    switch (page) {
        case 0:
            main.StartGame(std::nullopt);
            ShowUnits(main);
            break;
        case 1:
            co_await engine::WaitForSeconds{1.0f};
            main.MoveUnit(0, TEAM::PLAYER, {1, 1});
            ShowUnits(main);
            co_await engine::WaitForSeconds{1.0f};
            main.MoveUnit(0, TEAM::ENEMY, {0, 0});
            ShowUnits(main);
            co_await engine::WaitForSeconds{1.0f};
            main.MoveUnit(1, TEAM::PLAYER, {0, 2});
            ShowUnits(main);
            co_await engine::WaitForSeconds{1.0f};
            main.MoveUnit(1, TEAM::ENEMY, {2, 0});
            ShowUnits(main);
            break;
        case 2:
            co_await engine::WaitForSeconds{1.0f};
            main.MoveUnit(0, TEAM::PLAYER, {1, 0});
            break;
        case 3:
            co_await engine::WaitForSeconds{1.0f};
            main.Attack(0, TEAM::PLAYER, {0, 0}, true);
            break;
        case 5:
            // Three in the middle column, marked in gold as the deciding move is in a match.
            ShowUnits(main);
            co_await engine::WaitForSeconds{1.0f};
            main.MoveUnit(1, TEAM::PLAYER, THREE_IN_A_LINE[2]);
            ShowUnits(main);
            co_await engine::WaitForSeconds{1.0f};
            main.MoveUnit(2, TEAM::PLAYER, THREE_IN_A_LINE[1]);
            ShowUnits(main);
            co_await engine::WaitForSeconds{0.5f};
            main.gridGroupCtrl->ShowDeciding({THREE_IN_A_LINE.begin(), THREE_IN_A_LINE.end()});
            break;
        case 6: {
            // The last page can be left while it plays (into the title, or the match asked for):
            // then it stops, and touches no board but its own.
            const rules::GameState* board = main.gameState.get();
            const auto left = [&main, &board] {
                return main.scene != MainSceneCtrl::SCENE::TUTORIAL || main.gameState.get() != board;
            };
            // A position coming back: the enemy's corner unit steps out and back twice, so the board
            // it left is seen a third time.
            main.gridGroupCtrl->ResetSelection();
            for (int i = 0; i < 2; ++i) {
                co_await engine::WaitForSeconds{1.0f};
                if (left()) {
                    co_return;
                }
                main.MoveUnit(IndexAt(main, TEAM::ENEMY, REPEATING), TEAM::ENEMY, REPEATING_STEP);
                ShowUnits(main);
                co_await engine::WaitForSeconds{1.0f};
                if (left()) {
                    co_return;
                }
                main.MoveUnit(IndexAt(main, TEAM::ENEMY, REPEATING_STEP), TEAM::ENEMY, REPEATING);
                ShowUnits(main);
            }
            // The win by numbers: the other side down to three, one falls, and its cell is marked as a
            // deciding fall is in a match, the winners cheering.
            co_await engine::WaitForSeconds{1.0f};
            if (left()) {
                co_return;
            }
            const std::shared_ptr<rules::GameState> replaced = SetUpBoard(main, FewerThanThreeBoard());
            board = main.gameState.get();
            co_await engine::WaitForSeconds{1.0f};
            if (left()) {
                co_return;
            }
            // The run first, here: the blow itself lands in the frame it is started, on this board.
            if (PlayerCtrl* attacker =
                    main.playerGroupCtrl->GetPlayerCtrl(*main.gameState->GetPlayer(LAST_ATTACKER))) {
                attacker->SetAnimation(AnimationName::RunFWD, std::nullopt, true);
            }
            co_await engine::WaitForSeconds{0.5f};
            if (left()) {
                co_return;
            }
            main.Attack(IndexAt(main, TEAM::PLAYER, LAST_ATTACKER), TEAM::PLAYER, LAST_FALLS, false);
            co_await engine::WaitForSeconds{1.7f};  // the blow and the fall
            if (left()) {
                co_return;
            }
            main.gridGroupCtrl->ShowDeciding({LAST_FALLS});
            for (const rules::Player& unit : main.gameState->Players) {
                if (PlayerCtrl* view = main.playerGroupCtrl->GetPlayerCtrl(unit)) {
                    view->SetSelection(false);
                    view->SetAnimation(
                        unit.Team == TEAM::PLAYER ? AnimationName::Victory : AnimationName::Die, std::nullopt,
                        true);
                }
            }
            break;
        }
        default:
            break;
    }
    self->pageShowed = true;
    co_await engine::NextFrame{};
}

}  // namespace game
