/*
 * Follows a client's WebSocket stream byte by byte without storing payloads: Feed collects a
 * header, OnHeader charges the frame to its budget, and OnFrameEnd closes it once its payload is
 * skipped. State carries over between calls, so a header or payload may be split anywhere across
 * reads. The first breach is kept, after which no more bytes are read and Feed and Check go on
 * returning it. Bytes must arrive complete and in order, since a frame's start is known only from
 * the end of the one before.
 */
#include "relay/FrameBudget.h"

#include <algorithm>

namespace relay {
namespace {

constexpr uint8_t OPCODE_PONG = 0xA;

bool IsControl(uint8_t opcode) {
    return (opcode & 0x8) != 0;
}

// The length of a header from its first two bytes: extended length and mask included.
size_t HeaderSize(const uint8_t* header) {
    // The top bit of the second byte is the mask flag, so it is cut off here. 0xFE gives length
    // 126 with a mask: 2 + 2 + 4 = 8 bytes. The longest header is 2 + 8 + 4 = 14, the size of
    // header_.
    const uint8_t length = header[1] & 0x7f;
    const size_t extended = length == 126 ? 2 : length == 127 ? 8 : 0;
    return 2 + extended + ((header[1] & 0x80) != 0 ? 4 : 0);
}

uint64_t PayloadSize(const uint8_t* header) {
    const uint8_t length = header[1] & 0x7f;
    if (length < 126) {
        return length;
    }
    const size_t bytes = length == 126 ? 2 : 8;
    uint64_t size = 0;
    for (size_t i = 0; i < bytes; ++i) {
        // Big-endian: the bytes 0x01 0x00 give 256.
        size = (size << 8) | header[2 + i];
    }
    return size;
}

}  // namespace

// Control credits start full and the connection counts as alive from the moment it is made.
FrameBudget::FrameBudget(FrameLimits limits, Clock::time_point now)
    : limits_(limits), controlCredits_(limits.controlBurst), refilled_(now), lastLife_(now) {}

std::optional<FrameBudget::Breach> FrameBudget::Feed(std::span<const uint8_t> bytes, Clock::time_point now) {
    size_t at = 0;
    while (at < bytes.size() && !breach_) {
        if (inPayload_) {
            // Limited to what this read holds; the rest of the payload is skipped by later calls.
            const uint64_t skip = std::min<uint64_t>(payloadLeft_, bytes.size() - at);
            payloadLeft_ -= skip;
            at += skip;
            if (payloadLeft_ == 0) {
                OnFrameEnd(now);
            }
            continue;
        }
        header_[headerHave_++] = bytes[at++];
        // The length is in the second byte, so HeaderSize may be asked only once two bytes are in.
        if (headerHave_ >= 2 && headerHave_ == HeaderSize(header_)) {
            OnHeader(now);
        }
    }
    // Also run when the bytes finished nothing, so a message that trickles in is timed on each
    // read.
    if (!breach_) {
        breach_ = Check(now);
    }
    return breach_;
}

std::optional<FrameBudget::Breach> FrameBudget::Check(Clock::time_point now) const {
    if (breach_) {
        return breach_;
    }
    if (messageStart_ && now - *messageStart_ > limits_.messageTime) {
        return Breach::MessageTime;
    }
    return std::nullopt;
}

// Charges the frame as soon as its header is complete, before its payload arrives. On a breach it
// returns with the frame still open, which is harmless to the state as Feed reads nothing further.
void FrameBudget::OnHeader(Clock::time_point now) {
    final_ = (header_[0] & 0x80) != 0;
    opcode_ = header_[0] & 0x0f;
    payloadLeft_ = PayloadSize(header_);
    headerHave_ = 0;
    inPayload_ = true;
    if (IsControl(opcode_)) {
        const double elapsed = std::chrono::duration<double>(now - refilled_).count();
        refilled_ = now;
        // A token bucket with fractions: at 5 a second and a burst of 10, ten control frames pass
        // at once, the eleventh breaches, and 200 ms earn one more.
        controlCredits_ =
            std::min<double>(limits_.controlBurst, controlCredits_ + elapsed * limits_.controlPerSecond);
        if (controlCredits_ < 1.0) {
            breach_ = Breach::ControlFrames;
            return;
        }
        controlCredits_ -= 1.0;
    } else {
        // Only the first frame of a message sets the time; continuation frames must not extend it.
        if (!messageStart_) {
            messageStart_ = now;
        }
        // With a limit of 64, the 64th frame passes and the 65th breaches.
        if (++messageFrames_ > limits_.framesPerMessage) {
            breach_ = Breach::FramesPerMessage;
            return;
        }
    }
    // An empty frame has no payload byte to bring Feed to its end, so it is ended here; otherwise
    // it would stay open until more bytes came.
    if (payloadLeft_ == 0) {
        OnFrameEnd(now);
    }
}

void FrameBudget::OnFrameEnd(Clock::time_point now) {
    inPayload_ = false;
    // Control frames may come between the frames of a message and carry the final bit themselves,
    // so they return before final_ is looked at and leave the message's count and time alone.
    if (IsControl(opcode_)) {
        if (opcode_ == OPCODE_PONG) {
            lastLife_ = now;
        }
        return;
    }
    if (final_) {
        messageStart_.reset();
        messageFrames_ = 0;
        lastLife_ = now;
    }
}

std::string_view DescribeBreach(FrameBudget::Breach breach) {
    switch (breach) {
        case FrameBudget::Breach::ControlFrames:
            return "control frames (pings) faster than a few a second";
        case FrameBudget::Breach::FramesPerMessage:
            return "a message in too many frames";
        case FrameBudget::Breach::MessageTime:
            return "a message left unfinished too long";
    }
    return "?";
}

}  // namespace relay
