// Fitting the camera's field of view to the screen's shape and safe area.
#include "game/CameraFit.h"

#include <algorithm>

#include "engine/Camera.h"
#include "engine/Canvas.h"
#include "engine/Engine.h"
#include "engine/Rect.h"

namespace game {

// Finds the smallest vertical field of view, between two limits, at which the collected world
// points all project into a rectangle of the screen. Fit is called on start and on each update,
// but goes on only when the area or the screen size differs from the last fit. It then tries
// angles through Fits, which puts each on the camera for the length of the test. The points are
// not part of that comparison, so they have to be added before the first fit to count in it.
void CameraFit::AddBox(glm::vec3 min, glm::vec3 max) {
    for (int i = 0; i < 8; ++i) {
        // Each bit of i picks min or max on one axis: i = 5 (binary 101) gives max.x, min.y,
        // max.z.
        points.push_back(
            {(i & 1) != 0 ? max.x : min.x, (i & 2) != 0 ? max.y : min.y, (i & 4) != 0 ? max.z : min.z});
    }
}

engine::Rect CameraFit::Area() const {
    const engine::Rect safe = GetEngine().GetScreen().SafeArea();
    // A scale of 0 without an overlay turns all three reserves into 0 pixels.
    const float scale = overlay != nullptr ? overlay->ScaleFactor() : 0.0f;
    const float top = topReserve * scale;
    const float bottom = bottomReserve * scale;
    const float side = sideMargin * scale;
    // At least one pixel is kept, so large reserves on a small screen cannot give a negative size.
    return {safe.x + side, safe.y + bottom, std::max(1.0f, safe.width - 2.0f * side),
            std::max(1.0f, safe.height - top - bottom)};
}

bool CameraFit::Fits(float fieldOfView) const {
    auto* camera = Object().GetBehaviour<engine::Camera>();
    const float saved = camera->fieldOfView;
    camera->fieldOfView = fieldOfView;
    const engine::Rect area = Area();
    bool inside = true;
    for (const glm::vec3& point : points) {
        const glm::vec3 at = camera->WorldToScreenPoint(point);
        // A point at or behind the camera has no usable screen position, so its depth is tested
        // first.
        if (at.z <= 0.0f || at.x < area.x || at.x > area.x + area.width || at.y < area.y ||
            at.y > area.y + area.height) {
            inside = false;
            break;
        }
    }
    // Reached after the break as well: the trial angle must not stay on the camera.
    camera->fieldOfView = saved;
    return inside;
}

void CameraFit::Fit() {
    auto* camera = Object().GetBehaviour<engine::Camera>();
    if (camera == nullptr) {
        return;
    }
    const engine::Rect area = Area();
    const engine::Screen& screen = GetEngine().GetScreen();
    const glm::vec4 key{area.x, area.y, area.width, area.height};
    if (key == fittedArea && glm::ivec2(screen.Width(), screen.Height()) == fittedScreen) {
        return;  // the same screen: the same view
    }
    // Stored before the search, so a screen on which even the widest angle fails is not searched
    // again every frame.
    fittedArea = key;
    fittedScreen = {screen.Width(), screen.Height()};
    if (Fits(minFieldOfView)) {
        camera->fieldOfView = minFieldOfView;
        return;
    }
    // Widening the view only draws every point towards the centre, so the first angle that fits is
    // found by halving.
    float low = minFieldOfView;
    float high = maxFieldOfView;
    // Low is an angle that fails; high is one that fits or the upper limit. Sixteen halvings of 42
    // to 100 degrees leave a gap below 0.001 degrees.
    for (int i = 0; i < 16; ++i) {
        const float middle = (low + high) * 0.5f;
        (Fits(middle) ? high : low) = middle;
    }
    // If no tried angle fits, high is still maxFieldOfView.
    camera->fieldOfView = high;
}

}  // namespace game
