// The fonts texts are drawn with: the M+ fonts (Latin and Japanese) of Debian's fonts-mplus, and
// DejaVu Sans of fonts-dejavu-core for the characters M+ lacks (Greek, Cyrillic, many symbols, the
// emoticons), opened per pixel size with SDL2_ttf.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

typedef struct _TTF_Font TTF_Font;
struct SDL_Surface;

namespace engine::sdl {

// The folder holding Mplus1-Regular.otf: $TICTACTICS_FONT_DIR if set, else the package's folder.
// Throws std::runtime_error naming the package when the fonts are missing.
std::filesystem::path FindFontDirectory();

class Fonts {
  public:
    // A piece of a line drawn with one font.
    struct Run {
        std::string_view text;
        TTF_Font* font = nullptr;
    };

    // Starts SDL2_ttf and checks the main font files exist (throws std::runtime_error otherwise);
    // without the fallback fonts (logged) characters M+ lacks are drawn as its empty box.
    // `useFallback` false leaves the fallback out (for comparison in tests).
    explicit Fonts(bool useFallback = true);
    ~Fonts();
    Fonts(const Fonts&) = delete;
    Fonts& operator=(const Fonts&) = delete;

    // A further tier for builds that ship the main fonts cut down (the browser's): `request` is shown
    // each character no font at hand has until it answers true (it asked for the late fonts); once the
    // files are there, AddLateFonts makes every Fonts draw with them where the others lack a glyph.
    // Process-wide, as the files are.
    static void SetLateFontRequest(std::function<bool(char32_t)> request);
    static void AddLateFonts(const std::filesystem::path& regular, const std::filesystem::path& bold);
    // Counts AddLateFonts calls: a text drawn before the latest one may have shown boxes.
    static uint64_t LateFontsGeneration();
    // How many characters so far no font had (each drawn as the main font's box).
    uint64_t Missing() const { return missing; }

    // The main font at this pixel size, opened on first use and kept.
    TTF_Font* Get(int pixelSize, bool bold);
    bool HasFallback() const { return !fallbackRegular.empty(); }
    // `text` cut into runs of code points that share a font: the main font where it has the glyph,
    // else the fallback where that has it, else the late fonts where they have it, else the main font
    // (its empty box).
    std::vector<Run> Runs(std::string_view text, int pixelSize, bool bold);
    // Height of one line of the main font at this size, and the distance from one line to the next.
    int LineHeight(int pixelSize, bool bold);
    int LineSkip(int pixelSize, bool bold);
    // Width in pixels of `text` drawn as one line at this size.
    int LineWidth(std::string_view text, int pixelSize, bool bold);
    // One line of white text on a transparent surface as tall as the main font's line (the caller
    // frees it); none for an empty text.
    SDL_Surface* RenderLine(std::string_view text, int pixelSize, bool bold);

  private:
    enum class Tier { Main, Fallback, Late };
    TTF_Font* Open(const std::filesystem::path& file, int pixelSize, bool bold, Tier tier);

    std::filesystem::path regular, boldFile;
    std::filesystem::path fallbackRegular, fallbackBold;  // empty: no fallback
    std::map<std::tuple<int, bool, Tier>, TTF_Font*> open;
    uint64_t missing = 0;
};

}  // namespace engine::sdl
