// A headless engine holding the board view's real scene content (board, roster, effects, camera), and a
// match's units, for the board's tests.
#pragma once

#include <gtest/gtest.h>

#include <list>
#include <memory>

#include "engine/AudioSource.h"
#include "engine/Camera.h"
#include "engine/Engine.h"
#include "engine/headless/HeadlessBackend.h"
#include "game/EffectGroupCtrl.h"
#include "game/GridGroupCtrl.h"
#include "game/PlayerCtrl.h"
#include "game/PlayerGroupCtrl.h"
#include "game/scene/BoardScene.h"
#include "game/scene/EffectsScene.h"
#include "game/scene/MainScene.h"
#include "game/scene/RosterScene.h"
#include "rules/Player.h"

namespace game::test {

using TEAM = rules::Player::TEAM;
using TYPE = rules::Player::TYPE;

// Builds the board, effects and roster in a headless engine, with a camera set from the scene's
// own constants. A test calls MakeViews once with its units, then reaches a unit and its view by
// index through Unit and View. The effects are built before the roster, which is handed their
// attack effect and the audio source.
class BoardFixture : public ::testing::Test {
  protected:
    BoardFixture() : backend(engine) {
        engine::SceneObject& cameraObject = engine.CreateObject("Main Camera");
        camera = cameraObject.AddBehaviour<engine::Camera>();
        LookFrom({0.0f, scene::CAMERA_HEIGHT, scene::CAMERA_BACK}, scene::CAMERA_TARGET);
        camera->fieldOfView = scene::CAMERA_FIELD_OF_VIEW;
        audioSource = engine.CreateObject("Audio Source").AddBehaviour<engine::AudioSource>();
        grid = &scene::BuildBoard(engine);
        grid->tileSetIndex = 0;
        effects = scene::BuildEffects(engine);
        scene::RosterContent content;
        content.attackEffect = effects.attackEffect;
        content.audioSource = audioSource;
        roster = &scene::BuildRoster(engine, content);
    }

    // The target must differ from the position, or normalize divides by zero, and must not lie
    // straight above or below it, where the up vector gives no sideways direction.
    void LookFrom(glm::vec3 position, glm::vec3 target) {
        camera->Object().SetPosition(position);
        camera->Object().SetRotation(
            glm::quatLookAtLH(glm::normalize(target - position), glm::vec3{0, 1, 0}));
    }

    // Views for the units of `units` (kept by the fixture as the live list), started.
    void MakeViews(std::list<rules::Player> list) {
        // Moved into the member first, so that InitPlayers is given the list that outlives this
        // call, not the parameter.
        units = std::move(list);
        roster->InitPlayers(units, nullptr);
        backend.Step();
    }
    PlayerCtrl& View(size_t index) { return *roster->playerCtrlList.at(index); }
    rules::Player& Unit(size_t index) { return *std::next(units.begin(), static_cast<long>(index)); }

    // Declared before the backend, whose constructor takes it: members are initialised in the
    // order of declaration.
    engine::Engine engine{1};
    engine::HeadlessBackend backend;
    engine::Camera* camera = nullptr;
    engine::AudioSource* audioSource = nullptr;
    GridGroupCtrl* grid = nullptr;
    scene::EffectsContent effects;
    PlayerGroupCtrl* roster = nullptr;
    std::list<rules::Player> units;
};

}  // namespace game::test
