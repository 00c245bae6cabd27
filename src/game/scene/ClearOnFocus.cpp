// Clearing a default text when its field is focused.
#include "game/scene/ClearOnFocus.h"

#include "engine/InputField.h"
#include "engine/SceneObject.h"

namespace game {

void ClearOnFocus::Update() {
    auto* field = Object().GetBehaviour<engine::InputField>();
    if (field == nullptr) {
        return;
    }
    const bool focused = field->IsFocused();
    if (focused && !wasFocused && field->GetText() == defaultText) {
        field->SetTextWithoutNotify("");  // the placeholder shows the default meanwhile
    }
    wasFocused = focused;
}

}  // namespace game
