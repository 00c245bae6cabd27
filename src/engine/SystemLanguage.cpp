// SystemLanguage: POSIX locale names are language[_territory][.codeset][@modifier].
#include "engine/SystemLanguage.h"

#include <cstdlib>
#include <string_view>

namespace engine {
namespace {

// "ja_JP.UTF-8" → "ja"; none for "C", "POSIX", "C.UTF-8" and anything that is not a language.
std::optional<std::string> LanguageOf(std::string_view name) {
    const std::string_view language = name.substr(0, name.find_first_of("_.@-"));
    if (language.size() < 2 || language.size() > 3) {
        return std::nullopt;
    }
    std::string code;
    for (char c : language) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
        if (c < 'a' || c > 'z') {
            return std::nullopt;
        }
        code += c;
    }
    return code;
}

}  // namespace

std::optional<std::string> SystemLanguageFromEnvironment(const EnvironmentReader& getenv) {
    for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = getenv ? getenv(name) : std::getenv(name);
        std::string_view list = value ? value : "";
        if (list.empty()) {
            continue;
        }
        // LANGUAGE is a priority list ("ja:en"); the others hold one name. The first variable set
        // decides, so "C" there means no language even if a later variable names one.
        while (!list.empty()) {
            const auto colon = list.find(':');
            if (auto language = LanguageOf(list.substr(0, colon))) {
                return language;
            }
            list = colon == std::string_view::npos ? std::string_view() : list.substr(colon + 1);
        }
        return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace engine
