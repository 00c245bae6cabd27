// Keeps the board, both hand rows and their rings on any screen: the camera's vertical field of view
// is widened, never narrowed below its design, until every point of the content lies inside the safe
// area, between the match's top and bottom panels. A narrow phone thus sees the whole board smaller
// instead of its sides cut off.
#pragma once

#include <vector>

#include <glm/glm.hpp>

#include "engine/Behaviour.h"
#include "engine/Rect.h"

namespace engine {
class Canvas;
}

namespace game {

class CameraFit : public engine::BehaviourOf<CameraFit> {
  public:
    float minFieldOfView = 42.0f;  // degrees: the look on the reference screen
    float maxFieldOfView = 100.0f;
    std::vector<glm::vec3> points;  // world points that must stay in view
    // The overlay whose panels take the top and bottom of the screen, and their height in its units
    // (with a margin). Without a canvas nothing is kept free.
    const engine::Canvas* overlay = nullptr;
    float topReserve = 0.0f;
    float bottomReserve = 0.0f;
    float sideMargin = 0.0f;  // in the overlay's units

    // Adds the eight corners of a box to `points`.
    void AddBox(glm::vec3 min, glm::vec3 max);
    // The screen area (pixels, bottom-left origin) the points must lie in now.
    engine::Rect Area() const;

    void Start() override { Fit(); }
    void Update() override { Fit(); }

  private:
    void Fit();
    bool Fits(float fieldOfView) const;
    // The area and screen the view was last fitted to: it is fitted again only when they change.
    glm::vec4 fittedArea{-1.0f};
    glm::ivec2 fittedScreen{0};
};

}  // namespace game
