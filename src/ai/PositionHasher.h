// The repetition rule's position hash (GameState::GetPositionHash) of compact positions, the same
// 32-bit value bit for bit: the text of every unit's hash is made once per unit state and kept, as
// what folding it does to any hash state.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "ai/CompactState.h"
#include "rules/GameState.h"

namespace ai {

class PositionHasher {
  public:
    // Takes the unit Ids of state, slot by slot; what is kept for a unit's Id stays, wherever the
    // unit now is in the list (a defeated unit leaves it and those behind it move up). state holds
    // at most MAX_UNITS units.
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
    // A unit hash's text is digits and a minus sign, all below 64, so its characters' xors touch only
    // the low six bits of the hash state; those evolve on their own, and folding the text turns any
    // state h into h * power + offsets[h & 63] (modulo 2^32).
    static constexpr uint32_t OFFSET_BITS = 63;
    struct Text {
        uint32_t generation = 0;  // that of its slot when it was made; older ones are not made yet
        uint32_t power = 0;       // PRIME to the text's length
        // Entry l (four bits at 4 * l): the low bits after the text from low bits l, and back.
        uint64_t low = 0;
        uint64_t lowInverse = 0;
        std::array<uint32_t, OFFSET_BITS + 1> offsets{};
    };
    struct Slot {
        std::string id;
        uint32_t generation = 0;  // counts the Ids the slot has had
        uint32_t afterId = 0;     // the hash state after the Id's characters
        std::array<Text, STATES> texts{};
    };
    std::vector<Slot> store;                             // MAX_UNITS, made at the first Bind (they are large)
    std::array<Slot*, CompactState::MAX_UNITS> slots{};  // [list index]: the bound unit's

    static uint32_t Folded(const Text& text, uint32_t hash) {
        return hash * text.power + text.offsets[hash & OFFSET_BITS];
    }

    const Text& UnitText(int32_t index, const CompactUnit& u) {
        Slot& slot = *slots[static_cast<size_t>(index)];
        Text& text = slot.texts[static_cast<size_t>(((u.hp * 10 + u.cell + 1) * 3 + u.status) * 3 + u.dizzy)];
        if (text.generation != slot.generation) {
            MakeText(slot, u, text);
        }
        return text;
    }
    static void MakeText(const Slot& slot, const CompactUnit& u, Text& text);
};

}  // namespace ai
