// Per-frame input state built from the queued events.
#include "engine/Input.h"

#include <algorithm>
#include <utility>

namespace engine {

namespace {
bool Has(const std::vector<Key>& keys, Key key) {
    return std::find(keys.begin(), keys.end(), key) != keys.end();
}
}  // namespace

bool Input::KeyWentDown(Key key) const {
    return Has(down_, key);
}
// A key is in typedDown_ if wantsText_ was set when its press was applied, so a field that loses
// focus later in the frame does not turn that press into a hotkey.
bool Input::HotkeyWentDown(Key key) const {
    return Has(down_, key) && !Has(typedDown_, key);
}
bool Input::KeyWentUp(Key key) const {
    return Has(up_, key);
}
bool Input::KeyPressed(Key key) const {
    return Has(held_, key);
}

// Clears what lasts one frame; held_, pointerPressed_ and pointerPosition_ carry over until an
// event changes them. The exchange empties the queue, so an event pushed while the returned ones
// are dispatched waits for the next frame.
std::vector<InputEvent> Input::BeginFrame() {
    down_.clear();
    typedDown_.clear();
    up_.clear();
    text_.clear();
    typing_.clear();
    pointerWentDown_ = false;
    pointerWentUp_ = false;
    events_ = 0;
    return std::exchange(queued_, {});
}

void Input::Apply(const InputEvent& event) {
    ++events_;
    switch (event.type) {
        case InputEvent::Type::PointerDown:
            pointerPosition_ = event.position;
            pointerPressed_ = true;
            pointerWentDown_ = true;
            break;
        case InputEvent::Type::PointerMove:
            pointerPosition_ = event.position;
            break;
        case InputEvent::Type::PointerUp:
            pointerPosition_ = event.position;
            pointerPressed_ = false;
            pointerWentUp_ = true;
            break;
        case InputEvent::Type::KeyDown:
            typing_.push_back(event);
            // A repeat of a held key goes to typing_ only, so KeyWentDown reports a long press
            // once.
            if (!Has(held_, event.key)) {
                held_.push_back(event.key);
                down_.push_back(event.key);
                if (wantsText_) {
                    typedDown_.push_back(event.key);
                }
            }
            break;
        case InputEvent::Type::KeyUp:
            // A press and release within one frame leave the key in down_ and up_ but not in
            // held_.
            std::erase(held_, event.key);
            up_.push_back(event.key);
            break;
        case InputEvent::Type::Text:
            text_ += event.text;
            typing_.push_back(event);
            break;
    }
}

}  // namespace engine
