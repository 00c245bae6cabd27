// SystemLanguageFromEnvironment: which environment variable decides, and how locale names map to languages.
#include "engine/SystemLanguage.h"

#include <map>
#include <string>

#include <gtest/gtest.h>

namespace engine {
namespace {

// The lookup is passed in as a function, so the rows never touch the real environment of the
// process that runs the tests.
TEST(SystemLanguage, ReadsTheFirstSetLocaleVariable) {
    struct Case {
        std::map<std::string, std::string> env;
        std::optional<std::string> expected;
    };
    // Rows with two variables fix the precedence: LC_ALL, LC_MESSAGES and a non-empty LANGUAGE
    // each beat LANG. An LC_ALL of C settles the answer as no language instead of falling through
    // to the ja in LANG.
    const Case cases[] = {
        {{{"LANG", "ja_JP.UTF-8"}}, "ja"},
        {{{"LANG", "en_US.UTF-8"}}, "en"},
        {{{"LANG", "C"}}, std::nullopt},
        {{{"LANG", "C.UTF-8"}}, std::nullopt},
        {{{"LANG", "POSIX"}}, std::nullopt},
        {{}, std::nullopt},
        {{{"LANG", "en_US.UTF-8"}, {"LC_ALL", "ja_JP.UTF-8"}}, "ja"},
        {{{"LANG", "ja_JP.UTF-8"}, {"LC_MESSAGES", "de_DE@euro"}}, "de"},
        {{{"LANG", "ja_JP.UTF-8"}, {"LANGUAGE", "fr:en"}}, "fr"},
        {{{"LANG", "ja_JP.UTF-8"}, {"LANGUAGE", ""}}, "ja"},
        {{{"LANG", "ja_JP.UTF-8"}, {"LC_ALL", "C"}}, std::nullopt},
        {{{"LANGUAGE", "JA"}}, "ja"},
    };
    for (const auto& c : cases) {
        // Answers like getenv: null for a variable that is not set, which differs from the empty
        // LANGUAGE of one row.
        auto env = [&](const char* name) -> const char* {
            auto it = c.env.find(name);
            return it == c.env.end() ? nullptr : it->second.c_str();
        };
        EXPECT_EQ(SystemLanguageFromEnvironment(env), c.expected) << ::testing::PrintToString(c.env);
    }
}

}  // namespace
}  // namespace engine
