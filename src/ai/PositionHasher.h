// The repetition rule's position hash (GameState::GetPositionHash) of compact positions, the same
// 32-bit value bit for bit: the text of every unit's hash is made once per unit state and kept.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "ai/CompactState.h"
#include "rules/GameState.h"

namespace ai {

class PositionHasher {
  public:
    // Takes the unit Ids of state, slot by slot; what is kept for a slot whose Id is unchanged stays.
    void Bind(const rules::GameState& state);
    // The hash state after each slot: [i] before slot i, [count] the hash itself.
    using Prefixes = std::array<uint32_t, CompactState::MAX_UNITS + 1>;

    // The hash of s, whose slots are those of the bound state, and its prefixes.
    int32_t Hash(const CompactState& s, Prefixes& out);
    // The same for s, whose slots before first are those of the position parent describes.
    int32_t HashFrom(const CompactState& s, int32_t first, const Prefixes& parent, Prefixes& out);

    // hash folded on over the units of slots first to last of s.
    uint32_t FoldSlots(const CompactState& s, int32_t first, int32_t last, uint32_t hash);

    // The low four bits of a hash state after a unit's text depend only on its low four bits
    // before (the xor touches the low byte and the multiply carries upwards only), so they can be
    // followed alone, a table lookup per unit: FoldSlots for them, and its inverse for the unit of
    // slot applied to each of count of them.
    static constexpr uint32_t LOW_BITS = 15;
    uint32_t FoldSlotsLow(const CompactState& s, int32_t first, int32_t last, uint32_t low);
    void UnfoldSlotLow(const CompactState& s, int32_t slot, uint32_t* lows, int32_t count);

  private:
    static constexpr int32_t STATES = 4 * 10 * 3 * 3;  // hit points, cell or hand, status, dizziness
    struct Text {
        uint8_t length = 0;  // 0: not made yet
        char chars[11] = {};
        // Entry l (four bits at 4 * l): the low bits after the text from low bits l, and back.
        uint64_t low = 0;
        uint64_t lowInverse = 0;
    };
    struct Slot {
        std::string id;
        uint32_t afterId = 0;  // the hash state after the Id's characters
        std::array<Text, STATES> texts{};
    };
    std::array<Slot, CompactState::MAX_UNITS> slots;

    const Text& UnitText(int32_t slot, const CompactUnit& u);
};

}  // namespace ai
