// One tutorial: a sequence of pages shown on the tutorial panel and played on the real board.
#pragma once

namespace game {

class MainSceneCtrl;
class TutorialCtrl;

class ITutorial {
  public:
    virtual ~ITutorial() = default;

    // True on the last page, so that the next tap leaves the tutorial.
    virtual bool IsEnd() const = 0;
    // Starts from the first page; both references outlive the tutorial's run.
    virtual void StartTutorial(MainSceneCtrl& mainSceneCtrl, TutorialCtrl& tutorialCtrl) = 0;
    // Goes to the next page once the current page's text and actions are both done; else nothing.
    virtual void NextPage() = 0;
    // The current page's text has been typed out completely.
    virtual void OnTextShowed() = 0;
    // True when a tap would move on: on the last page, or once the page's text and actions are done.
    virtual bool WaitsForTap() const = 0;
};

}  // namespace game
