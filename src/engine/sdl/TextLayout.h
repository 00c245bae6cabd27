// Line breaking of UTF-8 text: at spaces between words, and between any two Japanese characters
// (keeping closing punctuation off the start of a line and opening brackets off its end).
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine::sdl {

// The lines of `text`: its own line breaks, plus breaks so that no line is wider than `maxWidth`
// by `measure` (0: no wrapping). A word wider than the whole line is broken between characters.
std::vector<std::string> BreakLines(std::string_view text, int maxWidth,
                                    const std::function<int(std::string_view)>& measure);

}  // namespace engine::sdl
