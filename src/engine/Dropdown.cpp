// Drop-downs: options, selection, and the list shown while choosing.
#include "engine/Dropdown.h"

#include <algorithm>

#include "engine/Button.h"
#include "engine/Canvas.h"
#include "engine/Image.h"
#include "engine/RectTransform.h"
#include "engine/SceneObject.h"
#include "engine/Text.h"

namespace engine {

// Keeps a selected index inside a list of options and builds the open list from ordinary scene
// objects on each opening. Selection changes go through Set, which clamps, stores, refreshes the
// caption and only then tells listeners. Show and Hide form a pair around two references, to the
// list and to its blocker, and the list reference alone decides whether the drop-down counts as
// open.
void Dropdown::SetOptions(std::vector<std::string> options) {
    options_ = std::move(options);
    // Setting the old index again clamps it to the new options: with 4 selected and three options
    // left it becomes 2. Listeners are not told, even when the index moves.
    Set(value_, false);
}

void Dropdown::SetValue(int index) {
    Set(index, true);
}
void Dropdown::SetValueWithoutNotify(int index) {
    Set(index, false);
}

void Dropdown::Set(int index, bool notify) {
    // With no options this is 0, which keeps the clamp range valid and the value at 0.
    const int last = std::max(0, static_cast<int>(options_.size()) - 1);
    index = std::clamp(index, 0, last);
    const bool changed = index != value_;
    value_ = index;
    // Refreshed even for an unchanged index, since SetOptions may have put another text under it.
    RefreshCaption();
    if (changed && notify)
        onValueChanged.Invoke(value_);
}

void Dropdown::RefreshCaption() {
    SceneObject* caption = Object().Find(captionPath);
    if (!caption || caption == &Object())
        return;
    if (auto* text = caption->GetBehaviour<Text>())
        text->SetText(value_ < static_cast<int>(options_.size()) ? options_[static_cast<size_t>(value_)]
                                                                 : "");
}

void Dropdown::OnPointerClick(PointerEventData& eventData) {
    (void)eventData;
    if (!IsInteractable())
        return;
    if (IsExpanded())
        Hide();
    else
        Show();
}

void Dropdown::Show() {
    auto* self = Object().GetBehaviour<RectTransform>();
    Canvas* canvas = self ? self->GetCanvas() : nullptr;
    if (IsExpanded() || !canvas || !IsInteractable())
        return;
    SceneObject& root = canvas->Object();
    // In canvas units from the bottom left; the list is anchored to that same corner of the
    // canvas, so these numbers place it directly.
    const Rect at = self->CanvasRect();

    // A transparent blocker over the canvas: a click outside the list closes it.
    SceneObject& blocker = root.CreateChild("Blocker");
    blocker.AddBehaviour<RectTransform>()->Stretch();
    blocker.AddBehaviour<Image>()->color = glm::vec4(0.0f);
    blocker.AddBehaviour<Button>()->onClick.AddListener([this] { Hide(); });

    SceneObject& list = root.CreateChild("Dropdown List");
    auto* listRect = list.AddBehaviour<RectTransform>();
    // Five options of 40 units give 200: a drop-down at y = 260 opens downward to 60, one at y =
    // 150 opens upward.
    const float listHeight = itemHeight * static_cast<float>(options_.size());
    listRect->anchorMin = listRect->anchorMax = glm::vec2(0.0f);
    listRect->sizeDelta = glm::vec2(at.width, listHeight);
    // Below the drop-down, or above it when there is no room below.
    if (at.y - listHeight >= 0.0f) {
        listRect->pivot = glm::vec2(0.0f, 1.0f);
        listRect->anchoredPosition = glm::vec2(at.x, at.y);
    } else {
        listRect->pivot = glm::vec2(0.0f, 0.0f);
        listRect->anchoredPosition = glm::vec2(at.x, at.y + at.height);
    }
    auto* listImage = list.AddBehaviour<Image>();
    listImage->color = listStyle.listColor;
    listImage->cornerRadius = listStyle.cornerRadius;

    for (size_t i = 0; i < options_.size(); ++i) {
        SceneObject& item = list.CreateChild("Item " + std::to_string(i) + ": " + options_[i]);
        auto* r = item.AddBehaviour<RectTransform>();
        r->anchorMin = glm::vec2(0.0f, 1.0f);
        r->anchorMax = glm::vec2(1.0f, 1.0f);
        r->pivot = glm::vec2(0.5f, 1.0f);
        // Items hang from the list's top edge, so item 2 at height 40 starts at -80.
        r->anchoredPosition = glm::vec2(0.0f, -itemHeight * static_cast<float>(i));
        r->sizeDelta = glm::vec2(0.0f, itemHeight);
        const bool selected = static_cast<int>(i) == value_;
        auto* itemImage = item.AddBehaviour<Image>();
        itemImage->color = selected ? listStyle.selectedColor : listStyle.itemColor;
        itemImage->cornerRadius = listStyle.cornerRadius;
        // A copy for the lambda, as the loop counter moves on.
        const int index = static_cast<int>(i);
        item.AddBehaviour<Button>()->onClick.AddListener([this, index] {
            Set(index, true);
            Hide();
        });
        SceneObject& label = item.CreateChild("Item Label");
        label.AddBehaviour<RectTransform>()->Stretch();
        auto* text = label.AddBehaviour<Text>();
        text->SetText(options_[i]);
        text->color = listStyle.textColor;
        text->bold = listStyle.bold;
        text->fontSize = itemHeight * 0.5f;
    }
    list_ = &list;
    blocker_ = &blocker;
}

// May run repeatedly: retiring an enabled drop-down calls it from OnDisable and again from
// OnDestroy, when both references are already empty.
void Dropdown::Hide() {
    if (SceneObject* list = list_.Get())
        list->Destroy();
    if (SceneObject* blocker = blocker_.Get())
        blocker->Destroy();
    list_ = nullptr;
    blocker_ = nullptr;
}

}  // namespace engine
