// The position hashes the repetition rule counts while a search walks one line of play: the
// root's history and one hash per ply of the current line (each sibling replaces its ply's entry).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/Expects.h"

namespace ai {

class RepetitionLine {
  public:
    // Starts from the root's history; the line may grow to maxPly plies. Keeps its storage.
    void Reset(const std::vector<int32_t>& stateHashStack, int32_t maxPly);

    void Set(int32_t ply, int32_t hash) {
        EXPECTS(ply >= 0 && static_cast<size_t>(ply) < line.size(), "a ply within the line's depth");
        line[static_cast<size_t>(ply)] = hash;
    }
    int32_t At(int32_t ply) const {
        EXPECTS(ply >= 0 && static_cast<size_t>(ply) < line.size(), "a ply within the line's depth");
        return line[static_cast<size_t>(ply)];
    }

    // How often hash occurs in the history and in the line's plies before ply.
    int32_t Occurrences(int32_t hash, int32_t ply) const;
    // The history's hashes that occur at least twice, once each.
    const std::vector<int32_t>& HistoryTwice() const { return twice; }

  private:
    std::vector<int32_t> history;         // sorted
    std::array<uint64_t, 4> inHistory{};  // bit h & 255 set for each hash h of the history
    std::vector<int32_t> twice;
    std::vector<int32_t> line;
};

}  // namespace ai
