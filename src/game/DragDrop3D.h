// DragDrop3D: turns the engine's pointer drags into movement of a 3D object, on a horizontal plane
// (plane mode) or at a fixed distance from the camera (depth mode), and reports each step to the
// behaviours on the same object that implement the 3D drag handler interfaces.
#pragma once

#include <vector>

#include <glm/glm.hpp>

#include "engine/Behaviour.h"
#include "engine/PointerHandlers.h"
#include "game/DragHandler3D.h"

namespace engine {
class Camera;
}

namespace game {

// A plane given by its unit normal and its signed distance: points p with normal · p + distance = 0.
struct Plane {
    glm::vec3 normal{0.0f, 1.0f, 0.0f};
    float distance = 0.0f;
};

class DragDrop3D : public engine::BehaviourOf<DragDrop3D>,
                   public engine::IBeginDragHandler,
                   public engine::IDragHandler,
                   public engine::IEndDragHandler {
  public:
    bool useFixedYAxis = true;  // plane mode; false: depth mode
    float FixedY = 0.0f;        // height of the drag plane in plane mode
    // While dragged the object is drawn this far above the drag point (the point the handlers are
    // given stays where it is), so it passes over what stands on the board.
    float lift = 0.0f;
    engine::Camera* mainCamera = nullptr;
    float defaultZ = 0.0f;   // depth mode: the object's screen depth when first started
    glm::vec3 offset{0.0f};  // depth mode: object's screen position minus the pointer's at drag start
    Plane plane;             // plane mode: y = FixedY, fixed at creation
    std::vector<IBeginDragHandler3D*> iBeginDragHandler3Ds;
    std::vector<IDragHandler3D*> iDragHandler3Ds;
    std::vector<IEndDragHandler3D*> iEndDragHandler3Ds;

    void OnCloned(const engine::CloneMap& map) override;
    void Awake() override;
    void Start() override;
    void OnBeginDrag(engine::PointerEventData& eventData) override;
    void OnDrag(engine::PointerEventData& eventData) override;
    void OnEndDrag(engine::PointerEventData& eventData) override;

    // The world position the object takes for the pointer at `position2D` (screen pixels).
    glm::vec3 GetPosition3D(glm::vec2 position2D) const;
};

}  // namespace game
