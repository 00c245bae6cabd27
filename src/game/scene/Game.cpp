// Assembling the game: the scene, then the match controller wired to it.
#include "game/scene/Game.h"

#include <memory>

#include "engine/AudioSource.h"
#include "engine/Engine.h"
#include "engine/SceneObject.h"
#include "engine/Synth.h"
#include "game/MainSceneCtrl.h"
#include "game/ScreenShot.h"
#include "game/scene/Bindings.h"
#include "game/tutorial/TutorialCtrl.h"

namespace game {

Game BuildGame(engine::Engine& engine, const GameServices& services) {
    Game game;
    game.scene = scene::BuildMainScene(engine);

    // Built inactive, so that every reference is in place before the controller's creation.
    engine::SceneObject& object = engine.CreateObject("MainSceneCtrl");
    object.SetActive(false);
    auto* music = object.AddBehaviour<engine::AudioSource>();
    music->loop = true;
    auto* ctrl = object.AddBehaviour<MainSceneCtrl>();
    ctrl->overlayCanvasCtrl = game.scene.overlay.overlayCanvasCtrl;
    ctrl->gridGroupCtrl = game.scene.gridGroupCtrl;
    ctrl->playerGroupCtrl = game.scene.playerGroupCtrl;
    ctrl->effectGroupCtrl = game.scene.effectGroupCtrl;
    ctrl->bgms = {std::make_shared<const engine::AudioClip>(engine::synth::TitleMusic()),
                  std::make_shared<const engine::AudioClip>(engine::synth::MatchMusic())};
    ctrl->saveStore = services.saveStore;
    ctrl->random = services.random;
    ctrl->systemLanguage = services.systemLanguage;
    game.mainSceneCtrl = ctrl;
    game.tutorialCtrl = AttachTutorial(*ctrl, *game.scene.overlay.root);
    BindMatchControls(*ctrl, *game.scene.overlay.root);
    object.SetActive(true);

    engine.CreateObject("ScreenShot").AddBehaviour<ScreenShot>();
    return game;
}

}  // namespace game
