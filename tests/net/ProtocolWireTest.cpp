// The wire: the bytes of messages of every type, as the encoders wrote them before the message tables
// (peers and the browser build read these bytes), and the widths of a text's length.
#include <gtest/gtest.h>

#include <string>

#include "GoldenCases.h"

namespace net {
namespace {

std::string Hex(const Bytes& bytes) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string hex;
    for (uint8_t b : bytes) {
        hex += digits[b >> 4];
        hex += digits[b & 15];
    }
    return hex;
}

TEST(ProtocolWireTest, EveryMessageKeepsItsBytes) {
    const char* client[] = {
        "85a467616d65a132a46e69636bb2e3838be38383e382afe3838de383bce383a0a570726f707383a6726174696e67d1fa24a1"
        "78ce7fffffffa179d0dfa17401a17602",
        "83a666696c746572b54330204245545745454e202d323020414e44203830a56c6f62627982a46e616d65ae637573746f6d53"
        "716c4c6f626279a47479706501a17402",
        "82a56c6f62627982a46e616d65a0a47479706500a17402",
        "88a56c6f62627982a46e616d65a14ca47479706500aa6c6f62627950726f707391a24330a36d617802a46e616d65a4726f6f"
        "6da46f70656ec3a570726f707382a24330cd05dca46d6f6465a672616e6b6564a17403a776697369626c65c2",
        "81a17404",
        "82a46f70656ec3a17405",
        "83a17406a4636f646503a7636f6e74656e7496aa7b2254797065223a307d01feca3f000000c3c0",
        "83a17406a4636f6465ccc7a7636f6e74656e74c0",
        "88a766696c7465727392b84330204245545745454e203134353020414e442031353530c0a56c6f62627982a46e616d65ae63"
        "7573746f6d53716c4c6f626279a47479706501aa6c6f62627950726f707391a24330a36d617802a46f70656ec3a570726f70"
        "7381a24330cd05dca17407a776697369626c65c3",
        "82a17408a5746f6b656ea83031323361626364",
        "83a46c617374ce00011170a17409a5746f6b656eaa372e3031323361626364",
        "82a46c617374ccffa1740a",
    };
    const char* server[] = {
        "85a56163746f72ce00011170a7696e526f6f6d73cc80a66f6e6c696e65ce00010000a17420a17602",
        "83a7696e526f6f6d7300a66f6e6c696e65ccffa17421",
        "84a4636f646512a36d7367d9286d6d6d6d6d6d6d6d6d6d6d6d6d6d6d6d6d6d6d6d6d6d6d6d6d6d6d6d6d6d6d6d6d6d6d6d6d"
        "6d6d6da26f7008a17422",
        "88a66d617374657207a36d617802a46f70656ec2a7706c61796572739183a56163746f7207a46e69636ba4686f7374a57072"
        "6f707381a6726174696e67d1ff7fa570726f707382a24330cd05dca16da178a4726f6f6da6726f6f6d2d31a17423a7766973"
        "69626c65c3",
        "82a6706c6179657283a56163746f7205a46e69636ba16ea570726f707380a17424",
        "83a56163746f7203a66d617374657204a17425",
        "82a46f70656ec2a17426",
        "84a17427a4636f6465ccc8a7636f6e74656e7491d92863636363636363636363636363636363636363636363636363636363"
        "636363636363636363636363a673656e646572ce7fffffff",
        "83a4636f64650ba36d7367a26e6fa17428",
        "85a4686f7374a831302e302e302e32a4706f7274cd13c0a17429a5746f6b656ea83031323361626364a3776562cd1f90",
        "86a56163746f7207a7696e526f6f6d7300a66f6e6c696e6501a6726573756d65aa372e3031323361626364a17420a17602",
        "83a46c617374ce00010000a1742aa5746f6b656eaa372e3435363763646566",
        "82a46c617374cc80a1742b",
        "83a56163746f7203a56772616365cd2710a1742c",
        "82a56163746f7203a1742d",
    };
    auto clientMessages = GoldenClientMessages();
    auto serverMessages = GoldenServerMessages();
    ASSERT_EQ(std::size(client), clientMessages.size());
    ASSERT_EQ(std::size(server), serverMessages.size());
    for (size_t i = 0; i < clientMessages.size(); ++i) {
        EXPECT_EQ(Hex(Encode(clientMessages[i])), client[i]) << "client message " << i;
    }
    for (size_t i = 0; i < serverMessages.size(); ++i) {
        EXPECT_EQ(Hex(Encode(serverMessages[i])), server[i]) << "server message " << i;
    }
}

// Every width of a number and of a text's length is the one a generic MessagePack writer picks for the
// same map (peers decode either, but the bytes on the wire stay what they were).
TEST(ProtocolWireTest, EveryWidthIsTheGenericWritersChoice) {
    using nlohmann::json;
    for (uint32_t n : {0u, 127u, 128u, 255u, 256u, 65535u, 65536u, 0xffffffffu}) {
        Welcome welcome{PROTOCOL_VERSION, 1, n, 0, std::nullopt};
        EXPECT_EQ(Encode(ServerMessage{welcome}),
                  json::to_msgpack(
                      json{{"actor", 1}, {"inRooms", n}, {"online", 0}, {"t", 32}, {"v", PROTOCOL_VERSION}}))
            << n;
    }
    for (int32_t n : {-1, -32, -33, -128, -129, -32768, -32769, INT32_MIN, INT32_MAX}) {
        Hello hello{PROTOCOL_VERSION, "2", "", {{"r", n}}};
        EXPECT_EQ(Encode(ClientMessage{hello}),
                  json::to_msgpack(json{
                      {"game", "2"}, {"nick", ""}, {"props", {{"r", n}}}, {"t", 1}, {"v", PROTOCOL_VERSION}}))
            << n;
    }
    for (size_t size : {31u, 32u, 255u, 256u, 65535u, 65536u}) {
        std::string filter(size, 'a');
        EXPECT_EQ(
            Encode(ClientMessage{JoinRandom{{}, filter}}),
            json::to_msgpack(json{{"filter", filter}, {"lobby", {{"name", ""}, {"type", 0}}}, {"t", 2}}))
            << size;
    }
}

}  // namespace
}  // namespace net
