// The system clipboard, for a text the player copies to paste elsewhere.
#pragma once

#include <string>

namespace engine::sdl {

// Puts `text` on the clipboard; false (logged) when the system refused it.
bool SetClipboardText(const std::string& text);
// The clipboard's text; empty when it holds none.
std::string ClipboardText();

}  // namespace engine::sdl
