// A push button: a click runs its onClick listeners when it is interactable.
#pragma once

#include "engine/Event.h"
#include "engine/PointerHandlers.h"
#include "engine/Selectable.h"

namespace engine {

class Button : public BehaviourOf<Button, Selectable>, public IPointerClickHandler {
  public:
    // Scene-bound listeners: AddPersistentListener; run-time ones: AddListener / RemoveAllListeners.
    Event<> onClick;

    // Runs the listeners as a click would (nothing when not interactable).
    void Click();
    void OnPointerClick(PointerEventData& eventData) override;
};

}  // namespace engine
