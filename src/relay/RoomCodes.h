// Drawing room codes: from the system's random source, so a code cannot be foretold from those seen.
#pragma once

#include <functional>
#include <string>

namespace relay {

// A new code of net::ROOM_CODE_LENGTH characters of net::ROOM_CODE_ALPHABET, every one equally likely.
std::string DrawRoomCode();

// Where a lobby takes its codes from: DrawRoomCode, or a test's own sequence (to make collisions).
using CodeSource = std::function<std::string()>;

// How many codes a lobby draws for one room before it gives up: with the code space and rooms a relay
// holds, a second collision in a row is already a one in 10^11 event.
constexpr int CODE_DRAWS = 8;

}  // namespace relay
