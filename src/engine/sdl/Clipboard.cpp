// The clipboard through SDL (the web build's browser clipboard is the page's own).
#include "engine/sdl/Clipboard.h"

#include <SDL.h>
#include <spdlog/spdlog.h>

namespace engine::sdl {

bool SetClipboardText(const std::string& text) {
    if (SDL_SetClipboardText(text.c_str()) != 0) {
        spdlog::warn("the clipboard refused the text: {}", SDL_GetError());
        return false;
    }
    return true;
}

std::string ClipboardText() {
    char* text = SDL_GetClipboardText();  // never null: "" when empty or on failure
    std::string copy = text != nullptr ? text : "";
    SDL_free(text);
    return copy;
}

}  // namespace engine::sdl
