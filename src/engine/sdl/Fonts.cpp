// Font lookup: a family with Japanese glyphs (Mplus1), so Japanese text never shows boxes.
#include "engine/sdl/Fonts.h"

#include <cstdlib>
#include <stdexcept>

#include <SDL_ttf.h>

namespace engine::sdl {

namespace {
// Finds the two font files, then opens them on demand and keeps one TTF_Font per pixel size and
// weight. The constructor settles the paths and starts SDL2_ttf, Get fills the cache, and
// LineWidth measures through Get, so measuring also opens fonts. The cache owns the fonts:
// pointers from Get are valid only while the Fonts object lives.
constexpr const char* REGULAR = "Mplus1-Regular.otf";
constexpr const char* BOLD = "Mplus1-Bold.otf";
constexpr const char* PACKAGE_DIR = "/usr/share/fonts/opentype/mplus";
}  // namespace

std::filesystem::path FindFontDirectory() {
    const char* env = std::getenv("TICTACTICS_FONT_DIR");
    // A variable that is set but empty counts as unset.
    const std::filesystem::path dir = env != nullptr && *env != '\0' ? env : PACKAGE_DIR;
    if (!std::filesystem::exists(dir / REGULAR) || !std::filesystem::exists(dir / BOLD)) {
        throw std::runtime_error(std::string("fonts ") + REGULAR + " and " + BOLD + " not found in " +
                                 dir.string() + ": install the Debian package fonts-mplus");
    }
    return dir;
}

Fonts::Fonts() {
    const std::filesystem::path dir = FindFontDirectory();
    regular = dir / REGULAR;
    boldFile = dir / BOLD;
    if (TTF_Init() != 0) {
        throw std::runtime_error(std::string("SDL2_ttf could not start: ") + TTF_GetError());
    }
}

Fonts::~Fonts() {
    // Fonts must be closed before TTF_Quit shuts the library down.
    for (auto& [key, font] : open) {
        TTF_CloseFont(font);
    }
    TTF_Quit();
}

TTF_Font* Fonts::Get(int pixelSize, bool bold) {
    auto [it, added] = open.try_emplace({pixelSize, bold}, nullptr);
    if (added) {
        const std::filesystem::path& file = bold ? boldFile : regular;
        it->second = TTF_OpenFont(file.c_str(), pixelSize);
        if (it->second == nullptr) {
            // Without this the null entry would stay, and the next call would return it instead of
            // trying again.
            open.erase(it);
            throw std::runtime_error("cannot open font " + file.string() + ": " + TTF_GetError());
        }
    }
    return it->second;
}

int Fonts::LineWidth(std::string_view text, int pixelSize, bool bold) {
    int width = 0;
    int height = 0;
    // The copy supplies the terminating zero that a string_view may lack.
    TTF_SizeUTF8(Get(pixelSize, bold), std::string(text).c_str(), &width, &height);
    return width;
}

}  // namespace engine::sdl
