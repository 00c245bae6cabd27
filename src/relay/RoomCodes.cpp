// Room codes from the system's random source, without modulo bias.
#include "relay/RoomCodes.h"

#include <random>

#include "net/RoomCode.h"

namespace relay {

std::string DrawRoomCode() {
    std::random_device device;  // the kernel's random source on Linux
    constexpr uint32_t size = net::ROOM_CODE_ALPHABET.size();
    // The largest multiple of the alphabet's size that a 32-bit draw reaches; draws above it are redrawn.
    constexpr uint64_t limit = (uint64_t{1} << 32) / size * size;
    std::string code;
    while (code.size() < net::ROOM_CODE_LENGTH) {
        const uint64_t draw = device();
        if (draw < limit) {
            code += net::ROOM_CODE_ALPHABET[draw % size];
        }
    }
    return code;
}

}  // namespace relay
