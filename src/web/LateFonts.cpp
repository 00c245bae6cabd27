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

// The kanji blocks, the bulk of what the full fonts add: an emoji or a letter neither font has is
// not worth their download.
bool IsKanji(char32_t c) {
    return (c >= 0x2E80 && c <= 0x2FDF) || (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) ||
           (c >= 0xF900 && c <= 0xFAFF) || (c >= 0x20000 && c <= 0x3134F);
}

bool Fetch(char32_t c) {
    if (!IsKanji(c)) {
        return false;
    }
    std::error_code error;
    std::filesystem::create_directories(DIR, error);
    for (const char* name : {REGULAR, BOLD}) {
        emscripten_async_wget(name, InDir(name).c_str(), Arrived, Failed);
    }
    return true;
}

}  // namespace

void FetchFullFontsWhenNeeded() {
    engine::sdl::Fonts::SetLateFontRequest(Fetch);
}

}  // namespace web
