// Negamax with alpha-beta bounds in their textbook form, iterative deepening, the transposition
// table's best move tried first, then critical attacks, other attacks, and the rest.
#include "ai/MasterPlayerAI.h"

#include <algorithm>
#include <limits>

#include "ai/FastAlphaBetaPlayerAI.h"

namespace ai {

using rules::GameState;
using rules::Player;

namespace {

constexpr int32_t INF = std::numeric_limits<int32_t>::max() - 1;
constexpr int32_t WIN = 1000000000;  // an ending won at the root; one less per ply further away
constexpr int32_t DECIDED = WIN - 1000;
constexpr int32_t MAX_CANDIDATES = 64;
constexpr size_t TABLE_SIZE = size_t{1} << 18;
constexpr int32_t THRESHOLD_THREEFOLD_REPETITION = 3;

uint64_t Mix(uint64_t z) {
    z += 0x9e3779b97f4a7c15ull;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
}

// Wins and losses are stored as distances from the position itself, not from the root.
int32_t ToTable(int32_t value, int32_t ply) {
    return value >= DECIDED ? value + ply : value <= -DECIDED ? value - ply : value;
}
int32_t FromTable(int32_t value, int32_t ply) {
    return value >= DECIDED ? value - ply : value <= -DECIDED ? value + ply : value;
}

}  // namespace

MasterPlayerAI::MasterPlayerAI()
    : budget(DEFAULT_BUDGET), maxDepth(MAX_DEPTH), rand(rules::Random::FromRandomDevice()) {}

MasterPlayerAI::MasterPlayerAI(uint64_t seed, std::chrono::milliseconds budget, int32_t maxDepth)
    : budget(budget), maxDepth(std::clamp(maxDepth, 1, MAX_DEPTH)), rand(seed) {}

bool MasterPlayerAI::OutOfTime() {
    if (mayAbort && (token.stop_requested() || std::chrono::steady_clock::now() >= deadline)) {
        aborted = true;
    }
    return aborted;
}

std::optional<Player::Action> MasterPlayerAI::Proc(const GameState& gameState,
                                                   std::stop_token cancellationToken) {
    const auto start = std::chrono::steady_clock::now();
    const std::optional<CompactState> root = CompactState::From(gameState);
    if (!root) {
        FastAlphaBetaPlayerAI fallback(3, rand.NextBits());
        auto action = fallback.Proc(gameState, cancellationToken);
        lastSearch = fallback.LastSearch();
        return action;
    }
    if (table.empty()) {
        table.resize(TABLE_SIZE);
    }
    if (++generation == 0) {
        std::fill(table.begin(), table.end(), Entry{});
        generation = 1;
    }
    lastSearch = SearchStats{};
    hasher.Bind(gameState);
    repetitions.Reset(gameState.StateHashStack(), MAX_DEPTH);
    rootTeam = root->turn;
    deadline = start + budget;
    token = cancellationToken;
    aborted = false;

    Move chosen;
    for (int32_t depth = 1; depth <= maxDepth; ++depth) {
        mayAbort = depth > 1;  // the depth-1 answer is always finished
        Move best;
        const int32_t value = Search(*root, depth, -INF, INF, 0, 0, &best);
        if (aborted) {
            break;
        }
        chosen = best;
        lastSearch.value = value;
        lastSearch.depth = depth;
        const auto spent = std::chrono::steady_clock::now() - start;
        // A decided match needs no deeper look, and the next iteration costs several times this one.
        if (best.slot < 0 || value >= DECIDED || value <= -DECIDED || spent * 3 > budget) {
            break;
        }
    }
    if (chosen.slot < 0) {
        return std::nullopt;
    }
    return CompactState::ToAction(gameState, chosen.slot, chosen.type, chosen.cell);
}

int32_t MasterPlayerAI::Search(const CompactState& s, int32_t depth, int32_t alpha, int32_t beta, int32_t ply,
                               uint64_t window, Move* bestMove) {
    // The clock and the token are read at the root and every 256 positions below it.
    if ((ply == 0 || (++polls & 255) == 0) && OutOfTime()) {
        return 0;
    }
    if (depth == 0) {
        const int32_t e = CompactState::Evaluate(s, rootTeam);
        return s.turn == rootTeam ? e : -e;
    }

    // The key holds the position and the hashes since the last placement or attack above it:
    // only those can come again below, so only they change what the repetition rule decides.
    const uint64_t key = s.PositionKey() ^ Mix(window);
    Entry& entry = table[key & (TABLE_SIZE - 1)];
    Move hint;
    if (entry.generation == generation && entry.key == key) {
        hint = entry.best;
        if (bestMove == nullptr && entry.depth >= depth) {
            const int32_t stored = FromTable(entry.value, ply);
            if (entry.bound == Bound::EXACT || (entry.bound == Bound::LOWER && stored >= beta) ||
                (entry.bound == Bound::UPPER && stored <= alpha)) {
                return stored;
            }
        }
    }

    Move candidates[MAX_CANDIDATES];
    int32_t order[MAX_CANDIDATES];
    int32_t count = 0;
    const int32_t firstInHand = [&] {
        for (int32_t i = 0; i < s.count; ++i) {
            const CompactUnit& u = s.units[static_cast<size_t>(i)];
            if (u.alive && u.team == s.turn && u.status == CompactState::HAND) {
                return i;
            }
        }
        return -1;
    }();
    for (int32_t i = 0; i < s.count; ++i) {
        const CompactUnit& u = s.units[static_cast<size_t>(i)];
        if (!u.alive || u.team != s.turn || u.status == CompactState::DIZZY ||
            (u.status == CompactState::HAND && i != firstInHand)) {
            continue;
        }
        for (int8_t cell = 0; cell < 9; ++cell) {
            const int8_t there = s.board[static_cast<size_t>(cell)];
            if (there == CompactState::EMPTY) {
                candidates[count++] = {static_cast<int8_t>(i), CompactState::MOVE, cell};
            } else if (u.status == CompactState::ACTIVE &&
                       s.units[static_cast<size_t>(there)].team != u.team &&
                       std::abs(u.cell / 3 - cell / 3) + std::abs(u.cell % 3 - cell % 3) == 1) {
                candidates[count++] = {static_cast<int8_t>(i), CompactState::ATTACK, cell};
            }
        }
    }
    if (count == 0) {
        return -(WIN - ply);  // no action: the match is lost
    }
    if (ply == 0 && s.OnBoard() <= 1) {
        for (int k = 0; k < 10; ++k) {
            std::swap(candidates[rand.Next(count)], candidates[rand.Next(count)]);
        }
    }
    // The table's move, critical attacks, other attacks, then the rest; stable within each.
    int32_t rank[MAX_CANDIDATES];
    for (int32_t k = 0; k < count; ++k) {
        const Move& m = candidates[k];
        order[k] = k;
        if (m.slot == hint.slot && m.type == hint.type && m.cell == hint.cell) {
            rank[k] = 0;
        } else if (m.type == CompactState::ATTACK) {
            const CompactUnit& target = s.units[static_cast<size_t>(s.board[static_cast<size_t>(m.cell)])];
            rank[k] = Beats(s.units[static_cast<size_t>(m.slot)].type, target.type) ? 1 : 2;
        } else {
            rank[k] = 3;
        }
    }
    std::stable_sort(order, order + count, [&rank](int32_t a, int32_t b) { return rank[a] < rank[b]; });

    const int32_t alphaBefore = alpha;
    int32_t best = -INF;
    Move bestHere;
    uint64_t seen[MAX_CANDIDATES];
    int32_t seenCount = 0;
    for (int32_t k = 0; k < count; ++k) {
        const Move& m = candidates[order[k]];
        CompactState child = s;
        const bool irreversible =
            m.type == CompactState::ATTACK || s.units[static_cast<size_t>(m.slot)].cell < 0;
        child.Apply(m.slot, m.type, m.cell);
        const bool ended = child.EndTurnEndsByRules();
        ++lastSearch.nodes;
        // Turned or mirrored images of a tried sibling are worth the same (no dizzy unit to tell them apart).
        if (child.dizzyUnits[0] == 0 && child.dizzyUnits[1] == 0) {
            const uint64_t image = child.CanonicalKey();
            if (std::find(seen, seen + seenCount, image) != seen + seenCount) {
                continue;
            }
            seen[seenCount++] = image;
        }
        int32_t score;
        if (ended) {
            score = WIN - (ply + 1);
        } else {
            PositionHasher::Prefixes prefixes;
            const int32_t hash = hasher.Hash(child, prefixes);
            repetitions.Set(ply, hash);
            if (repetitions.Occurrences(hash, ply) + 1 >= THRESHOLD_THREEFOLD_REPETITION) {
                score = 0;  // a draw
            } else {
                child.PassTurn();
                const uint64_t childWindow = (irreversible ? 0 : window) + Mix(static_cast<uint32_t>(hash));
                score = -Search(child, depth - 1, -beta, -alpha, ply + 1, childWindow, nullptr);
            }
        }
        if (aborted) {
            return 0;
        }
        if (score > best) {
            best = score;
            bestHere = m;
            if (score > alpha) {
                alpha = score;
                if (alpha >= beta) {
                    break;
                }
            }
        }
    }
    if (bestMove != nullptr) {
        *bestMove = bestHere;
    }
    if (bestHere.slot < 0) {
        return best;  // cannot happen: the first candidate is never a skipped image
    }
    entry.key = key;
    entry.generation = generation;
    entry.depth = static_cast<int8_t>(depth);
    entry.value = ToTable(best, ply);
    entry.bound = best <= alphaBefore ? Bound::UPPER : best >= beta ? Bound::LOWER : Bound::EXACT;
    entry.best = bestHere;
    return best;
}

}  // namespace ai
