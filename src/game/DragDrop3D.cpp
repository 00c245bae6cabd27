// DragDrop3D: plane and depth modes of 3D dragging and the forwarding to the 3D drag handlers.
#include "game/DragDrop3D.h"

#include <limits>

#include "engine/Camera.h"
#include "engine/Engine.h"
#include "engine/SceneObject.h"

namespace game {

// Converts pointer positions to world positions, moves the object there and passes the unlifted
// position on to the handlers on the same object. Start has to run before a drag, as it finds the
// camera and gathers the handlers; a copy drops both and gets its own the same way. Both modes
// share GetPosition3D, which either meets the pointer's ray with a plane or keeps a stored screen
// depth.
void DragDrop3D::OnCloned(const engine::CloneMap& map) {
    (void)map;
    // Gathered again when the copy starts: the original's handlers belong to the original.
    mainCamera = nullptr;
    iBeginDragHandler3Ds.clear();
    iDragHandler3Ds.clear();
    iEndDragHandler3Ds.clear();
}

void DragDrop3D::Awake() {
    if (useFixedYAxis) {
        const glm::vec3 normal{0.0f, 1.0f, 0.0f};
        const glm::vec3 point{0.0f, FixedY, 0.0f};
        // With FixedY = 2 the distance is -2, so the plane's points satisfy y - 2 = 0.
        plane = Plane{normal, -glm::dot(normal, point)};
    }
}

void DragDrop3D::Start() {
    mainCamera = GetEngine().MainCamera();
    if (!useFixedYAxis && mainCamera) {
        // Measured once, so repeated drags keep the object at the same depth from the camera.
        defaultZ = mainCamera->WorldToScreenPoint(Object().Position()).z;
    }
    iBeginDragHandler3Ds = Object().GetBehaviours<IBeginDragHandler3D>();
    iDragHandler3Ds = Object().GetBehaviours<IDragHandler3D>();
    iEndDragHandler3Ds = Object().GetBehaviours<IEndDragHandler3D>();
}

void DragDrop3D::OnBeginDrag(engine::PointerEventData& eventData) {
    if (!useFixedYAxis && mainCamera) {
        const glm::vec3 s = mainCamera->WorldToScreenPoint(Object().Position());
        // Keeps the object from jumping to the pointer: grabbed at x = 90 while its centre is at
        // 100, it stays 10 pixels to the right throughout the drag.
        offset.x = s.x - eventData.position.x;
        offset.y = s.y - eventData.position.y;
    }
    for (IBeginDragHandler3D* handler : iBeginDragHandler3Ds) {
        handler->OnBeginDrag3D(eventData, GetPosition3D(eventData.position));
    }
}

void DragDrop3D::OnDrag(engine::PointerEventData& eventData) {
    // The object moves before the handlers are told, so a handler that places it elsewhere has the
    // last word.
    Object().SetPosition(GetPosition3D(eventData.position) + glm::vec3(0.0f, lift, 0.0f));
    for (IDragHandler3D* handler : iDragHandler3Ds) {
        handler->OnDrag3D(eventData, GetPosition3D(eventData.position));
    }
}

void DragDrop3D::OnEndDrag(engine::PointerEventData& eventData) {
    for (IEndDragHandler3D* handler : iEndDragHandler3Ds) {
        handler->OnEndDrag3D(eventData, GetPosition3D(eventData.position));
    }
}

glm::vec3 DragDrop3D::GetPosition3D(glm::vec2 position2D) const {
    if (!mainCamera) {
        return Object().Position();
    }
    if (!useFixedYAxis) {
        return mainCamera->ScreenToWorldPoint({position2D.x + offset.x, position2D.y + offset.y, defaultZ});
    }
    const engine::Ray ray = mainCamera->ScreenPointToRay(position2D);
    const float denom = glm::dot(ray.direction, plane.normal);
    // Solves normal · (origin + t * direction) + distance = 0 for t. From height 10 with
    // direction.y = -0.5 and the plane at 0, t = -10 / -0.5 = 20.
    const float num = -glm::dot(ray.origin, plane.normal) - plane.distance;
    // A ray parallel to the plane never meets it; t = 0 then gives the ray's origin instead of a
    // division by zero.
    const float t = std::abs(denom) < 8.0f * std::numeric_limits<float>::min() ? 0.0f : num / denom;
    return ray.origin + t * ray.direction;
}

}  // namespace game
