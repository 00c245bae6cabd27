// SDL_GetPreferredLocales, reduced to the language.
#include "engine/sdl/SystemLocale.h"

#include <SDL.h>

namespace engine::sdl {

std::optional<std::string> PreferredLanguage() {
    SDL_Locale* locales = SDL_GetPreferredLocales();
    if (locales == nullptr) {
        return std::nullopt;
    }
    std::optional<std::string> language;
    if (locales[0].language != nullptr && locales[0].language[0] != '\0') {
        language = locales[0].language;
    }
    SDL_free(locales);
    return language;
}

}  // namespace engine::sdl
