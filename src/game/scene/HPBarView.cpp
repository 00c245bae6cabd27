// HPBarView: the fill follows the slider each frame (the bar's value changes only at the end of attacks).
#include "game/scene/HPBarView.h"

#include "engine/Image.h"
#include "engine/MeshRenderer.h"
#include "engine/SceneObject.h"
#include "engine/Slider.h"

namespace game::scene {

void HPBarView::Update() {
    const auto* slider = Object().GetBehaviour<engine::Slider>();
    engine::SceneObject* fill = Object().Find(slider ? slider->fillPath : "Fill Area/Fill");
    if (!slider || !fill) {
        return;
    }
    const float fraction = slider->NormalizedValue();
    // The fill quad is centred: scale it about the bar's left edge.
    fill->SetLocalScale({fraction, 1.0f, 1.0f});
    fill->SetLocalPosition({-width * 0.5f * (1.0f - fraction), 0.0f, fill->LocalPosition().z});
    fill->SetActive(fraction > 0.0f);
    auto* image = fill->GetBehaviour<engine::Image>();
    auto* renderer = fill->GetBehaviour<engine::MeshRenderer>();
    if (image && renderer) {
        renderer->material.color = image->color;
        renderer->material.transparent = image->color.a < 1.0f;
    }
}

}  // namespace game::scene
