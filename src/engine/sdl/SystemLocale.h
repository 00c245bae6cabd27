// The system's language, as a two-letter code ("en", "ja"), from SDL's preferred locales.
#pragma once

#include <optional>
#include <string>

namespace engine::sdl {

// The first of the user's preferred locales that SDL reports (LANG / LANGUAGE on Linux, the system
// setting elsewhere); none when SDL knows of none, so the caller falls back to the environment.
std::optional<std::string> PreferredLanguage();

// The device's language: SDL's preferred locales first, else the POSIX locale environment.
std::optional<std::string> SystemLanguage();

}  // namespace engine::sdl
