// The HTML inputs over the game's text fields, and the way their text comes in.
#include "HtmlTextInput.h"

#include <cstdlib>
#include <string>
#include <vector>

#include <emscripten.h>

#include "BrowserPage.h"
#include "engine/Engine.h"
#include "engine/EventSystem.h"
#include "engine/InputField.h"
#include "engine/OpacityGroup.h"
#include "engine/RectTransform.h"

namespace web {

namespace {

// clang-format off

// The inputs live in Module.textInputs, one per field, made on first use. Each remembers what the page
// saw happen to it since the last poll (focus, blur) and whether an IME is composing (its text must
// then be left alone).
EM_JS(void, TextInputPlaceJs, (int index, float left, float top, float width, float height, int shown), {
    const inputs = Module.textInputs || (Module.textInputs = []);
    let input = inputs[index];
    if (!input) {
        input = document.createElement("input");
        input.type = "text";
        input.className = "text-input";
        input.setAttribute("autocomplete", "off");
        input.setAttribute("autocorrect", "off");
        input.setAttribute("autocapitalize", "off");
        input.setAttribute("spellcheck", "false");
        input.setAttribute("enterkeyhint", "done");
        input.setAttribute("aria-label", "text");
        input.seen = {focus : false, blur : false, composing : false};
        input.addEventListener("focus", function() { input.seen.focus = true; });
        input.addEventListener("blur", function() { input.seen.blur = true; input.seen.composing = false; });
        input.addEventListener("compositionstart", function() { input.seen.composing = true; });
        input.addEventListener("compositionend", function() { input.seen.composing = false; });
        // The keys are the input's: the game's own keyboard handling (on the window) must not see them
        // twice. Return and Escape end the edit, as on the desktop.
        const own = function(e) {
            e.stopPropagation();
            if (e.type == "keydown" && !e.isComposing && (e.key == "Enter" || e.key == "Escape")) {
                e.preventDefault();
                input.blur();
            }
        };
        for (const type of ["keydown", "keyup", "keypress"]) {
            input.addEventListener(type, own);
        }
        // A tap on the input is the input's, not a press on the board under it.
        for (const type of ["touchstart", "touchend", "touchmove", "mousedown", "mouseup"]) {
            input.addEventListener(type, function(e) { e.stopPropagation(); });
        }
        document.body.appendChild(input);
        inputs[index] = input;
    }
    if (!shown) {
        if (input.style.display != "none") {
            if (document.activeElement == input) {
                input.blur();
            }
            input.style.display = "none";
        }
        return;
    }
    input.style.display = "block";
    input.style.left = left + "px";
    input.style.top = top + "px";
    input.style.width = width + "px";
    input.style.height = height + "px";
});

// Bits: 1 focused since the last poll, 2 blurred since, 4 focused now, 8 composing. `value` gets the
// input's text (malloc'ed; the caller frees it).
EM_JS(int, TextInputPollJs, (int index, char** value), {
    const input = (Module.textInputs || [])[index];
    if (!input) {
        HEAP32[value >> 2] = 0;
        return 0;
    }
    const seen = input.seen;
    const bits = (seen.focus ? 1 : 0) | (seen.blur ? 2 : 0) | (document.activeElement == input ? 4 : 0) |
                 (seen.composing ? 8 : 0);
    seen.focus = false;
    seen.blur = false;
    HEAP32[value >> 2] = stringToNewUTF8(input.value);
    return bits;
});

// The game's text back in the input (its limit applied), the caret at its end where the game shows it.
EM_JS(void, TextInputSetValueJs, (int index, const char* text), {
    const input = (Module.textInputs || [])[index];
    if (!input) {
        return;
    }
    input.value = UTF8ToString(text);
    if (document.activeElement == input) {
        input.setSelectionRange(input.value.length, input.value.length);
    }
});

EM_JS(void, TextInputFocusJs, (int index, int focus), {
    const input = (Module.textInputs || [])[index];
    if (!input) {
        return;
    }
    if (focus) {
        input.focus({preventScroll : true});
    } else {
        input.blur();
    }
});

// clang-format on

// Fields are numbered in the scene's order; an input keeps the number of the field it lies over.
std::vector<engine::InputField*> FieldsInScene(engine::Engine& engine) {
    return engine.FindBehaviours<engine::InputField>();
}

// A field the player can tap now: shown whole, interactable, and not under another element (a dialog).
bool Tappable(engine::Engine& engine, engine::InputField& field, const engine::Rect& rect) {
    if (!engine.GetEventSystem().Enabled() || !field.IsInteractable() ||
        engine::OpacityGroup::EffectiveAlpha(field.Object()) < 0.99f || rect.width <= 0.0f) {
        return false;
    }
    const engine::SceneObject* hit =
        engine.GetEventSystem().RaycastUi({rect.x + rect.width * 0.5f, rect.y + rect.height * 0.5f});
    for (; hit != nullptr; hit = hit->Parent()) {
        if (hit == &field.Object()) {
            return true;
        }
    }
    return false;
}

bool IsContinuation(unsigned char c) {
    return (c & 0xC0) == 0x80;
}

// Turns the field's text into the input's: Backspaces back to their common start, then the rest typed,
// so a word the IME committed, a paste, an emoji or a deletion anywhere all arrive as the field's own
// typing and meet its limit.
void TypeInto(engine::Engine& engine, const std::string& from, const std::string& to) {
    size_t common = 0;
    while (common < from.size() && common < to.size() && from[common] == to[common]) {
        ++common;
    }
    while (common > 0 && (IsContinuation(static_cast<unsigned char>(from[common])) ||
                          (common < to.size() && IsContinuation(static_cast<unsigned char>(to[common]))))) {
        --common;  // back to the start of the code point they differ in
    }
    engine::Input& input = engine.GetInput();
    for (size_t n = engine::CodePoints(from.substr(common)); n > 0; --n) {
        input.PushEvent({engine::InputEvent::Type::KeyDown, glm::vec2(0.0f), engine::Key::Backspace, {}});
        input.PushEvent({engine::InputEvent::Type::KeyUp, glm::vec2(0.0f), engine::Key::Backspace, {}});
    }
    if (common < to.size()) {
        input.PushEvent(
            {engine::InputEvent::Type::Text, glm::vec2(0.0f), engine::Key::Unknown, to.substr(common)});
    }
}

// What the page last showed each input, so that only the player's changes are typed.
std::vector<std::string> shownValues;

}  // namespace

void SyncTextInputs(engine::Engine& engine) {
    const std::vector<engine::InputField*> fields = FieldsInScene(engine);
    const glm::vec2 css = CanvasCssSize();
    const engine::Screen& screen = engine.GetScreen();
    const float toCss = screen.Width() > 0 ? css.x / static_cast<float>(screen.Width()) : 1.0f;
    shownValues.resize(fields.size());
    for (size_t i = 0; i < fields.size(); ++i) {
        engine::InputField& field = *fields[i];
        const int index = static_cast<int>(i);
        const auto* rt = field.Object().GetBehaviour<engine::RectTransform>();
        const engine::Rect rect = rt != nullptr ? rt->ScreenRect() : engine::Rect{};
        const bool shown =
            field.Object().ActiveInHierarchy() && (field.IsFocused() || Tappable(engine, field, rect));
        TextInputPlaceJs(index, rect.x * toCss,
                         (static_cast<float>(screen.Height()) - rect.y - rect.height) * toCss,
                         rect.width * toCss, rect.height * toCss, shown ? 1 : 0);
        if (!shown) {
            if (field.IsFocused()) {
                field.EndEdit();
            }
            continue;
        }
        char* raw = nullptr;
        const int bits = TextInputPollJs(index, &raw);
        const std::string value = raw != nullptr ? raw : "";
        free(raw);
        const bool focusedNow = (bits & 4) != 0;
        if ((bits & 1) != 0 && focusedNow) {
            field.Focus();
        }
        if (!focusedNow && field.IsFocused()) {
            if ((bits & 2) != 0) {
                field.EndEdit();  // the player tapped elsewhere, closed the keyboard or pressed Return
            } else {
                TextInputFocusJs(index, 1);  // the game focused the field itself
            }
            continue;
        }
        if (focusedNow && !field.IsFocused()) {
            TextInputFocusJs(index, 0);  // the game ended the edit (Return, a tap on the board)
            continue;
        }
        if (!field.IsFocused()) {
            if (value != field.GetText()) {
                TextInputSetValueJs(index, field.GetText().c_str());
                shownValues[i] = field.GetText();
            }
            continue;
        }
        // An IME's composition shows in the field as it grows, as a phone shows it in its own fields,
        // and is replaced by the word chosen; the input is only written while nothing is composed.
        if (value != shownValues[i]) {
            TypeInto(engine, field.GetText(), value);
            shownValues[i] = value;
        } else if (value != field.GetText() && (bits & 8) == 0) {
            // The field took less than was typed (its limit): the input shows what the field kept.
            TextInputSetValueJs(index, field.GetText().c_str());
            shownValues[i] = field.GetText();
        }
    }
}

}  // namespace web
