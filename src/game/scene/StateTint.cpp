// StateTint: reads the control's state each frame and sets the image's colour to match.
#include "game/scene/StateTint.h"

#include "engine/Image.h"
#include "engine/InputField.h"
#include "engine/SceneObject.h"
#include "engine/Slider.h"

namespace game {

// Picks one of two colours for an image on each update. Image and control are looked up afresh, so
// a missing image just ends the update and a missing control counts as inactive.
void StateTint::Update() {
    engine::SceneObject* target = imagePath.empty() ? &Object() : Object().Find(imagePath);
    auto* image = target ? target->GetBehaviour<engine::Image>() : nullptr;
    if (image == nullptr)
        return;
    bool active = false;
    if (when == When::Focused) {
        const auto* input = Object().GetBehaviour<engine::InputField>();
        active = input != nullptr && input->IsFocused();
    } else {
        const auto* slider = Object().GetBehaviour<engine::Slider>();
        const float value = slider ? slider->NormalizedValue() : 0.0f;
        // Zero is left out, so an empty bar or a missing slider takes normalColor.
        active = value > 0.0f && value <= lowFraction;
    }
    image->color = active ? activeColor : normalColor;
}

}  // namespace game
