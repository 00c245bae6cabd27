// Counting a hash in the sorted history and the short line above the current position.
#include "ai/RepetitionLine.h"

#include <algorithm>

namespace ai {

// Counts earlier occurrences of a hash in two places: the root's history, sorted so that equal
// hashes lie together, and the current line. Reset prepares both, and Occurrences relies on its
// order and its bit filter.
void RepetitionLine::Reset(const std::vector<int32_t>& stateHashStack, int32_t maxPly) {
    history.assign(stateHashStack.begin(), stateHashStack.end());
    std::sort(history.begin(), history.end());
    inHistory.fill(0);
    for (int32_t h : history) {
        // Hash 200 sets bit 8 of word 3.
        const auto bits = static_cast<uint32_t>(h) & 255u;
        inHistory[bits >> 6] |= 1ull << (bits & 63u);
    }
    twice.clear();
    for (auto it = history.begin(); it != history.end();) {
        const auto next = std::upper_bound(it, history.end(), *it);
        if (next - it >= 2) {
            twice.push_back(*it);
        }
        it = next;
    }
    line.assign(static_cast<size_t>(maxPly) + 1, 0);
}

int32_t RepetitionLine::Occurrences(int32_t hash, int32_t ply) const {
    const auto bits = static_cast<uint32_t>(hash) & 255u;
    int32_t occurrences = 0;
    // A clear bit proves absence; a set one may come from another hash with the same low byte.
    if ((inHistory[bits >> 6] >> (bits & 63u) & 1u) != 0) {
        const auto [first, last] = std::equal_range(history.begin(), history.end(), hash);
        occurrences = static_cast<int32_t>(last - first);
    }
    // Entries from ply on may be left from other lines.
    for (int32_t i = 0; i < ply; ++i) {
        occurrences += line[static_cast<size_t>(i)] == hash;
    }
    return occurrences;
}

}  // namespace ai
