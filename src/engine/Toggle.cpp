// Toggles: on/off value with its check mark.
#include "engine/Toggle.h"

#include "engine/SceneObject.h"

namespace engine {

// Sends clicks through SetIsOn, which ignores an unchanged value and otherwise updates the value
// and graphic before listeners run.
void Toggle::SetIsOn(bool on) {
    if (on == isOn_)
        return;
    SetIsOnWithoutNotify(on);
    onValueChanged.Invoke(isOn_);
}

void Toggle::SetIsOnWithoutNotify(bool on) {
    isOn_ = on;
    RefreshGraphic();
}

void Toggle::RefreshGraphic() {
    // A path leading back to the toggle itself is ignored, so it cannot deactivate its own object.
    if (SceneObject* g = Object().Find(graphicPath); g && g != &Object())
        g->SetActive(isOn_);
}

void Toggle::OnPointerClick(PointerEventData& eventData) {
    (void)eventData;
    if (IsInteractable())
        SetIsOn(!isOn_);
}

}  // namespace engine
