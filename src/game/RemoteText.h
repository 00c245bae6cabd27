// Texts that come from the other device (its nickname), made fit to show: at most a number of
// characters, without control or direction-override characters, never invalid UTF-8.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace game {

// Characters of a nickname shown on a panel; the nickname panels hold this many wide characters.
constexpr size_t MAX_SHOWN_NICKNAME_CHARACTERS = 12;

// The text with invalid bytes and control characters (C0, DEL, C1, bidirectional overrides and
// isolates, line and paragraph separators) left out, cut after `maxCharacters` code points or before
// the character that would pass `maxBytes`.
std::string FitRemoteText(std::string_view text, size_t maxCharacters = MAX_SHOWN_NICKNAME_CHARACTERS,
                          size_t maxBytes = SIZE_MAX);

}  // namespace game
