// SDL_GetPreferredLocales, reduced to the language.
#include "engine/sdl/SystemLocale.h"

#include <cctype>

#include <SDL.h>

#include "engine/SystemLanguage.h"

namespace engine::sdl {

// Finds the user's language by asking SDL first and the environment second. PreferredLanguage
// gives no value when SDL has no usable first entry, which is what sends SystemLanguage on to its
// fallback.
std::optional<std::string> PreferredLanguage() {
    SDL_Locale* locales = SDL_GetPreferredLocales();
    if (locales == nullptr) {
        return std::nullopt;
    }
    std::optional<std::string> language;
    if (locales[0].language != nullptr && locales[0].language[0] != '\0') {
        language = locales[0].language;
        for (char& c : *language) {
            // The cast matters because tolower is undefined for negative values.
            c = char(std::tolower(static_cast<unsigned char>(c)));
        }
    }
    // The language was copied into the string above, so the list can go.
    SDL_free(locales);
    return language;
}

}  // namespace engine::sdl

namespace engine::sdl {

std::optional<std::string> SystemLanguage() {
    if (auto language = PreferredLanguage()) {
        return language;
    }
    return SystemLanguageFromEnvironment();
}

}  // namespace engine::sdl
