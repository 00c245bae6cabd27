// Buttons: clicks run the listeners.
#include "engine/Button.h"

namespace engine {

void Button::Click() {
    if (IsInteractable())
        onClick.Invoke();
}

void Button::OnPointerClick(PointerEventData& eventData) {
    (void)eventData;
    Click();
}

}  // namespace engine
