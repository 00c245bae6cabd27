// Raw input of the current frame: one pointer (mouse or first touch), keys and typed text.
//
// Screen coordinates everywhere in the engine are pixels with the origin at the bottom-left corner of
// the screen and y pointing up. Backends convert from their window's convention.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include <glm/glm.hpp>

namespace engine {

enum class Key {
    Unknown,
    Space,
    Return,
    Escape,
    Backspace,
    Delete,
    Tab,
    Left,
    Right,
    Up,
    Down,
    Home,
    End,
    F1,
    F12,
};

struct InputEvent {
    enum class Type { PointerDown, PointerMove, PointerUp, KeyDown, KeyUp, Text };
    Type type = Type::PointerMove;
    glm::vec2 position{0.0f};  // pointer events
    Key key = Key::Unknown;    // key events
    std::string text;          // Text: UTF-8 typed by the user (may be a piece of a longer input)
};

// Queries reflect the events delivered in the current frame's input step and are independent of
// whether the EventSystem is enabled.
class Input {
  public:
    // Queues an event for the next frame's input step (backends call this from BeginFrame).
    void PushEvent(InputEvent event) { queued_.push_back(std::move(event)); }

    bool PrimaryPointerWentDown() const { return pointerWentDown_; }
    bool PrimaryPointerWentUp() const { return pointerWentUp_; }
    bool PrimaryPointerPressed() const { return pointerPressed_; }
    glm::vec2 PointerPosition() const { return pointerPosition_; }
    bool KeyWentDown(Key key) const;
    // A press meant as a command: it went down this frame while no text field had the focus (keys
    // typed into a focused field are the field's, a space is a space there).
    bool HotkeyWentDown(Key key) const;
    bool KeyWentUp(Key key) const;
    bool KeyPressed(Key key) const;
    // Text typed this frame, in order.
    const std::string& TextThisFrame() const { return text_; }
    // What a text field reads: this frame's typed text and key presses (held keys' repeats too), in
    // the order they came, so that "ab", Backspace, "c" gives "ac" and six Backspaces remove six.
    const std::vector<InputEvent>& TypingThisFrame() const { return typing_; }
    // Events of any kind delivered this frame (a pointer that only moved counts): somebody is there.
    size_t EventsThisFrame() const { return events_; }

    // Only one pointer is ever tracked; the flag is kept for callers that switch multi-touch off.
    bool MultiTouchEnabled() const { return multiTouch_; }
    void SetMultiTouchEnabled(bool enabled) { multiTouch_ = enabled; }
    // True while a text input element has the focus (a backend may then open its text input / IME).
    bool WantsTextInput() const { return wantsText_; }
    void SetWantsTextInput(bool wants) { wantsText_ = wants; }

    // Engine: starts a frame, returning the events to dispatch, and applies one event to the state.
    std::vector<InputEvent> BeginFrame();
    void Apply(const InputEvent& event);

  private:
    std::vector<InputEvent> queued_;
    std::vector<Key> down_, up_, held_;
    std::vector<Key> typedDown_;  // the part of down_ that arrived while a text field had the focus
    std::string text_;
    std::vector<InputEvent> typing_;
    glm::vec2 pointerPosition_{0.0f};
    bool pointerWentDown_ = false;
    bool pointerWentUp_ = false;
    bool pointerPressed_ = false;
    bool multiTouch_ = true;
    bool wantsText_ = false;
    size_t events_ = 0;
};

}  // namespace engine
