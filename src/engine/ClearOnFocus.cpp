// Clearing a default text when its field is focused.
#include "engine/ClearOnFocus.h"

#include "engine/InputField.h"
#include "engine/SceneObject.h"

namespace engine {

void ClearOnFocus::Update() {
    auto* field = Object().GetBehaviour<InputField>();
    if (field == nullptr) {
        return;
    }
    const bool focused = field->IsFocused();
    if (focused && !wasFocused && field->GetText() == defaultText) {
        field->SetTextWithoutNotify("");  // the placeholder shows the default meanwhile
    }
    wasFocused = focused;
}

}  // namespace engine
