// Notices: what the game ships and links, with the licence each comes under: the one list the
// licence notice is written from (a test holds it against the libraries the game binary needs).
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace game {

struct Notice {
    std::string_view name;     // as its authors write it
    std::string_view licence;  // the licence it comes under
    // The start of the shared library's file name ("libSDL2-2.0.so"); empty for a font shipped or a
    // library built into the program (header-only).
    std::string_view library;
};

// Everything shipped or linked besides the M+ fonts (whose fixed sentence comes first), in the order
// shown.
std::span<const Notice> Notices();

// The licence notice: the fixed M+ sentence, then one line per licence naming its entries of Notices().
std::string LicenceNotice(std::string_view fixedSentence);

}  // namespace game
