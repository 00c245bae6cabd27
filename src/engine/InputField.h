// A single-line text input. A click gives it the keyboard focus; typed text is appended, Backspace
// removes the last character (code point); Return, Escape, or a press elsewhere ends the edit and runs
// onEndEdit with the text. The Text at `textPath` shows the text, the one at `placeholderPath` is shown
// while the text is empty.
#pragma once

#include <string>

#include "engine/Event.h"
#include "engine/Input.h"
#include "engine/PointerHandlers.h"
#include "engine/Selectable.h"

namespace engine {

// The number of code points of a UTF-8 text.
size_t CodePoints(const std::string& text);
// The first `limit` code points of a UTF-8 text.
std::string CutToCodePoints(const std::string& text, size_t limit);

class InputField : public BehaviourOf<InputField, Selectable>,
                   public IPointerClickHandler,
                   public IDeselectHandler {
  public:
    std::string textPath = "Text";
    std::string placeholderPath = "Placeholder";
    size_t characterLimit = 0;  // in code points; 0: no limit
    Event<std::string> onValueChanged;
    Event<std::string> onEndEdit;

    const std::string& GetText() const { return text_; }
    // Replaces the text (cut to the limit); onValueChanged runs when it changes.
    void SetText(std::string text);
    void SetTextWithoutNotify(std::string text);
    bool IsFocused() const { return focused_; }
    void Focus();
    // Ends the edit: drops the focus and runs onEndEdit (only when focused).
    void EndEdit();

    void Awake() override { Refresh(); }
    void Update() override;
    void OnDisable() override;
    void OnPointerClick(PointerEventData& eventData) override;
    void OnDeselect() override { EndEdit(); }

  private:
    void Set(std::string text, bool notify);
    void Refresh();
    std::string text_;
    bool focused_ = false;
};

}  // namespace engine
