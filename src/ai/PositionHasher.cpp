// FNV-1a over the same characters as the rules' StringHash, in the same order.
#include "ai/PositionHasher.h"

#include <charconv>

namespace ai {

namespace {

// Turns a compact position into its repetition hash by applying each living unit's kept text as
// one multiply and one table addition. Bind has to run first, as it ties each list index to the
// store slot whose texts belong to that unit's Id. Hash, HashFrom and the Fold methods then fetch
// texts by index, and MakeText fills one in the first time its unit state is met.
constexpr uint32_t OFFSET = 2166136261u;
constexpr uint32_t PRIME = 16777619u;

uint32_t Fold(uint32_t hash, const char* first, const char* last) {
    for (const char* c = first; c != last; ++c) {
        hash ^= static_cast<uint8_t>(*c);
        hash *= PRIME;
    }
    return hash;
}

}  // namespace

void PositionHasher::Bind(const rules::GameState& state) {
    if (store.empty()) {
        store.resize(static_cast<size_t>(CompactState::MAX_UNITS));
    }
    std::array<bool, CompactState::MAX_UNITS> taken{};
    const auto take = [&](size_t i, size_t s) {
        slots[i] = &store[s];
        taken[s] = true;
    };
    // The units seen before keep their slots; the others take the slots of units now gone.
    std::array<bool, CompactState::MAX_UNITS> bound{};
    // Known units claim their slots in a first pass, so that a new unit in the second cannot
    // overwrite texts still in use.
    size_t i = 0;
    for (const rules::Player& p : state.Players) {
        // Most often the unit is where it was in the last state bound.
        const auto s0 = slots[i] != nullptr ? static_cast<size_t>(slots[i] - store.data()) : 0;
        for (size_t k = 0; k < store.size(); ++k) {
            const size_t s = (s0 + k) % store.size();
            if (!taken[s] && store[s].generation != 0 && store[s].id == p.Id) {
                take(i, s);
                bound[i] = true;
                break;
            }
        }
        ++i;
    }
    i = 0;
    for (const rules::Player& p : state.Players) {
        if (!bound[i]) {
            size_t s = 0;
            // Ends within the store because there are at most MAX_UNITS units and each takes one
            // slot.
            while (taken[s]) {
                ++s;
            }
            take(i, s);
            Slot& slot = store[s];
            slot.id = p.Id;
            slot.afterId = Fold(OFFSET, p.Id.data(), p.Id.data() + p.Id.size());
            // Raising the generation outdates every text made for the former Id without clearing
            // any; a fresh slot goes to 1, so its texts, at 0, count as not made.
            ++slot.generation;
        }
        ++i;
    }
}

void PositionHasher::MakeText(const Slot& slot, const CompactUnit& u, Text& text) {
    // Player::GetHashCode: the Id, then Hp, X, Y, Status and DizzyCount in decimal.
    const int32_t x = u.cell < 0 ? -1 : u.cell / 3;
    // Cell 5 gives x 1 and y 2; a unit in hand gives -1 for both.
    const int32_t y = u.cell < 0 ? -1 : u.cell % 3;
    char buffer[32];
    char* end = buffer;
    for (int32_t field :
         {static_cast<int32_t>(u.hp), x, y, static_cast<int32_t>(u.status), static_cast<int32_t>(u.dizzy)}) {
        end = std::to_chars(end, buffer + sizeof buffer, field).ptr;
    }
    const auto unitHash = static_cast<int32_t>(Fold(slot.afterId, buffer, end));
    char chars[16];
    const char* last = std::to_chars(chars, chars + sizeof chars, unitHash).ptr;
    text.generation = slot.generation;
    text.power = 1;
    for (const char* c = chars; c != last; ++c) {
        text.power *= PRIME;
    }
    // The 64 starting states side by side, a character at a time.
    std::array<uint32_t, OFFSET_BITS + 1> after;
    for (uint32_t l = 0; l <= OFFSET_BITS; ++l) {
        after[l] = l;
    }
    for (const char* c = chars; c != last; ++c) {
        const auto byte = static_cast<uint8_t>(*c);
        for (uint32_t& h : after) {
            h = (h ^ byte) * PRIME;
        }
    }
    text.low = 0;
    text.lowInverse = 0;
    for (uint32_t l = 0; l <= OFFSET_BITS; ++l) {
        // Write h as 64q + l: the xors change only l, so the text yields after[l] + 64q * power.
        // For h = 70, l is 6, and 70 * power + offsets[6] is after[6] + 64 * power, as needed.
        text.offsets[l] = after[l] - l * text.power;
    }
    for (uint32_t l = 0; l <= LOW_BITS; ++l) {
        const uint32_t low = after[l] & LOW_BITS;
        // If low bits 3 become 9, entry 3 of low holds 9 and entry 9 of lowInverse holds 3. Xor
        // and an odd multiplier map the 16 values one to one, so no entry is written twice.
        text.low |= static_cast<uint64_t>(low) << (4 * l);
        text.lowInverse |= static_cast<uint64_t>(l) << (4 * low);
    }
}

uint32_t PositionHasher::FoldSlots(const CompactState& s, int32_t first, int32_t last, uint32_t hash) {
    for (int32_t i = first; i <= last; ++i) {
        const CompactUnit& u = s.units[static_cast<size_t>(i)];
        if (u.alive) {
            hash = Folded(UnitText(i, u), hash);
        }
    }
    return hash;
}

// low must be 0 to 15 on entry, since it selects the shift.
uint32_t PositionHasher::FoldSlotsLow(const CompactState& s, int32_t first, int32_t last, uint32_t low) {
    for (int32_t i = first; i <= last; ++i) {
        const CompactUnit& u = s.units[static_cast<size_t>(i)];
        if (u.alive) {
            low = static_cast<uint32_t>(UnitText(i, u).low >> (4 * low)) & LOW_BITS;
        }
    }
    return low;
}

// Rewrites lows in place; a defeated unit adds no text, so there is nothing to undo.
void PositionHasher::UnfoldSlotLow(const CompactState& s, int32_t slot, uint32_t* lows, int32_t count) {
    const CompactUnit& u = s.units[static_cast<size_t>(slot)];
    if (!u.alive) {
        return;
    }
    const uint64_t inverse = UnitText(slot, u).lowInverse;
    for (int32_t j = 0; j < count; ++j) {
        lows[j] = static_cast<uint32_t>(inverse >> (4 * lows[j])) & LOW_BITS;
    }
}

int32_t PositionHasher::Hash(const CompactState& s, Prefixes& out) {
    Prefixes start;
    // Starting from slot 0, HashFrom reads no other entry of start.
    start[0] = OFFSET;
    return HashFrom(s, 0, start, out);
}

int32_t PositionHasher::HashFrom(const CompactState& s, int32_t first, const Prefixes& parent,
                                 Prefixes& out) {
    uint32_t hash = parent[static_cast<size_t>(first)];
    for (int32_t i = 0; i < first; ++i) {
        out[static_cast<size_t>(i)] = parent[static_cast<size_t>(i)];
    }
    for (int32_t i = first; i < s.count; ++i) {
        // Stored for defeated units too, so a later call can resume at any slot: with first = 3,
        // slots 0 to 2 are not folded again.
        out[static_cast<size_t>(i)] = hash;
        const CompactUnit& u = s.units[static_cast<size_t>(i)];
        if (u.alive) {
            hash = Folded(UnitText(i, u), hash);
        }
    }
    out[static_cast<size_t>(s.count)] = hash;
    return static_cast<int32_t>(hash);
}

}  // namespace ai
