// The M+ fonts (Latin and Japanese) of Debian's fonts-mplus, opened per pixel size with SDL2_ttf.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <utility>

typedef struct _TTF_Font TTF_Font;

namespace engine::sdl {

// The folder holding Mplus1-Regular.otf: $TICTACTICS_FONT_DIR if set, else the package's folder.
// Throws std::runtime_error naming the package when the fonts are missing.
std::filesystem::path FindFontDirectory();

class Fonts {
  public:
    // Starts SDL2_ttf and checks the font files exist; throws std::runtime_error otherwise.
    Fonts();
    ~Fonts();
    Fonts(const Fonts&) = delete;
    Fonts& operator=(const Fonts&) = delete;

    // The font at this pixel size, opened on first use and kept.
    TTF_Font* Get(int pixelSize, bool bold);
    // Width in pixels of `text` drawn as one line at this size.
    int LineWidth(std::string_view text, int pixelSize, bool bold);

  private:
    std::filesystem::path regular, boldFile;
    std::map<std::pair<int, bool>, TTF_Font*> open;
};

}  // namespace engine::sdl
