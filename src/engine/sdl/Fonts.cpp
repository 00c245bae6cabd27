// Font lookup: a family with Japanese glyphs (Mplus1), so Japanese text never shows boxes, and a
// fallback family for what it lacks, chosen code point by code point.
#include "engine/sdl/Fonts.h"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>
#include <utility>

#include <SDL.h>
#include <SDL_ttf.h>
#include <spdlog/spdlog.h>

namespace engine::sdl {

namespace {
// Finds the font files, opens them per size, weight and tier, and measures or renders a line of
// mixed characters. Runs is the centre: it decodes the text, picks a font for each code point and
// joins neighbours that share one; LineWidth and RenderLine then treat each run separately and add
// up the widths. Opened fonts belong to one Fonts object and live until its destructor, while the
// late tier's paths and flags are shared by the whole process.
constexpr const char* REGULAR = "Mplus1-Regular.otf";
constexpr const char* BOLD = "Mplus1-Bold.otf";
constexpr const char* PACKAGE_DIR = "/usr/share/fonts/opentype/mplus";
constexpr const char* FALLBACK_REGULAR = "DejaVuSans.ttf";
constexpr const char* FALLBACK_BOLD = "DejaVuSans-Bold.ttf";
constexpr const char* FALLBACK_PACKAGE_DIR = "/usr/share/fonts/truetype/dejavu";

// The code point that starts at `text[i]` and the length of its UTF-8 sequence (a broken sequence
// counts as one byte, which the font then shows as its box).
char32_t DecodeAt(std::string_view text, size_t i, size_t& length) {
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    // A sequence cut off by the end of the text gives its lead byte alone, so nothing is read past
    // the end.
    if (i + length > text.size()) {
        length = 1;
        return lead;
    }
    // The lead byte's payload bits come first, then six bits from each following byte. For E3 81
    // 82, E3 & 0x0F is 3, then 0xC1, then 0x3042.
    char32_t c = length == 1 ? lead : length == 2 ? lead & 0x1F : length == 3 ? lead & 0x0F : lead & 0x07;
    for (size_t k = 1; k < length; ++k) {
        // A following byte must look like 10xxxxxx. If not, only the lead is consumed and the next
        // call decodes that byte afresh.
        if ((byte(i + k) & 0xC0) != 0x80) {
            length = 1;
            return lead;
        }
        c = (c << 6) | (byte(i + k) & 0x3F);
    }
    return c;
}

// The late tier: asked for once, then the files every Fonts opens.
struct LateFonts {
    std::function<bool(char32_t)> request;
    bool requested = false;
    std::filesystem::path regular, bold;
    uint64_t generation = 0;
    bool broken = false;  // the files could not be opened: not tried again
};
// Built on first use and shared, so late files added once reach each Fonts object.
LateFonts& Late() {
    static LateFonts late;
    return late;
}

// The folder holding the fallback fonts ($TICTACTICS_FONT_DIR first, as for the main fonts), or none.
std::filesystem::path FindFallbackDirectory() {
    const char* env = std::getenv("TICTACTICS_FONT_DIR");
    for (const std::filesystem::path& dir :
         {std::filesystem::path(env != nullptr ? env : ""), std::filesystem::path(FALLBACK_PACKAGE_DIR)}) {
        // A folder counts only if it holds both weights; an unset or empty variable gives an empty
        // path, which is skipped.
        if (!dir.empty() && std::filesystem::exists(dir / FALLBACK_REGULAR) &&
            std::filesystem::exists(dir / FALLBACK_BOLD)) {
            return dir;
        }
    }
    return {};
}
}  // namespace

std::filesystem::path FindFontDirectory() {
    const char* env = std::getenv("TICTACTICS_FONT_DIR");
    // A non-empty variable replaces the package folder outright: if the fonts are not there, the
    // function throws without trying the package folder.
    const std::filesystem::path dir = env != nullptr && *env != '\0' ? env : PACKAGE_DIR;
    if (!std::filesystem::exists(dir / REGULAR) || !std::filesystem::exists(dir / BOLD)) {
        throw std::runtime_error(std::string("fonts ") + REGULAR + " and " + BOLD + " not found in " +
                                 dir.string() + ": install the Debian package fonts-mplus");
    }
    return dir;
}

Fonts::Fonts(bool useFallback) {
    const std::filesystem::path dir = FindFontDirectory();
    regular = dir / REGULAR;
    boldFile = dir / BOLD;
    if (useFallback) {
        if (const std::filesystem::path fallback = FindFallbackDirectory(); !fallback.empty()) {
            fallbackRegular = fallback / FALLBACK_REGULAR;
            fallbackBold = fallback / FALLBACK_BOLD;
        } else {
            spdlog::warn(
                "fonts {} and {} not found (Debian package fonts-dejavu-core): characters the M+ "
                "fonts lack show as boxes",
                FALLBACK_REGULAR, FALLBACK_BOLD);
        }
    }
    // Comes after the file check, which can throw. The destructor does not run for a constructor
    // that throws, so an earlier start would be left without its TTF_Quit.
    if (TTF_Init() != 0) {
        throw std::runtime_error(std::string("SDL2_ttf could not start: ") + TTF_GetError());
    }
}

void Fonts::SetLateFontRequest(std::function<bool(char32_t)> request) {
    Late().request = std::move(request);
    // A new request starts unanswered, even if the one before it had already returned true.
    Late().requested = false;
}

void Fonts::AddLateFonts(const std::filesystem::path& regular, const std::filesystem::path& bold) {
    Late().regular = regular;
    Late().bold = bold;
    // New files get a fresh try after earlier ones failed to open.
    Late().broken = false;
    ++Late().generation;
}

uint64_t Fonts::LateFontsGeneration() {
    return Late().generation;
}

Fonts::~Fonts() {
    // Fonts must be closed while SDL2_ttf is still running, so this precedes TTF_Quit.
    for (auto& [key, font] : open) {
        TTF_CloseFont(font);
    }
    TTF_Quit();
}

TTF_Font* Fonts::Open(const std::filesystem::path& file, int pixelSize, bool bold, Tier tier) {
    auto [it, added] = open.try_emplace({pixelSize, bold, tier}, nullptr);
    if (added) {
        it->second = TTF_OpenFont(file.c_str(), pixelSize);
        if (it->second == nullptr) {
            // Removes the null placeholder, so a later call tries the file again instead of
            // returning null.
            open.erase(it);
            throw std::runtime_error("cannot open font " + file.string() + ": " + TTF_GetError());
        }
    }
    return it->second;
}

TTF_Font* Fonts::Get(int pixelSize, bool bold) {
    return Open(bold ? boldFile : regular, pixelSize, bold, Tier::Main);
}

// The runs are views into `text`, which must outlive them. A main or fallback font that cannot be
// opened throws; only a late font's failure is caught.
std::vector<Fonts::Run> Fonts::Runs(std::string_view text, int pixelSize, bool bold) {
    TTF_Font* main = Get(pixelSize, bold);
    TTF_Font* fallback = HasFallback()
                             ? Open(bold ? fallbackBold : fallbackRegular, pixelSize, bold, Tier::Fallback)
                             : nullptr;
    LateFonts& late = Late();
    TTF_Font* lateFont = nullptr;
    if (!late.regular.empty() && !late.broken) {
        try {
            lateFont = Open(bold ? late.bold : late.regular, pixelSize, bold, Tier::Late);
        } catch (const std::runtime_error&) {
            // Unreadable late files: the texts keep their boxes.
            spdlog::warn("late font {} could not be opened: {}", (bold ? late.bold : late.regular).string(),
                         TTF_GetError());
            late.broken = true;
        }
    }
    std::vector<Run> runs;
    for (size_t i = 0; i < text.size();) {
        size_t length = 1;
        const char32_t c = DecodeAt(text, i, length);
        // Controls and spaces take the main font's metrics, so words keep their spacing.
        TTF_Font* font = main;
        if (c > U' ' && !TTF_GlyphIsProvided32(main, c)) {
            if (fallback != nullptr && TTF_GlyphIsProvided32(fallback, c)) {
                font = fallback;
            } else if (lateFont != nullptr && TTF_GlyphIsProvided32(lateFont, c)) {
                font = lateFont;
            } else {
                // Counted on each pass, so measuring a text and then rendering it counts the same
                // character twice.
                ++missing;
                if (late.request && !late.requested) {
                    // While the request answers false it is asked again at the next missing
                    // character; after true it is left alone.
                    late.requested = late.request(c);
                }
            }
        }
        if (!runs.empty() && runs.back().font == font) {
            // Runs are contiguous in `text`, so a longer view from the same start takes in the new
            // code point. If only the fallback has the middle letter of "aЖb", the result is three
            // runs of 1, 2 and 1 bytes.
            runs.back().text = std::string_view(runs.back().text.data(), runs.back().text.size() + length);
        } else {
            runs.push_back({text.substr(i, length), font});
        }
        i += length;
    }
    return runs;
}

int Fonts::LineHeight(int pixelSize, bool bold) {
    return TTF_FontHeight(Get(pixelSize, bold));
}

int Fonts::LineSkip(int pixelSize, bool bold) {
    return TTF_FontLineSkip(Get(pixelSize, bold));
}

int Fonts::LineWidth(std::string_view text, int pixelSize, bool bold) {
    int total = 0;
    for (const Run& run : Runs(text, pixelSize, bold)) {
        int width = 0;
        int height = 0;
        // SDL2_ttf needs a terminated string, and a view into the middle of a line has no
        // terminator, hence the copy.
        TTF_SizeUTF8(run.font, std::string(run.text).c_str(), &width, &height);
        total += width;
    }
    return total;
}

SDL_Surface* Fonts::RenderLine(std::string_view text, int pixelSize, bool bold) {
    const std::vector<Run> runs = Runs(text, pixelSize, bold);
    std::vector<SDL_Surface*> pieces;
    int width = 0;
    for (const Run& run : runs) {
        SDL_Surface* piece =
            TTF_RenderUTF8_Blended(run.font, std::string(run.text).c_str(), {255, 255, 255, 255});
        // A failed piece is kept as null so that pieces[i] still belongs to runs[i].
        pieces.push_back(piece);
        width += piece != nullptr ? piece->w : 0;
    }
    TTF_Font* main = Get(pixelSize, bold);
    SDL_Surface* line =
        width > 0 ? SDL_CreateRGBSurfaceWithFormat(0, width, TTF_FontHeight(main), 32, SDL_PIXELFORMAT_RGBA32)
                  : nullptr;
    if (line != nullptr) {
        SDL_FillRect(line, nullptr, 0);
    }
    int x = 0;
    for (size_t i = 0; i < runs.size(); ++i) {
        SDL_Surface* piece = pieces[i];
        if (piece == nullptr) {
            continue;
        }
        // With a main ascent of 20 and a run ascent of 18, the piece starts 2 pixels down. The
        // loop goes on without a line surface too, because each piece must still be freed.
        if (line != nullptr) {
            // Every run stands on the main font's baseline.
            SDL_Rect at{x, TTF_FontAscent(main) - TTF_FontAscent(runs[i].font), piece->w, piece->h};
            // Copies colour and alpha as they are. Blending onto the transparent line would darken
            // soft edges: a white pixel of alpha 128 would turn about half grey.
            SDL_SetSurfaceBlendMode(piece, SDL_BLENDMODE_NONE);
            SDL_BlitSurface(piece, nullptr, line, &at);
        }
        x += piece->w;
        SDL_FreeSurface(piece);
    }
    return line;
}

}  // namespace engine::sdl
