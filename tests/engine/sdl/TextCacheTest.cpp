// The text atlas: texts are packed without overlapping, a text too large for it gets its own
// texture, and a mostly full atlas starts afresh between frames with its texts built again on use.
#include "engine/sdl/TextCache.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/sdl/Window.h"

namespace {

using namespace engine::sdl;

class TextCacheTest : public ::testing::Test {
  protected:
    static WindowOptions Hidden() {
        WindowOptions o;
        o.hidden = true;
        o.samples = 0;
        return o;
    }
    Window window{Hidden()};
    Fonts fonts;
};

bool Overlap(const TextSprite& a, const TextSprite& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

TEST_F(TextCacheTest, PacksWithoutOverlapAndFallsBackToOwnTextures) {
    TextCache cache(fonts, 256);
    std::vector<TextSprite> inAtlas;
    GLuint atlas = 0;
    for (int i = 0; i < 12; ++i) {
        const TextSprite s = cache.Get({"Text " + std::to_string(i), 20});
        ASSERT_GT(s.width, 0);
        ASSERT_LE(s.x + s.width, s.textureWidth);
        ASSERT_LE(s.y + s.height, s.textureHeight);
        atlas = atlas == 0 ? s.texture : atlas;
        if (s.texture == atlas) {
            for (const TextSprite& other : inAtlas) {
                EXPECT_FALSE(Overlap(s, other)) << i;
            }
            inAtlas.push_back(s);
        }
    }
    EXPECT_GT(inAtlas.size(), 4u);
    const TextSprite big = cache.Get({"A line far wider than the whole atlas can hold", 40});
    EXPECT_NE(big.texture, atlas);
    EXPECT_EQ(big.x, 0);
    EXPECT_EQ(big.textureWidth, big.width);
}

TEST_F(TextCacheTest, FullAtlasStartsAfreshBetweenFrames) {
    TextCache cache(fonts, 256);
    const TextKey first{"First", 20};
    cache.Get(first);
    for (int i = 0; i < 40; ++i) {
        cache.Get({"Filler text " + std::to_string(i), 20});
    }
    const uint64_t built = cache.Builds();
    cache.EndFrame();
    // After the reset the first text is built again, into the fresh atlas, at its top left.
    const TextSprite again = cache.Get(first);
    EXPECT_EQ(cache.Builds(), built + 1);
    EXPECT_EQ(again.x, 0);
    EXPECT_EQ(again.y, 0);
}

}  // namespace
