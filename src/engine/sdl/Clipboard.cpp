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

}  // namespace engine::sdl
