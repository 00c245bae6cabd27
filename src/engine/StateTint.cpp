// StateTint: reads the control's state each frame and sets the image's colour to match.
#include "engine/StateTint.h"

#include "engine/Image.h"
#include "engine/InputField.h"
#include "engine/SceneObject.h"
#include "engine/Slider.h"

namespace engine {

// Finds the image anew on each update, then picks one of two colours from the input field or
// slider on this object; without an image it does nothing.
void StateTint::Update() {
    SceneObject* target = imagePath.empty() ? &Object() : Object().Find(imagePath);
    auto* image = target ? target->GetBehaviour<Image>() : nullptr;
    if (image == nullptr)
        return;
    bool active = false;
    if (when == When::Focused) {
        const auto* input = Object().GetBehaviour<InputField>();
        active = input != nullptr && input->IsFocused();
    } else {
        const auto* slider = Object().GetBehaviour<Slider>();
        const float value = slider ? slider->NormalizedValue() : 0.0f;
        // With lowFraction 0.25, 0.2 is low and 0.3 is not. A missing slider counts as 0, so it
        // gives normalColor.
        active = value > 0.0f && value <= lowFraction;
    }
    image->color = active ? activeColor : normalColor;
}

}  // namespace engine
