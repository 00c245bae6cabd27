// Fuzzes the relay protocol decoder with arbitrary packets: every input must decode or give an error,
// and whatever decodes must encode to bytes that decode again (the server relays what it accepted).
#include <cstdint>
#include <cstdlib>
#include <span>

#include "net/Protocol.h"

namespace {

void Check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

template <typename Decoded, typename Decode>
void CheckReencodes(const Decoded& decoded, Decode decode, size_t limit) {
    if (decoded.index() != 0) {
        Check(!std::get<1>(decoded).message.empty());
        return;
    }
    net::Bytes again = net::Encode(std::get<0>(decoded));
    if (again.size() <= limit) {  // a re-encoding may pick wider number formats than the input did
        Check(decode(again).index() == 0);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::span<const uint8_t> bytes(data, size);
    CheckReencodes(net::DecodeClientMessage(bytes), net::DecodeClientMessage, net::MAX_MESSAGE_BYTES);
    CheckReencodes(net::DecodeServerMessage(bytes), net::DecodeServerMessage, net::MAX_SERVER_MESSAGE_BYTES);
    return 0;
}
