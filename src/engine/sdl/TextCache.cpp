// Text rendering with SDL2_ttf: lines broken by TextLayout, each rendered (with the fallback font where
// the main one lacks a glyph) and placed on one surface.
#include "engine/sdl/TextCache.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

#include <SDL.h>
#include <SDL_ttf.h>

#include "engine/sdl/TextLayout.h"

namespace engine::sdl {

namespace {
// Each text is looked up by its key, and on a miss it is broken into lines, rendered, merged onto
// one canvas and reduced to alpha. The result goes into a block of the shared atlas, or into a
// texture of its own when no block is free. Get stamps an entry with the current frame, and
// EndFrame advances that counter and drops entries by their stamps. Atlas blocks are never freed
// singly: the packing cursor only moves on until EndFrame resets it together with the entries that
// use the atlas.
constexpr int PADDING = 1;  // texels between texts in the atlas
}  // namespace

// Needs a current GL context, since the atlas texture is created here.
TextCache::TextCache(Fonts& fonts, int atlasSize)
    : fonts(fonts), atlasSize(atlasSize), atlas(Texture::Alpha(atlasSize, atlasSize, nullptr)) {}

// The reference points into the map, so it holds while other texts are added but not once its
// entry is erased, which EndFrame or a later Get with new late fonts may do.
const TextSprite& TextCache::Get(const TextKey& key) {
    if (lateFonts != Fonts::LateFontsGeneration()) {
        lateFonts = Fonts::LateFontsGeneration();
        std::erase_if(entries, [](const auto& e) { return e.second.missing; });
    }
    auto it = entries.find(key);
    if (it == entries.end()) {
        it = entries.emplace(key, Build(key)).first;
        ++builds;
    }
    it->second.lastUsed = frame;
    return it->second.sprite;
}

void TextCache::EndFrame(uint64_t keepFrames) {
    ++frame;
    // With keepFrames 120, a text last used in frame 10 is kept while the counter is at most 130
    // and dropped at 131.
    std::erase_if(entries, [&](const auto& e) { return e.second.lastUsed + keepFrames < frame; });
    // Space of forgotten texts is not reused; once most rows are taken, begin again at the top.
    if (shelfY + shelfHeight > atlasSize * 3 / 4) {
        // Entries and cursor must be reset together, or new texts would overwrite blocks that
        // remaining sprites still point to. Texts with their own texture are unaffected and stay.
        std::erase_if(entries, [](const auto& e) { return e.second.own == nullptr; });
        shelfX = shelfY = shelfHeight = 0;
    }
}

// Fills rows from left to right, each as tall as its tallest text. In an empty atlas a 100 x 30
// text lands at 0, 0 and moves the cursor to x 101 with a row height of 31.
bool TextCache::Pack(int width, int height, int& x, int& y) {
    if (width + PADDING > atlasSize || height + PADDING > atlasSize) {
        return false;
    }
    if (shelfX + width + PADDING > atlasSize) {
        shelfY += shelfHeight;
        shelfX = 0;
        shelfHeight = 0;
    }
    if (shelfY + height + PADDING > atlasSize) {
        return false;
    }
    x = shelfX;
    y = shelfY;
    shelfX += width + PADDING;
    shelfHeight = std::max(shelfHeight, height + PADDING);
    return true;
}

TextCache::Entry TextCache::Build(const TextKey& key) {
    // A change in the count across Render marks the entry as lacking a glyph, so Get can drop just
    // those entries when late fonts arrive.
    const uint64_t missingBefore = fonts.Missing();
    Entry entry = Render(key);
    entry.missing = fonts.Missing() != missingBefore;
    return entry;
}

TextCache::Entry TextCache::Render(const TextKey& key) {
    TTF_Font* font = fonts.Get(std::max(key.size, 1), key.bold);
    const auto measure = [this, &key](std::string_view s) {
        return fonts.LineWidth(s, std::max(key.size, 1), key.bold);
    };
    const std::vector<std::string> lines = BreakLines(key.text, key.wrapWidth, measure);
    std::vector<SDL_Surface*> rendered;
    int width = 0;
    for (const std::string& line : lines) {
        SDL_Surface* s = line.empty() ? nullptr : fonts.RenderLine(line, std::max(key.size, 1), key.bold);
        // Empty lines keep a null slot, so the index still gives each line its vertical place.
        rendered.push_back(s);
        width = std::max(width, s != nullptr ? s->w : 0);
    }
    const int lineSkip = TTF_FontLineSkip(font);
    // No line spacing after the last line, so the block centres on its glyphs.
    const int height = key.text.empty() ? 0 : lineSkip * (int(lines.size()) - 1) + TTF_FontHeight(font);
    Entry entry;
    // Text made only of blank lines has a height but no width, so it ends here too, without taking
    // atlas space.
    if (width == 0 || height == 0) {
        for (SDL_Surface* s : rendered) {
            SDL_FreeSurface(s);
        }
        entry.sprite.texture = atlas.Id();
        return entry;
    }
    SDL_Surface* canvas = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32);
    if (canvas == nullptr) {
        throw std::runtime_error(std::string("cannot make a text surface: ") + SDL_GetError());
    }
    SDL_FillRect(canvas, nullptr, 0);
    for (size_t i = 0; i < rendered.size(); ++i) {
        SDL_Surface* s = rendered[i];
        if (s == nullptr) {
            continue;
        }
        SDL_Rect at{0, int(i) * lineSkip, s->w, s->h};
        if (key.align == HorizontalAlign::Center) {
            // In a block 100 wide, a line of 60 starts at 20 when centred and at 40 when
            // right-aligned.
            at.x = (width - s->w) / 2;
        } else if (key.align == HorizontalAlign::Right) {
            at.x = width - s->w;
        }
        // Copies the pixels as they are, alpha included, instead of blending them with the canvas.
        SDL_SetSurfaceBlendMode(s, SDL_BLENDMODE_NONE);
        SDL_BlitSurface(s, nullptr, canvas, &at);
        SDL_FreeSurface(s);
    }
    // The glyphs are white: only their coverage (alpha) is kept.
    std::vector<uint8_t> alpha(size_t(width) * size_t(height));
    for (int y = 0; y < height; ++y) {
        const auto* row = static_cast<const uint8_t*>(canvas->pixels) + y * canvas->pitch;
        for (int x = 0; x < width; ++x) {
            // RGBA32 fixes the byte order, so alpha is the fourth byte. Canvas rows are stepped by
            // pitch, which may exceed width * 4, while the output rows are tight as the upload
            // expects.
            alpha[size_t(y) * size_t(width) + size_t(x)] = row[x * 4 + 3];
        }
    }
    SDL_FreeSurface(canvas);
    int x = 0;
    int y = 0;
    if (Pack(width, height, x, y)) {
        atlas.WriteAlpha(x, y, width, height, alpha.data());
        entry.sprite = {atlas.Id(), x, y, width, height, atlasSize, atlasSize};
    } else {
        entry.own = std::make_unique<Texture>(Texture::Alpha(width, height, alpha.data()));
        entry.sprite = {entry.own->Id(), 0, 0, width, height, width, height};
    }
    return entry;
}

}  // namespace engine::sdl
