// Fitting one line of text into a width: smaller, down to a least size, then cut short with "…".
#pragma once

#include <string>
#include <string_view>

#include "engine/sdl/Fonts.h"

namespace engine::sdl {

struct FittedLine {
    std::string text;  // the text, or its longest start (whole code points) followed by "…"
    int size = 0;      // pixels
};

// `text` at `size` if it is no wider than `maxWidth`; else at the largest size from `minSize` up that
// fits; else at `minSize`, cut to the longest start that fits with the ellipsis after it (the ellipsis
// alone when nothing fits).
FittedLine FitLine(Fonts& fonts, std::string_view text, int size, int minSize, bool bold, int maxWidth);

}  // namespace engine::sdl
