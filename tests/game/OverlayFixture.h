// A headless engine with the scene's "Audio Source" and the real overlay, for the overlay's tests.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/AudioClip.h"
#include "engine/AudioSource.h"
#include "engine/AudioSystem.h"
#include "engine/Engine.h"
#include "engine/OpacityGroup.h"
#include "engine/SceneObject.h"
#include "engine/SilentAudioDevice.h"
#include "engine/Text.h"
#include "engine/headless/HeadlessBackend.h"
#include "game/OverlayCanasCtrl.h"
#include "game/scene/OverlayScene.h"

namespace game::test {

// Builds an engine by hand for each test, enough for the overlay to run without a window or sound.
// The constructor makes the object named Audio Source first, then builds the overlay with a short
// click clip of zero samples, and steps once so that the controller has started before the test
// body runs. The helpers then reach elements by their path from the overlay's root.
class OverlayFixture : public ::testing::Test {
  protected:
    explicit OverlayFixture(engine::HeadlessBackend::Settings settings = {}) : backend(engine, settings) {
        engine.CreateObject("Audio Source").AddBehaviour<engine::AudioSource>();
        click->name = "click";
        click->samples.assign(441, 0);
        scene = BuildOverlay(engine, click);
        ctrl = scene.overlayCanvasCtrl;
        backend.Step();  // starts the controller
    }

  public:
    // Throws on an unknown path, so a mistyped name fails the test there instead of reaching the
    // helpers below as null.
    engine::SceneObject& Element(const std::string& path) {
        auto* object = scene.root->Find(path);
        if (object == nullptr)
            throw std::runtime_error("no element " + path);
        return *object;
    }
    std::string TextOf(const std::string& path) { return Element(path).GetBehaviour<engine::Text>()->text; }
    engine::OpacityGroup& Opacity(std::string_view group) {
        return *Element(std::string(group)).GetBehaviour<engine::OpacityGroup>();
    }
    bool Shown(std::string_view group) { return Element(std::string(group)).ActiveSelf(); }
    const engine::SilentAudioDevice& Audio() {
        return dynamic_cast<const engine::SilentAudioDevice&>(
            engine.GetSystem<engine::AudioSystem>().Device());
    }

    engine::Engine engine{1};
    // Constructed from the engine above, so it must stay declared after it: built second,
    // destroyed first.
    engine::HeadlessBackend backend;
    std::shared_ptr<engine::AudioClip> click = std::make_shared<engine::AudioClip>();
    OverlayScene scene;
    OverlayCanasCtrl* ctrl = nullptr;
};

}  // namespace game::test
