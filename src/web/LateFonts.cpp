#include "LateFonts.h"

#include <filesystem>
#include <string>

#include <emscripten.h>
#include <spdlog/spdlog.h>

#include "engine/sdl/Fonts.h"

namespace web {

namespace {

// Beside the page, as the build writes them, and where they land in emscripten's file system.
constexpr const char* REGULAR = "Mplus1-Regular.otf";
constexpr const char* BOLD = "Mplus1-Bold.otf";
constexpr const char* DIR = "/late-fonts";

int arrived = 0;

std::filesystem::path InDir(const char* name) {
    return std::filesystem::path(DIR) / name;
}

void Arrived(const char* file) {
    spdlog::info("font {} fetched", file);
    if (++arrived == 2) {
        engine::sdl::Fonts::AddLateFonts(InDir(REGULAR), InDir(BOLD));
    }
}

// Offline before the files were ever fetched: the characters stay boxes until the next start.
void Failed(const char* file) {
    spdlog::warn("font {} could not be fetched: its characters show as boxes", file);
}

void Fetch() {
    std::error_code error;
    std::filesystem::create_directories(DIR, error);
    for (const char* name : {REGULAR, BOLD}) {
        emscripten_async_wget(name, InDir(name).c_str(), Arrived, Failed);
    }
}

}  // namespace

void FetchFullFontsWhenNeeded() {
    engine::sdl::Fonts::SetLateFontRequest(Fetch);
}

}  // namespace web
