// FNV-1a over the same characters as the rules' StringHash, in the same order.
#include "ai/PositionHasher.h"

#include <charconv>

namespace ai {

namespace {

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
    if (slots.empty()) {
        slots.resize(static_cast<size_t>(CompactState::MAX_UNITS));
    }
    size_t i = 0;
    for (const rules::Player& p : state.Players) {
        Slot& slot = slots[i++];
        if (slot.generation == 0 || slot.id != p.Id) {
            slot.id = p.Id;
            slot.afterId = Fold(OFFSET, p.Id.data(), p.Id.data() + p.Id.size());
            ++slot.generation;
        }
    }
}

const PositionHasher::Text& PositionHasher::UnitText(int32_t index, const CompactUnit& u) {
    const int32_t state = ((u.hp * 10 + u.cell + 1) * 3 + u.status) * 3 + u.dizzy;
    Slot& slot = slots[static_cast<size_t>(index)];
    Text& text = slot.texts[static_cast<size_t>(state)];
    if (text.generation != slot.generation) {
        // Player::GetHashCode: the Id, then Hp, X, Y, Status and DizzyCount in decimal.
        const int32_t x = u.cell < 0 ? -1 : u.cell / 3;
        const int32_t y = u.cell < 0 ? -1 : u.cell % 3;
        char buffer[32];
        char* end = buffer;
        for (int32_t field : {static_cast<int32_t>(u.hp), x, y, static_cast<int32_t>(u.status),
                              static_cast<int32_t>(u.dizzy)}) {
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
        text.low = 0;
        text.lowInverse = 0;
        for (uint32_t l = 0; l <= OFFSET_BITS; ++l) {
            const uint32_t after = Fold(l, chars, last);
            text.offsets[l] = after - l * text.power;
            if (l <= LOW_BITS) {
                text.low |= static_cast<uint64_t>(after & LOW_BITS) << (4 * l);
                text.lowInverse |= static_cast<uint64_t>(l) << (4 * (after & LOW_BITS));
            }
        }
    }
    return text;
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

uint32_t PositionHasher::FoldSlotsLow(const CompactState& s, int32_t first, int32_t last, uint32_t low) {
    for (int32_t i = first; i <= last; ++i) {
        const CompactUnit& u = s.units[static_cast<size_t>(i)];
        if (u.alive) {
            low = static_cast<uint32_t>(UnitText(i, u).low >> (4 * low)) & LOW_BITS;
        }
    }
    return low;
}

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
