// The list of what the game ships and links; the licence notice is built from it.
#include "game/Notices.h"

#include <algorithm>
#include <array>
#include <vector>

namespace game {

namespace {

// Keeps one compile-time table of the components shipped or linked and turns it into the licence
// text. Notices() hands out the table itself, and LicenceNotice() reads it twice, first to collect
// the licences and then to gather the names under each, so the order of the entries decides the
// order of the text.
constexpr std::array NOTICES{
    Notice{"DejaVu Sans", "Bitstream Vera Fonts licence", ""},
    Notice{"SDL2", "zlib licence", "libSDL2-2.0.so"},
    Notice{"SDL2_ttf", "zlib licence", "libSDL2_ttf-2.0.so"},
    Notice{"FreeType", "FreeType Licence", "libfreetype.so"},
    Notice{"HarfBuzz", "MIT licence", "libharfbuzz.so"},
    Notice{"SDL2_image", "zlib licence", "libSDL2_image-2.0.so"},
    Notice{"libpng", "PNG Reference Library licence", "libpng16.so"},
    Notice{"zlib", "zlib licence", "libz.so"},
    Notice{"SDL2_mixer", "zlib licence", "libSDL2_mixer-2.0.so"},
    Notice{"SQLite", "Public domain", "libsqlite3.so"},
    Notice{"ENet", "MIT licence", "libenet.so"},
    Notice{"libepoxy", "MIT licence", "libepoxy.so"},
    Notice{"QR Code generator library", "MIT licence", "libqrcodegencpp.so"},
    Notice{"spdlog", "MIT licence", "libspdlog.so"},
    Notice{"{fmt}", "MIT licence", "libfmt.so"},
    Notice{"GLM", "MIT licence", ""},
    Notice{"JSON for Modern C++", "MIT licence", ""},
    Notice{"CLI11", "BSD 3-Clause licence", ""},
};

}  // namespace

std::span<const Notice> Notices() {
    // The span points at a constant with static storage, so it stays valid for the whole run.
    return NOTICES;
}

std::string LicenceNotice(std::string_view fixedSentence) {
    // Grouped by licence, in the order each licence first comes in the list, so it fits one dialog.
    std::vector<std::string_view> licences;
    for (const Notice& notice : NOTICES) {
        // The linear search keeps the order of first appearance, which a sorted set would lose:
        // "zlib licence" is first met at the second entry, so its line comes second and also takes
        // in the later SDL2_mixer.
        if (std::find(licences.begin(), licences.end(), notice.licence) == licences.end())
            licences.push_back(notice.licence);
    }
    std::string text{fixedSentence};
    text += "\n\nIt also uses:";
    for (std::string_view licence : licences) {
        text += "\n";
        text += licence;
        text += ": ";
        bool first = true;
        for (const Notice& notice : NOTICES) {
            if (notice.licence != licence)
                continue;
            // Each licence was collected from an entry, so this loop finds at least one name and
            // no line stays empty.
            text += first ? "" : ", ";
            text += notice.name;
            first = false;
        }
        text += ".";
    }
    return text;
}

}  // namespace game
