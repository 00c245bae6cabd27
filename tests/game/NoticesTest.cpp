// The licence notice against the game binary as built: every shared library it needs (besides the C
// and C++ runtime) has its notice, and every notice of a library names one the game loads.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <set>
#include <string>

#include "game/MainSceneCtrl.h"
#include "game/Notices.h"

namespace game::test {
namespace {

// The output of a command run on the build's own binary (no outside input).
std::string Output(const std::string& command) {
    std::string out;
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe)
        return out;
    char buffer[4096];
    while (size_t n = fread(buffer, 1, sizeof buffer, pipe.get()))
        out.append(buffer, n);
    return out;
}

bool Covered(std::string_view soname) {
    for (const Notice& notice : Notices()) {
        if (!notice.library.empty() && soname.starts_with(notice.library))
            return true;
    }
    return false;
}

TEST(NoticesTest, TheNoticeListMatchesWhatTheGameLinks) {
    // Direct needs: "... (NEEDED) Shared library: [libSDL2-2.0.so.0]".
    const std::string dynamic = Output(std::string("readelf -d '") + GAME_BINARY + "'");
    ASSERT_NE(dynamic.find("NEEDED"), std::string::npos) << dynamic;
    const std::set<std::string> runtime{"libc.so", "libm.so", "libgcc_s.so", "libstdc++.so"};
    for (size_t at = dynamic.find("Shared library: ["); at != std::string::npos;
         at = dynamic.find("Shared library: [", at + 1)) {
        const size_t start = at + 17;
        const std::string soname = dynamic.substr(start, dynamic.find(']', start) - start);
        const std::string stem = soname.substr(0, soname.find(".so") + 3);
        if (runtime.count(stem))
            continue;
        EXPECT_TRUE(Covered(soname)) << soname << " is linked but has no notice";
    }
    // Every library named is loaded by the game, directly or through another (FreeType, libpng, zlib).
    const std::string loaded = Output(std::string("ldd '") + GAME_BINARY + "'");
    for (const Notice& notice : Notices()) {
        if (!notice.library.empty()) {
            EXPECT_NE(loaded.find(std::string(notice.library)), std::string::npos)
                << notice.name << " has a notice but the game does not load it";
        }
    }
}

TEST(NoticesTest, TheNoticeKeepsTheFixedSentenceFirstAndNamesEveryEntry) {
    const std::string text = LicenceNotice(MainSceneCtrl::LICENSE_TEXT);
    EXPECT_EQ(text.rfind(MainSceneCtrl::LICENSE_TEXT, 0), 0u);
    for (const Notice& notice : Notices()) {
        const size_t line = text.find("\n" + std::string(notice.licence) + ": ");
        ASSERT_NE(line, std::string::npos) << notice.licence;
        const std::string names = text.substr(line, text.find('\n', line + 1) - line);
        EXPECT_NE(names.find(std::string(notice.name)), std::string::npos) << notice.name;
    }
}

}  // namespace
}  // namespace game::test
