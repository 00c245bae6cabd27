// The device's language as a lower-case language code ("ja"): read from the POSIX locale
// environment, or reported by a backend from the platform's preferred locales.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "engine/FrameSystem.h"

namespace engine {

// Reads one environment variable; null when it is unset.
using EnvironmentReader = std::function<const char*(const char*)>;

// The language named by the first of LANGUAGE, LC_ALL, LC_MESSAGES, LANG that is set and not
// empty ("ja_JP.UTF-8" → "ja"; LANGUAGE may list several, "ja:en", the first usable wins).
// None when that variable is "C", "POSIX", "C.UTF-8" or when none is set.
std::optional<std::string> SystemLanguageFromEnvironment(const EnvironmentReader& getenv = {});

// The engine's answer to "which language is this device set to" (engine.GetSystem<SystemLanguage>()):
// what the backend reported from the platform, else the environment's.
class SystemLanguage : public EngineService {
  public:
    explicit SystemLanguage(Engine&) {}

    // Lower-case language code ("ja"), or none when neither the platform nor the environment names one.
    std::optional<std::string> Language() const {
        return platform_ ? platform_ : SystemLanguageFromEnvironment();
    }
    // Backends with a list of preferred locales (SDL) report the first one's language here; none
    // leaves the environment to decide.
    void SetPlatformLanguage(std::optional<std::string> language) { platform_ = std::move(language); }

  private:
    std::optional<std::string> platform_;
};

}  // namespace engine
