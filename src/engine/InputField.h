// A single-line text input. A click gives it the keyboard focus; typed text is appended, Backspace
// removes the last character (code point), every key and piece of text of a frame in the order they
// came; Return, Escape, or a press elsewhere ends the edit and runs onEndEdit with the text. The Text
// at `textPath` shows the text, with a blinking caret after it while focused; the one at
// `placeholderPath` is shown while the text is empty; the one at `counterPath`, when present and the
// field has a limit, shows "used/limit" while focused, in `counterFullColor` once the field is full.
#pragma once

#include <string>

#include <glm/glm.hpp>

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
    static constexpr double CARET_BLINK_SECONDS = 0.5;  // on, then off, as long again (real time)

    std::string textPath = "Text";
    std::string placeholderPath = "Placeholder";
    std::string counterPath = "Counter";
    size_t characterLimit = 0;  // in code points; 0: no limit
    glm::vec4 counterColor{1.0f, 1.0f, 1.0f, 0.7f};
    glm::vec4 counterFullColor{1.0f, 0.42f, 0.42f, 1.0f};
    Event<std::string> onValueChanged;
    Event<std::string> onEndEdit;

    const std::string& GetText() const { return text_; }
    // Replaces the text (cut to the limit); onValueChanged runs when it changes.
    void SetText(std::string text);
    void SetTextWithoutNotify(std::string text);
    bool IsFocused() const { return focused_; }
    // True when the field has a limit and the text has reached it: typing adds nothing more.
    bool IsFull() const;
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
    double Now() const;
    std::string text_;
    bool focused_ = false;
    double caretSince_ = 0.0;  // when the caret last came on: each edit shows it at once
};

}  // namespace engine
