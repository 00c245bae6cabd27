// The protocol's limits and codes are part of the wire: every peer and the browser build hold the same
// numbers, so each one changes only on purpose, here and in the protocol's version.
#include <gtest/gtest.h>

#include "net/Protocol.h"

namespace net {
namespace {

// Compares each constant with a literal copy of its agreed value. Changing a constant in the
// protocol header alone therefore fails here until the pinned number is changed too.
TEST(ProtocolLimitsTest, TheLimitsArePinned) {
    // Both numbers are widened to uint64_t so that constants of different types fit one table. The
    // braces reject narrowing, so a negative constant would not compile.
    struct Limit {
        const char* name;
        uint64_t value;
        uint64_t pinned;
    };
    // The enum entries pin the number of a named code: inserting an implicitly numbered code ahead
    // of it would shift that number and show up here.
    const Limit limits[] = {
        {"PROTOCOL_VERSION", PROTOCOL_VERSION, 2},
        {"MAX_MESSAGE_BYTES", MAX_MESSAGE_BYTES, 4096},
        {"MAX_SERVER_MESSAGE_BYTES", MAX_SERVER_MESSAGE_BYTES, 4160},
        {"ENET_PACKET_LIMIT", ENET_PACKET_LIMIT, 8192},
        {"ENET_WAITING_DATA_LIMIT", ENET_WAITING_DATA_LIMIT, 32768},
        {"MAX_GAME_VERSION_BYTES", MAX_GAME_VERSION_BYTES, 32},
        {"MAX_NICKNAME_BYTES", MAX_NICKNAME_BYTES, 64},
        {"MAX_PROPERTIES", MAX_PROPERTIES, 8},
        {"MAX_PROPERTY_NAME_BYTES", MAX_PROPERTY_NAME_BYTES, 16},
        {"MAX_PROPERTY_TEXT_BYTES", MAX_PROPERTY_TEXT_BYTES, 64},
        {"MAX_ROOM_NAME_BYTES", MAX_ROOM_NAME_BYTES, 32},
        {"MAX_LOBBY_NAME_BYTES", MAX_LOBBY_NAME_BYTES, 32},
        {"MAX_FILTER_BYTES", MAX_FILTER_BYTES, 256},
        {"MAX_JOIN_FILTERS", MAX_JOIN_FILTERS, 16},
        {"MAX_ROOM_PLAYERS", MAX_ROOM_PLAYERS, 16},
        {"MAX_CONTENT_ITEMS", MAX_CONTENT_ITEMS, 16},
        {"MAX_ERROR_TEXT_BYTES", MAX_ERROR_TEXT_BYTES, 256},
        {"MAX_HOST_BYTES", MAX_HOST_BYTES, 64},
        {"MAX_TOKEN_BYTES", MAX_TOKEN_BYTES, 64},
        {"LAST_GAME_EVENT_CODE", LAST_GAME_EVENT_CODE, 199},
        {"SERVICE_EVENT_JOIN", SERVICE_EVENT_JOIN, 255},
        {"SERVICE_EVENT_LEAVE", SERVICE_EVENT_LEAVE, 254},
        {"RATE_CREDITS", RATE_CREDITS, 100},
        {"RATE_CREDITS_PER_SECOND", RATE_CREDITS_PER_SECOND, 50},
        {"CHANNEL", CHANNEL, 0},
        {"CHANNEL_COUNT", CHANNEL_COUNT, 1},
        {"ErrorCode::SeatExpired (the last code)", static_cast<uint64_t>(ErrorCode::SeatExpired), 18},
        {"DisconnectReason::Idle (the last reason)", static_cast<uint64_t>(DisconnectReason::Idle), 6},
    };
    // EXPECT rather than ASSERT lets one run report all the limits that moved. The name is
    // streamed because the loop's expressions are the same for each entry and would not tell which
    // one failed.
    for (const auto& limit : limits) {
        EXPECT_EQ(limit.value, limit.pinned) << limit.name;
    }
}

}  // namespace
}  // namespace net
