// Text inputs: focus, typed text, and the end-of-edit event.
#include "engine/InputField.h"

#include "engine/Engine.h"
#include "engine/Text.h"

namespace engine {

namespace {
bool IsContinuation(unsigned char c) {
    return (c & 0xC0) == 0x80;
}

void PopCodePoint(std::string& s) {
    while (!s.empty()) {
        unsigned char c = static_cast<unsigned char>(s.back());
        s.pop_back();
        if (!IsContinuation(c))
            break;
    }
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

void InputField::Set(std::string text, bool notify) {
    if (characterLimit > 0 && CodePoints(text) > characterLimit)
        text = CutToCodePoints(text, characterLimit);
    const bool changed = text != text_;
    text_ = std::move(text);
    Refresh();
    if (changed && notify)
        onValueChanged.Invoke(text_);
}

void InputField::Refresh() {
    SceneObject* textObject = Object().Find(textPath);
    if (textObject && textObject != &Object())
        if (auto* t = textObject->GetBehaviour<Text>())
            t->SetText(text_);
    SceneObject* placeholder = Object().Find(placeholderPath);
    if (placeholder && placeholder != &Object() && placeholder != textObject)
        placeholder->SetActive(text_.empty());
}

void InputField::Focus() {
    if (focused_ || !IsInteractable())
        return;
    focused_ = true;
    GetEngine().GetEventSystem().SetSelected(&Object());
    GetEngine().GetInput().SetWantsTextInput(true);
}

void InputField::EndEdit() {
    if (!focused_)
        return;
    focused_ = false;
    EventSystem& events = GetEngine().GetEventSystem();
    if (events.Selected() == &Object())
        events.SetSelected(nullptr);
    GetEngine().GetInput().SetWantsTextInput(false);
    onEndEdit.Invoke(text_);
}

void InputField::Update() {
    if (!focused_)
        return;
    const Input& input = GetEngine().GetInput();
    std::string typed;
    for (char c : input.TextThisFrame())
        if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F)
            typed += c;
    std::string next = text_ + typed;
    if (input.KeyWentDown(Key::Backspace))
        PopCodePoint(next);
    if (next != text_)
        SetText(std::move(next));
    if (input.KeyWentDown(Key::Return) || input.KeyWentDown(Key::Escape))
        EndEdit();
}

void InputField::OnDisable() {
    EndEdit();
}

void InputField::OnPointerClick(PointerEventData& eventData) {
    (void)eventData;
    Focus();
}

}  // namespace engine
