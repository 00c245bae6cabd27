// Texts that come from the other device (its nickname), made fit to show: at most a number of
// characters, without control or direction-override characters, never invalid UTF-8.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace game {

// Characters of another device's nickname that are shown; the name boxes fit this many wide ones
// (a longer one is shrunk, then cut with an ellipsis, by the text itself).
constexpr size_t MAX_SHOWN_NICKNAME_CHARACTERS = 16;

// The text with invalid bytes and control characters (C0, DEL, C1, bidirectional overrides and
// isolates, line and paragraph separators) left out, cut after `maxCharacters` code points or before
// the character that would pass `maxBytes`.
std::string FitRemoteText(std::string_view text, size_t maxCharacters = MAX_SHOWN_NICKNAME_CHARACTERS,
                          size_t maxBytes = SIZE_MAX);

}  // namespace game
