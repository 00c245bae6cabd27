// The tutorial panel: runs a list of tutorials one after another, types their texts with the
// typewriter on its child "Text", passes on the player's taps and the typewriter's completion,
// and shows its child "Hint" while a tap would move on.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/Behaviour.h"
#include "game/tutorial/ITutorial.h"

namespace game {

class TutorialCtrl : public engine::BehaviourOf<TutorialCtrl> {
  public:
    // The hint's keys in the "GameText" table: a tap moves on, or a tap goes back to the title.
    static constexpr const char* HINT_CONTINUE = "TAP_TO_CONTINUE";
    static constexpr const char* HINT_FINISH = "TAP_TO_FINISH";
    // The last page's hint when the run was asked for before a match, which the tap then starts.
    static constexpr const char* HINT_PLAY = "TAP_TO_PLAY";

    MainSceneCtrl* mainSceneCtrl = nullptr;
    std::vector<std::shared_ptr<ITutorial>> tutorials;
    int32_t tutorialIndex = 0;
    // The run leads into a match (the tutorial offered before the first one), not back to the title.
    bool leadsToMatch = false;

    // Replaces the run's tutorials and starts the first (its first page starts inside this call).
    void StartTutorial(MainSceneCtrl& mainSceneCtrl, std::vector<std::shared_ptr<ITutorial>> tutorials);
    // A tap: the next page, or the next tutorial after a last page. True when the run is over.
    bool NextPageOrTutorial();
    // Types `text` on the child "Text", replacing what it showed.
    void SetText(const std::string& text);
    // Bound to the typewriter's completion event in the scene.
    void OnTextShowed();
    // Shows the child "Hint" only while a tap would move the tutorial on: "Tap to continue", or on
    // the last page "Tap to go back to the title" (or "Tap to start your match").
    void Update() override;
};

}  // namespace game
