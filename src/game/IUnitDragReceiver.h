// What receives the player's drags of unit views from the roster: the scene controller implements it.
#pragma once

#include <glm/glm.hpp>

#include "engine/PointerHandlers.h"

namespace game {

class IUnitDragReceiver {
  public:
    virtual ~IUnitDragReceiver() = default;
    virtual void OnBeginUnitDrag(engine::PointerEventData& eventData, glm::vec3 position) = 0;
    virtual void OnUnitDrag(engine::PointerEventData& eventData, glm::vec3 position) = 0;
    // The drop.
    virtual void OnEndUnitDrag(engine::PointerEventData& eventData, glm::vec3 position) = 0;
};

}  // namespace game
