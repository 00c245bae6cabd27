// Assembling the game: the scene, then the match controller wired to it.
#include "game/scene/Game.h"

#include <memory>

#include "engine/AudioSource.h"
#include "engine/Engine.h"
#include "engine/SceneObject.h"
#include "engine/Synth.h"
#include "game/GridGroupCtrl.h"
#include "game/MainSceneCtrl.h"
#include "game/ScreenShot.h"
#include "game/scene/Bindings.h"
#include "game/tutorial/TutorialCtrl.h"
#include "rules/Random.h"

namespace game {

// Builds the scene first, then puts the match controller on an inactive object and hands it the
// scene's controllers, two music clips and the services. The tutorial and the control bindings are
// attached to that controller before its object is switched on, as both need it and the overlay
// root to exist. The returned Game carries plain pointers into the objects made in the engine.
Game BuildGame(engine::Engine& engine, const GameServices& services) {
    Game game;
    game.scene = scene::BuildMainScene(engine);
    // A seeded run shows the same board too.
    const engine::SceneObject* tileSets = game.scene.gridGroupCtrl->Object().FindChild("Groups");
    // Without a random source, or with no tile sets, tileSetIndex keeps its default and Next is
    // not asked for a number below zero children. The draw uses the generator the controller gets
    // later, so removing it would shift the numbers that follow in a seeded run.
    if (services.random != nullptr && tileSets != nullptr && tileSets->ChildCount() > 0) {
        game.scene.gridGroupCtrl->tileSetIndex =
            services.random->Next(static_cast<int32_t>(tileSets->ChildCount()));
    }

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
    // The order counts: title music is entry 0, match music entry 1.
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
