// The code of a private room: six characters of an alphabet without look-alikes (no 0/O, 1/I/L), read
// in any case. The relay draws them; the game and the relay both read what a player typed through here.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace net {

constexpr size_t ROOM_CODE_LENGTH = 6;
constexpr std::string_view ROOM_CODE_ALPHABET = "23456789ABCDEFGHJKMNPQRSTUVWXYZ";

// The code in its one form (upper case, spaces and dashes between characters dropped); none when it is
// not a code of that alphabet and length.
std::optional<std::string> NormalizeRoomCode(std::string_view typed);

}  // namespace net
