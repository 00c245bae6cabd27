// Text drawn as textures: one texture per distinct laid-out text, built on first use and reused while
// the text, its size, wrapping width, alignment and weight stay the same. Glyphs are white and tinted
// when drawn, so colour and opacity changes never rebuild anything.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "engine/sdl/DrawList.h"
#include "engine/sdl/Fonts.h"
#include "engine/sdl/Texture.h"

namespace engine::sdl {

struct TextKey {
    std::string text;
    int size = 24;
    int wrapWidth = 0;  // 0: one line per line break of the text
    HorizontalAlign align = HorizontalAlign::Left;
    bool bold = false;
    auto operator<=>(const TextKey&) const = default;
};

class TextCache {
  public:
    explicit TextCache(Fonts& fonts) : fonts(fonts) {}

    // The texture of this text, lines aligned within the widest; empty text gives a 0 x 0 texture.
    const Texture& Get(const TextKey& key);
    // Forgets textures unused for the last `keepFrames` frames; call once per frame.
    void EndFrame(uint64_t keepFrames = 120);

    uint64_t Builds() const { return builds; }
    size_t Size() const { return entries.size(); }

  private:
    struct Entry {
        Texture texture;
        uint64_t lastUsed = 0;
    };
    Texture Build(const TextKey& key);

    Fonts& fonts;
    std::map<TextKey, Entry> entries;
    uint64_t frame = 0;
    uint64_t builds = 0;
};

}  // namespace engine::sdl
