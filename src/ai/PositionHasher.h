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
    // For each of the count hash states, the state from which folding the unit of slot gives it
    // (each step of the hash is one-to-one, so it can be undone).
    void UnfoldSlot(const CompactState& s, int32_t slot, uint32_t* hashes, int32_t count);

  private:
    static constexpr int32_t STATES = 4 * 10 * 3 * 3;  // hit points, cell or hand, status, dizziness
    struct Text {
        uint8_t length = 0;  // 0: not made yet
        char chars[11] = {};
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
