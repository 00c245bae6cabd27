// Text inputs: focus, typed text and keys in order, the caret, the counter, the end-of-edit event.
#include "engine/InputField.h"

#include <cmath>

#include "engine/Engine.h"
#include "engine/Text.h"

namespace engine {

namespace {
// UTF-8 bytes after the first of a code point have the form 10xxxxxx.
bool IsContinuation(unsigned char c) {
    return (c & 0xC0) == 0x80;
}

// Pops bytes up to and including a lead byte: for C3 A9 it drops A9, goes on, drops C3 and stops.
// An empty string stays empty.
void PopCodePoint(std::string& s) {
    while (!s.empty()) {
        unsigned char c = static_cast<unsigned char>(s.back());
        s.pop_back();
        if (!IsContinuation(c))
            break;
    }
}

// Typed text without control characters.
std::string Printable(const std::string& typed) {
    std::string out;
    for (char c : typed)
        if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F)
            out += c;
    return out;
}
}  // namespace

size_t CodePoints(const std::string& s) {
    size_t n = 0;
    for (unsigned char c : s)
        if (!IsContinuation(c))
            ++n;
    return n;
}

std::string CutToCodePoints(const std::string& s, size_t limit) {
    size_t seen = 0;
    // seen advances on lead bytes only, so the cut falls between code points: "aéb" with limit 2
    // has leads at 0, 1 and 3, and is cut at 3 to "aé".
    for (size_t i = 0; i < s.size(); ++i)
        if (!IsContinuation(static_cast<unsigned char>(s[i])) && seen++ == limit)
            return s.substr(0, i);
    return s;
}

void InputField::SetText(std::string text) {
    Set(std::move(text), true);
}
void InputField::SetTextWithoutNotify(std::string text) {
    Set(std::move(text), false);
}

bool InputField::IsFull() const {
    return characterLimit > 0 && CodePoints(text_) >= characterLimit;
}

void InputField::Set(std::string text, bool notify) {
    if (characterLimit > 0 && CodePoints(text) > characterLimit)
        text = CutToCodePoints(text, characterLimit);
    const bool changed = text != text_;
    text_ = std::move(text);
    // Restarting the blink keeps the caret visible right after an edit.
    caretSince_ = Now();
    // The display is brought up to date before listeners run.
    Refresh();
    if (changed && notify)
        onValueChanged.Invoke(text_);
}

double InputField::Now() const {
    return GetEngine().Clock().RealtimeSinceStartup();
}

void InputField::Refresh() {
    SceneObject* textObject = Object().Find(textPath);
    if (textObject && textObject != &Object())
        if (auto* t = textObject->GetBehaviour<Text>()) {
            t->SetText(text_);
            // The caret shows for the first half of each period: 2.5 intervals after the restart
            // the phase is 0.5, shown; after 3.5 it is 1.5, hidden.
            const double phase = std::fmod(Now() - caretSince_, 2.0 * CARET_BLINK_SECONDS);
            t->caret = focused_ && phase < CARET_BLINK_SECONDS;
        }
    SceneObject* placeholder = Object().Find(placeholderPath);
    // A path that resolves to the field's own object is skipped, or SetActive would switch off the
    // field itself.
    if (placeholder && placeholder != &Object() && placeholder != textObject)
        placeholder->SetActive(text_.empty());
    SceneObject* counter = Object().Find(counterPath);
    if (counter && counter != &Object() && counter != textObject) {
        counter->SetActive(focused_ && characterLimit > 0);
        if (auto* t = counter->GetBehaviour<Text>()) {
            t->SetText(std::to_string(CodePoints(text_)) + "/" + std::to_string(characterLimit));
            t->color = IsFull() ? counterFullColor : counterColor;
        }
    }
}

void InputField::Focus() {
    if (focused_ || !IsInteractable())
        return;
    focused_ = true;
    caretSince_ = Now();
    GetEngine().GetEventSystem().SetSelected(&Object());
    GetEngine().GetInput().SetWantsTextInput(true);
    Refresh();
}

void InputField::EndEdit() {
    if (!focused_)
        return;
    // Cleared before any outside call, so a nested EndEdit returns at once and onEndEdit fires
    // once per focus.
    focused_ = false;
    EventSystem& events = GetEngine().GetEventSystem();
    // Leaves the selection alone if it has already moved to another object.
    if (events.Selected() == &Object())
        events.SetSelected(nullptr);
    GetEngine().GetInput().SetWantsTextInput(false);
    Refresh();
    onEndEdit.Invoke(text_);
}

void InputField::Update() {
    if (!focused_)
        return;
    // Edits gather in a copy, so a frame with several keystrokes raises onValueChanged at most
    // once.
    std::string next = text_;
    bool end = false;
    for (const InputEvent& event : GetEngine().GetInput().TypingThisFrame()) {
        if (event.type == InputEvent::Type::Text) {
            next += Printable(event.text);
            // Cut after each piece, not at the end, so later keys act on what fits: with limit 3,
            // "abcd" then Backspace gives "ab", not "abc".
            if (characterLimit > 0 && CodePoints(next) > characterLimit)
                next = CutToCodePoints(next, characterLimit);
        } else if (event.key == Key::Backspace) {
            PopCodePoint(next);
        } else if (event.key == Key::Return || event.key == Key::Escape) {
            end = true;
            break;  // what follows the end of the edit is not the field's
        }
    }
    // Applied before EndEdit, so onEndEdit receives the text typed in this same frame.
    if (next != text_)
        SetText(std::move(next));
    if (end)
        EndEdit();
    else
        Refresh();  // the caret blinks
}

// Without this a disabled field would keep wantsText_ set, and HotkeyWentDown would go on ignoring
// new presses.
void InputField::OnDisable() {
    EndEdit();
}

void InputField::OnPointerClick(PointerEventData& eventData) {
    (void)eventData;
    Focus();
}

}  // namespace engine
