// The overview tutorial's pages: the text key and the scripted actions of each.
#include "game/tutorial/OverviewTutorial.h"

#include <array>
#include <string>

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

}  // namespace

void OverviewTutorial::StartTutorial(MainSceneCtrl& mainScene, TutorialCtrl& tutorial) {
    mainSceneCtrl = &mainScene;
    tutorialCtrl = &tutorial;
    page = -1;
    textShowed = true;
    pageShowed = true;
    NextPage();
}

void OverviewTutorial::NextPage() {
    if (!textShowed || !pageShowed || page >= MAX_PAGE - 1) {
        return;
    }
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
        case 6:
            // A position coming back: the enemy's corner unit steps out and back twice, so the board
            // it left is seen a third time.
            main.gridGroupCtrl->ResetSelection();
            for (int i = 0; i < 2; ++i) {
                co_await engine::WaitForSeconds{1.0f};
                main.MoveUnit(IndexAt(main, TEAM::ENEMY, REPEATING), TEAM::ENEMY, REPEATING_STEP);
                ShowUnits(main);
                co_await engine::WaitForSeconds{1.0f};
                main.MoveUnit(IndexAt(main, TEAM::ENEMY, REPEATING_STEP), TEAM::ENEMY, REPEATING);
                ShowUnits(main);
            }
            break;
        default:
            break;
    }
    self->pageShowed = true;
    co_await engine::NextFrame{};
}

}  // namespace game
