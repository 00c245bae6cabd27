// A drop-down list of text options with a selected index.
//
// The caption (the Text at `captionPath`) shows the selected option. A click opens the list: a blocker
// over the whole canvas and one button per option (below the drop-down, or above it when there is no
// room), made as ordinary elements at the top of the canvas;
// choosing an option selects it and closes the list, a click elsewhere only closes it.
#pragma once

#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/Event.h"
#include "engine/PointerHandlers.h"
#include "engine/Ref.h"
#include "engine/Selectable.h"

namespace engine {

class Dropdown : public BehaviourOf<Dropdown, Selectable>, public IPointerClickHandler {
  public:
    // How the open list looks (the default: dark text on light items).
    struct ListStyle {
        glm::vec4 listColor{1.0f};  // behind the items
        glm::vec4 itemColor{1.0f};
        glm::vec4 selectedColor{0.85f, 0.9f, 1.0f, 1.0f};  // the selected option's item
        glm::vec4 textColor{0.1f, 0.1f, 0.1f, 1.0f};
        float cornerRadius = 0.0f;  // of the list and each item, canvas units
        bool bold = false;
    };

    std::string captionPath = "Label";
    float itemHeight = 40.0f;  // canvas units
    ListStyle listStyle;       // taken when the list opens
    Event<int> onValueChanged;

    const std::vector<std::string>& Options() const { return options_; }
    // Replaces the options; the selection is kept inside the new list.
    void SetOptions(std::vector<std::string> options);
    int Value() const { return value_; }
    // Clamped to the options; listeners run when it changes.
    void SetValue(int index);
    void SetValueWithoutNotify(int index);
    bool IsExpanded() const { return static_cast<bool>(list_); }
    void Show();
    void Hide();

    void Awake() override { RefreshCaption(); }
    void OnDisable() override { Hide(); }
    void OnDestroy() override { Hide(); }
    void OnPointerClick(PointerEventData& eventData) override;

  private:
    void Set(int index, bool notify);
    void RefreshCaption();
    std::vector<std::string> options_;
    int value_ = 0;
    Ref<SceneObject> list_;
    Ref<SceneObject> blocker_;
};

}  // namespace engine
