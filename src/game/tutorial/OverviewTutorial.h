// The seven-page overview of the rules: each page types a text and plays a short scripted scene
// (units entering, a move, an attack) through the scene controller's own operations.
#pragma once

#include <array>
#include <cstdint>
#include <list>
#include <memory>

#include "engine/Routine.h"
#include "game/tutorial/ITutorial.h"
#include "rules/Player.h"
#include "rules/Point.h"

namespace game {

class OverviewTutorial : public ITutorial, public std::enable_shared_from_this<OverviewTutorial> {
  public:
    static constexpr int32_t MAX_PAGE = 7;
    // The player's line on the three-in-a-line page (the middle column, from the player's side).
    static constexpr std::array<rules::Point, 3> THREE_IN_A_LINE{{{1, 0}, {1, 1}, {1, 2}}};
    // The last page: the enemy unit that steps out and back, repeating a position.
    static constexpr rules::Point REPEATING{2, 0};
    static constexpr rules::Point REPEATING_STEP{2, 1};
    // Then the win by numbers, on a board set up for it: the other side down to three units, the
    // player's unit on LAST_ATTACKER knocks out the one on LAST_FALLS (marked in gold once it fell).
    static constexpr rules::Point LAST_ATTACKER{1, 0};
    static constexpr rules::Point LAST_FALLS{1, 1};
    // The board of that scene.
    static std::list<rules::Player> FewerThanThreeBoard();

    MainSceneCtrl* mainSceneCtrl = nullptr;
    TutorialCtrl* tutorialCtrl = nullptr;
    int32_t page = -1;  // 0 to MAX_PAGE - 1 once started
    bool textShowed = false;
    bool pageShowed = false;

    bool IsEnd() const override { return page > MAX_PAGE - 2; }
    void StartTutorial(MainSceneCtrl& mainSceneCtrl, TutorialCtrl& tutorialCtrl) override;
    void NextPage() override;
    void OnTextShowed() override { textShowed = true; }
    bool WaitsForTap() const override { return IsEnd() || (textShowed && pageShowed); }

  private:
    // Hosted by the scene controller; holds the tutorial alive until the page's actions are done,
    // even when a new run has replaced it meanwhile.
    static engine::Routine PageRoutine(std::shared_ptr<OverviewTutorial> self, int32_t page);
};

}  // namespace game
