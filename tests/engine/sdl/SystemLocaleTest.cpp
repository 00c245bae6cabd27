// The system language from SDL's preferred locales (overridden here through SDL's hint).
#include "engine/sdl/SystemLocale.h"

#include <SDL.h>
#include <gtest/gtest.h>

namespace {

// Feeds SDL a preferred locale list through its hint and expects the first entry's language in
// lower case, without the region: ja_JP,en_US gives ja.
TEST(SystemLocaleTest, FirstPreferredLocaleGivesTheLanguage) {
    const struct {
        const char* locales;
        std::optional<std::string> language;
    } cases[] = {
        {"ja_JP,en_US", "ja"},
        {"en_GB", "en"},
        {"JA", "ja"},
    };
    for (const auto& c : cases) {
        SDL_SetHint(SDL_HINT_PREFERRED_LOCALES, c.locales);
        EXPECT_EQ(engine::sdl::PreferredLanguage(), c.language) << c.locales;
        EXPECT_EQ(engine::sdl::SystemLanguage(), c.language) << c.locales;
    }
    // The hint is process-wide, so it is cleared for later tests.
    SDL_SetHint(SDL_HINT_PREFERRED_LOCALES, nullptr);
}

}  // namespace
