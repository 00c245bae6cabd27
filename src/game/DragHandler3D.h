// The three interfaces through which DragDrop3D reports a drag, with the object's new world position,
// to the other behaviours on the same object.
#pragma once

#include <glm/glm.hpp>

#include "engine/PointerHandlers.h"

namespace game {

// Once when a drag starts.
class IBeginDragHandler3D {
  public:
    virtual ~IBeginDragHandler3D() = default;
    virtual void OnBeginDrag3D(engine::PointerEventData& eventData, glm::vec3 position) = 0;
};

// On every pointer movement of the drag, after the object has been moved there.
class IDragHandler3D {
  public:
    virtual ~IDragHandler3D() = default;
    virtual void OnDrag3D(engine::PointerEventData& eventData, glm::vec3 position) = 0;
};

// Once when the pointer is released; the object is left where the last step put it.
class IEndDragHandler3D {
  public:
    virtual ~IEndDragHandler3D() = default;
    virtual void OnEndDrag3D(engine::PointerEventData& eventData, glm::vec3 position) = 0;
};

}  // namespace game
