// DropdownListStyle: finds the open list below the canvas root and recolours it once.
#include "game/scene/DropdownListStyle.h"

#include "engine/Canvas.h"
#include "engine/Dropdown.h"
#include "engine/Image.h"
#include "engine/SceneObject.h"
#include "engine/Text.h"

namespace game {

// Polls each frame for the open option list under the canvas and recolours its background, rows
// and texts once. The list is found by name among the canvas's direct children, passing over those
// about to be destroyed, and is then remembered so later frames leave it alone.
void DropdownListStyle::Update() {
    auto* dropdown = Object().GetBehaviour<engine::Dropdown>();
    auto* canvas = Object().GetBehaviourInParent<engine::Canvas>();
    if (dropdown == nullptr || canvas == nullptr || !dropdown->IsExpanded())
        return;
    engine::SceneObject* list = nullptr;
    for (auto* child : canvas->Object().Children())  // the newest list is the last one
        if (child->Name() == "Dropdown List" && !child->IsPendingDestroy())
            list = child;
    if (list == nullptr || styled == list)
        return;
    if (auto* image = list->GetBehaviour<engine::Image>()) {
        image->color = listColor;
        image->cornerRadius = cornerRadius;
    }
    for (size_t i = 0; i < list->ChildCount(); ++i) {
        engine::SceneObject* item = list->GetChild(i);
        if (auto* image = item->GetBehaviour<engine::Image>()) {
            // Row i is taken as option i, so the list's children must be in option order. Other
            // rows get zero alpha and let the list's background show through.
            const bool selected = static_cast<int>(i) == dropdown->Value();
            image->color = selected ? selectedColor : glm::vec4(0.0f);
            image->cornerRadius = cornerRadius;
        }
        for (auto* text : item->GetBehavioursInChildren<engine::Text>()) {
            text->color = textColor;
            text->bold = true;
        }
    }
    // Recorded last, so a reopened drop-down, whose list is a new object, is styled again.
    styled = list;
}

}  // namespace game
