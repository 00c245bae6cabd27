// Position analysis: what the search would play in each game-state record of a stream.
#pragma once

#include <cstdint>
#include <istream>
#include <ostream>

#include "ai/SearchPlayerAI.h"

namespace arena {

// Reads one game-state record per line ("Players", "Turn"; blank lines are skipped) and writes
// one JSON line per record: {"action": <action record> | null, "value": v, "nodes": n}, where
// value and nodes are those of a search of the given kind and depth (at least 1). A line that
// is not a valid record gives {"error": reason, "line": n} and the rest go on. Each line's opening
// shuffle is seeded from seed and the line number, so the answer for a line does not depend on
// the lines before it. Uses up to threads workers; output keeps input order.
// Returns false when any line failed.
bool Analyze(std::istream& in, std::ostream& out, int32_t depth, uint64_t seed, int32_t threads = 1,
             ai::SearchKind search = ai::SearchKind::FAST);

}  // namespace arena
