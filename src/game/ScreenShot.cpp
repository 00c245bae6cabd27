// Space key → numbered screenshot through the engine's capture request.
#include "game/ScreenShot.h"

#include <cstdlib>
#include <system_error>

#include <spdlog/spdlog.h>

#include "engine/Engine.h"
#include "engine/SceneObject.h"

namespace game {

engine::SceneObject* ScreenShot::instance = nullptr;

std::filesystem::path ScreenShot::ExpandHome(const std::string& path) {
    if (path.empty() || path[0] != '~' || (path.size() > 1 && path[1] != '/')) {
        return path;
    }
    const char* home = std::getenv("HOME");
    if (home == nullptr || *home == '\0') {
        return path;
    }
    return std::filesystem::path(home) / path.substr(path.size() > 1 ? 2 : 1);
}

void ScreenShot::Awake() {
    if (instance != nullptr) {
        Object().Destroy();
        return;
    }
    // The engine has a single scene that is never reloaded, so recording the instance is all that
    // "surviving a scene load" needs.
    instance = &Object();
}

void ScreenShot::OnDestroy() {
    if (instance == &Object()) {
        instance = nullptr;
    }
}

void ScreenShot::Update() {
    if (instance != &Object() || !GetEngine().GetInput().HotkeyWentDown(engine::Key::Space)) {
        return;
    }
    CaptureScreenShot(FILE_PREFIX + std::to_string(cnt) + ".png");
    ++cnt;
}

void ScreenShot::CaptureScreenShot(const std::string& filePath) {
    const std::filesystem::path path = ExpandHome(filePath);
    std::error_code error;
    if (path.has_parent_path()) {
        std::filesystem::create_directories(path.parent_path(), error);
        if (error) {
            spdlog::warn("screenshot: cannot create {}: {}", path.parent_path().string(), error.message());
        }
    }
    spdlog::info("screenshot: {}", path.string());
    GetEngine().RequestCapture(path.string());
}

}  // namespace game
