// Text drawn from textures: each distinct laid-out text is rendered once, into a shared atlas (so the
// overlay draws all its texts at once), and reused while its text, size, wrapping width, alignment
// and weight stay the same. Glyphs are white and tinted when drawn, so colour and opacity changes
// never rebuild anything.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <tuple>

#include "engine/DrawList.h"
#include "engine/sdl/Fonts.h"
#include "engine/sdl/Texture.h"

namespace engine::sdl {

struct TextKey {
    std::string text;
    int size = 24;
    int wrapWidth = 0;  // 0: one line per line break of the text
    HorizontalAlign align = HorizontalAlign::Left;
    bool bold = false;
    // Spelled out: the web build's standard library has no <=> on std::string.
    bool operator<(const TextKey& o) const {
        return std::tie(text, size, wrapWidth, align, bold) <
               std::tie(o.text, o.size, o.wrapWidth, o.align, o.bold);
    }
    bool operator==(const TextKey&) const = default;
};

// Where a text's pixels are: a block of a texture (the atlas, or its own when the atlas is full).
struct TextSprite {
    GLuint texture = 0;
    int x = 0, y = 0, width = 0, height = 0;  // texels; width 0 for empty text
    int textureWidth = 1, textureHeight = 1;
};

class TextCache {
  public:
    explicit TextCache(Fonts& fonts, int atlasSize = 2048);

    // The text laid out (lines aligned within the widest), rendered on first use, and again once
    // late fonts arrive if some of its characters had no font.
    const TextSprite& Get(const TextKey& key);
    bool Has(const TextKey& key) const { return entries.contains(key); }
    // Forgets texts unused for the last `keepFrames` frames and, when the atlas is mostly used,
    // starts it afresh (its texts are rendered again as they are drawn). Call once per frame, after
    // drawing.
    void EndFrame(uint64_t keepFrames = 120);

    uint64_t Builds() const { return builds; }
    size_t Size() const { return entries.size(); }

  private:
    struct Entry {
        TextSprite sprite;
        std::unique_ptr<Texture> own;  // when the text did not fit in the atlas
        uint64_t lastUsed = 0;
        bool missing = false;  // some character had no font: drawn again once the late fonts come
    };
    Entry Build(const TextKey& key);
    Entry Render(const TextKey& key);
    bool Pack(int width, int height, int& x, int& y);

    Fonts& fonts;
    int atlasSize;
    Texture atlas;
    int shelfX = 0, shelfY = 0, shelfHeight = 0;  // the packing cursor: rows of texts, top down
    std::map<TextKey, Entry> entries;
    uint64_t frame = 0;
    uint64_t builds = 0;
    uint64_t lateFonts = 0;  // the late fonts' generation the entries were drawn with
};

}  // namespace engine::sdl
