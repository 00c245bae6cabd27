// Reading a typed room code.
#include "net/RoomCode.h"

namespace net {

std::optional<std::string> NormalizeRoomCode(std::string_view typed) {
    std::string code;
    for (char c : typed) {
        if (c == ' ' || c == '-') {
            continue;
        }
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
        // The length test comes before the append, so a seventh character refuses the input at
        // once; "ab-c 234" passes as "ABC234".
        if (ROOM_CODE_ALPHABET.find(c) == std::string_view::npos || code.size() == ROOM_CODE_LENGTH) {
            return std::nullopt;
        }
        code += c;
    }
    // Catches codes that are too short, empty input included.
    if (code.size() != ROOM_CODE_LENGTH) {
        return std::nullopt;
    }
    return code;
}

}  // namespace net
