// Pointer event data and the handler interfaces a behaviour implements to receive pointer events.
#pragma once

#include <glm/glm.hpp>

namespace engine {

class SceneObject;

struct PointerEventData {
    glm::vec2 position{0.0f};             // pointer's screen position now (pixels, bottom-left origin)
    glm::vec2 pressPosition{0.0f};        // where the press began
    glm::vec2 delta{0.0f};                // movement since the previous pointer event
    SceneObject* pointerPress = nullptr;  // object that received the press (its click handler)
    SceneObject* pointerDrag = nullptr;   // object being dragged (its drag handler), or null
    SceneObject* hitObject = nullptr;     // object under the pointer at the press
    glm::vec3 hitWorldPosition{0.0f};     // 3D hits: point on the collider
    bool dragging = false;
};

// Handlers are looked up on the hit object and then its parents: the first object with a behaviour
// implementing the interface receives the event, on every such active-and-enabled behaviour of it.
class IPointerDownHandler {
  public:
    virtual ~IPointerDownHandler() = default;
    virtual void OnPointerDown(PointerEventData& eventData) = 0;
};
class IPointerUpHandler {
  public:
    virtual ~IPointerUpHandler() = default;
    virtual void OnPointerUp(PointerEventData& eventData) = 0;
};
// A press and release on the same handler object without a drag in between.
class IPointerClickHandler {
  public:
    virtual ~IPointerClickHandler() = default;
    virtual void OnPointerClick(PointerEventData& eventData) = 0;
};
// Once the pointer has moved past the drag threshold while pressed.
class IBeginDragHandler {
  public:
    virtual ~IBeginDragHandler() = default;
    virtual void OnBeginDrag(PointerEventData& eventData) = 0;
};
class IDragHandler {
  public:
    virtual ~IDragHandler() = default;
    virtual void OnDrag(PointerEventData& eventData) = 0;
};
class IEndDragHandler {
  public:
    virtual ~IEndDragHandler() = default;
    virtual void OnEndDrag(PointerEventData& eventData) = 0;
};

// Told when it loses the keyboard focus (EventSystem::SetSelected moved it elsewhere).
class IDeselectHandler {
  public:
    virtual ~IDeselectHandler() = default;
    virtual void OnDeselect() = 0;
};

}  // namespace engine
