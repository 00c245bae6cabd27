// The overview tutorial's pages: the text key and the scripted actions of each.
#include "game/tutorial/OverviewTutorial.h"

#include <array>
#include <string>

#include "game/Localization.h"
#include "game/MainSceneCtrl.h"
#include "game/tutorial/TutorialCtrl.h"

namespace game {

namespace {

using TEAM = rules::Player::TEAM;
// Plays the pages as coroutines hosted by the scene controller. NextPage starts PageRoutine, which
// sets the text and acts out the scene. The typewriter's report and the routine's end each set a
// flag, and only with both set does the next tap advance. A page's index picks its key here.
constexpr std::array<const char*, OverviewTutorial::MAX_PAGE> PAGE_KEYS{
    "TUTORIAL_1", "TUTORIAL_2", "TUTORIAL_3", "TUTORIAL_4", "TUTORIAL_5", "TUTORIAL_6", "TUTORIAL_7"};

}  // namespace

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
    // A missing translation shows as an empty text.
    self->tutorialCtrl->SetText(
        Localization::GetLocalizedString(MainSceneCtrl::STRING_TABLE_NAME, PAGE_KEYS[page], {}).value_or(""));
    switch (page) {
        case 0:
            main.StartGame(std::nullopt);
            main.SetAnimationsAndDD();
            break;
        case 1:
            co_await engine::WaitForSeconds{1.0f};
            main.MoveUnit(0, TEAM::PLAYER, {1, 1});
            main.SetAnimationsAndDD();
            co_await engine::WaitForSeconds{1.0f};
            main.MoveUnit(0, TEAM::ENEMY, {0, 0});
            main.SetAnimationsAndDD();
            co_await engine::WaitForSeconds{1.0f};
            main.MoveUnit(1, TEAM::PLAYER, {0, 2});
            main.SetAnimationsAndDD();
            co_await engine::WaitForSeconds{1.0f};
            main.MoveUnit(1, TEAM::ENEMY, {2, 0});
            main.SetAnimationsAndDD();
            break;
        case 2:
            co_await engine::WaitForSeconds{1.0f};
            // Later pages build on earlier ones: this unit entered at {1, 1} on page 1, and page 3
            // attacks the enemy placed at {0, 0}.
            main.MoveUnit(0, TEAM::PLAYER, {1, 0});
            break;
        case 3:
            co_await engine::WaitForSeconds{1.0f};
            main.Attack(0, TEAM::PLAYER, {0, 0}, true);
            break;
        case 6:
            main.SetAnimationsAndDD();
            break;
        default:
            break;
    }
    self->pageShowed = true;
    co_await engine::NextFrame{};
}

}  // namespace game
