// The scene's wiring of the match controller: the overlay's controls bound to its handlers, and the
// tutorial panel given its TutorialCtrl with the typewriter's completion bound to it.
#pragma once

namespace engine {
class SceneObject;
}

namespace game {

class MainSceneCtrl;
class ReviewCtrl;
class TutorialCtrl;

// Binds every title-menu, battle and result control below `overlayRoot` to `mainSceneCtrl`'s handlers
// (scene-bound listeners). The online-play button is shown but not interactable: online play is not
// part of this build. Controls that are missing are logged and skipped.
void BindMatchControls(MainSceneCtrl& mainSceneCtrl, engine::SceneObject& overlayRoot);

// Adds the TutorialCtrl to the tutorial panel below `overlayRoot`, binds its child's typewriter to it
// and hands it to `mainSceneCtrl`. Null (logged) when the panel or its typewriter is missing.
TutorialCtrl* AttachTutorial(MainSceneCtrl& mainSceneCtrl, engine::SceneObject& overlayRoot);

// Adds the ReviewCtrl to the review group below `overlayRoot`, with the board's views of
// `mainSceneCtrl`, binds the review's controls to it and hands it to `mainSceneCtrl`. Null (logged)
// when the group is missing.
ReviewCtrl* AttachReview(MainSceneCtrl& mainSceneCtrl, engine::SceneObject& overlayRoot);

}  // namespace game
