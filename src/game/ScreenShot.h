// Developer screenshots: each press of the space key saves the next numbered PNG,
// "~/Desktop/screen_shot_<n>.png" (n from 0 in every run), written after the frame is drawn. A space
// typed into a focused text field is the field's and takes none.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "engine/Behaviour.h"

namespace engine {
class SceneObject;
}

namespace game {

class ScreenShot : public engine::BehaviourOf<ScreenShot> {
  public:
    static constexpr const char* FILE_PREFIX = "~/Desktop/screen_shot_";

    // The one live screenshot object; a later copy destroys itself at creation.
    static engine::SceneObject* instance;
    int32_t cnt = 0;

    // "~" or "~/..." becomes the home directory ($HOME); any other path is returned as given.
    static std::filesystem::path ExpandHome(const std::string& path);

    void Awake() override;
    void Update() override;
    void OnDestroy() override;

  private:
    // Creates the file's folder if needed, then asks the engine for a capture of this frame.
    void CaptureScreenShot(const std::string& filePath);
};

}  // namespace game
