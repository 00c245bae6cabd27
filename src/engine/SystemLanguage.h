// The device's language as a lower-case language code ("ja"), read from the POSIX locale environment
// (the desktop backend asks the platform first: engine::sdl::SystemLanguage).
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace engine {

// Reads one environment variable; null when it is unset.
using EnvironmentReader = std::function<const char*(const char*)>;

// The language named by the first of LANGUAGE, LC_ALL, LC_MESSAGES, LANG that is set and not
// empty ("ja_JP.UTF-8" → "ja"; LANGUAGE may list several, "ja:en", the first usable wins).
// None when that variable is "C", "POSIX", "C.UTF-8" or when none is set.
std::optional<std::string> SystemLanguageFromEnvironment(const EnvironmentReader& getenv = {});

}  // namespace engine
