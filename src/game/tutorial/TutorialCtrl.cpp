// Running tutorials in sequence on the tutorial panel.
#include "game/tutorial/TutorialCtrl.h"

#include <spdlog/spdlog.h>

#include "engine/SceneObject.h"
#include "engine/Typewriter.h"
#include "game/LocalizedText.h"

namespace game {

// Replaces any list still running. The fields are set before the first tutorial starts because it
// receives this controller and may call back into it at once. An empty list counts as already
// finished.
void TutorialCtrl::StartTutorial(MainSceneCtrl& mainScene, std::vector<std::shared_ptr<ITutorial>> list) {
    mainSceneCtrl = &mainScene;
    tutorials = std::move(list);
    tutorialIndex = 0;
    if (!tutorials.empty()) {
        tutorials.front()->StartTutorial(mainScene, *this);
    }
}

// Returns true once no tutorial is left, and keeps doing so on later calls. False does not promise
// a new page, since NextPage ignores a tap while the page is still playing.
bool TutorialCtrl::NextPageOrTutorial() {
    if (tutorialIndex >= static_cast<int32_t>(tutorials.size())) {
        return true;
    }
    ITutorial& current = *tutorials[tutorialIndex];
    // IsEnd is asked first, so a tap on the last page leaves even while its text or actions run.
    // With a single tutorial the index goes from 0 to 1, equals the size, and the run is over.
    if (current.IsEnd()) {
        ++tutorialIndex;
        if (tutorialIndex >= static_cast<int32_t>(tutorials.size())) {
            return true;
        }
        tutorials[tutorialIndex]->StartTutorial(*mainSceneCtrl, *this);
        return false;
    }
    current.NextPage();
    return false;
}

void TutorialCtrl::SetText(const std::string& text) {
    engine::SceneObject* child = Object().FindChild("Text");
    auto* typewriter = child != nullptr ? child->GetBehaviour<engine::Typewriter>() : nullptr;
    if (typewriter == nullptr) {
        spdlog::error("tutorial panel: no typewriter on its child \"Text\"");
        return;
    }
    typewriter->SetText(text);
}

// A text that finishes after the last tutorial has ended is ignored.
void TutorialCtrl::OnTextShowed() {
    if (tutorialIndex < static_cast<int32_t>(tutorials.size())) {
        tutorials[tutorialIndex]->OnTextShowed();
    }
}

// Polls the tutorial each update, so the hint needs no notice when a page's text or actions
// finish.
void TutorialCtrl::Update() {
    engine::SceneObject* hint = Object().FindChild("Hint");
    if (hint == nullptr) {
        return;
    }
    const bool running = tutorialIndex < static_cast<int32_t>(tutorials.size());
    const bool waits = running && tutorials[tutorialIndex]->WaitsForTap();
    if (hint->ActiveSelf() != waits) {
        hint->SetActive(waits);
    }
    // On the last page of the last tutorial the tap leaves: the hint says so.
    const bool leaves = running && tutorialIndex + 1 == static_cast<int32_t>(tutorials.size()) &&
                        tutorials[tutorialIndex]->IsEnd();
    if (auto* text = hint->GetBehaviour<LocalizedText>()) {
        const char* entry = !leaves ? HINT_CONTINUE : leadsToMatch ? HINT_PLAY : HINT_FINISH;
        // Refresh runs only when the entry changes, not on every update.
        if (text->entry != entry) {
            text->entry = entry;
            text->Refresh();
        }
    }
}

}  // namespace game
