// The search of AlphaBetaPlayerAI step by step on compact positions: the same candidate order,
// shuffle, critical-attack swaps, symmetry pruning, endings and bound bookkeeping.
#include "ai/FastAlphaBetaPlayerAI.h"

#include <algorithm>
#include <array>
#include <bit>
#include <limits>
#include <utility>

#include "core/Expects.h"

namespace ai {

using rules::GameState;
using rules::Player;

namespace {

constexpr int32_t MIN = std::numeric_limits<int32_t>::min();
constexpr int32_t MAX = std::numeric_limits<int32_t>::max();
constexpr int32_t MAX_CANDIDATES = 64;  // one hand unit's 9 and five units' 8 at most
constexpr int32_t THRESHOLD_THREEFOLD_REPETITION = 3;

// The orthogonal neighbours of each cell as a mask over cells.
constexpr std::array<uint16_t, 9> ADJACENT = [] {
    std::array<uint16_t, 9> masks{};
    for (int32_t a = 0; a < 9; ++a) {
        for (int32_t b = 0; b < 9; ++b) {
            const int32_t dx = a / 3 - b / 3, dy = a % 3 - b % 3;
            if ((dx < 0 ? -dx : dx) + (dy < 0 ? -dy : dy) == 1) {
                masks[static_cast<size_t>(a)] =
                    static_cast<uint16_t>(masks[static_cast<size_t>(a)] | (1u << b));
            }
        }
    }
    return masks;
}();

}  // namespace

FastAlphaBetaPlayerAI::FastAlphaBetaPlayerAI(int32_t defaultDepth)
    : defaultDepth(defaultDepth), literal(defaultDepth) {}

FastAlphaBetaPlayerAI::FastAlphaBetaPlayerAI(int32_t defaultDepth, uint64_t seed)
    : defaultDepth(defaultDepth), literal(defaultDepth, seed) {}

std::optional<Player::Action> FastAlphaBetaPlayerAI::Proc(const GameState& gameState,
                                                          std::stop_token cancellationToken) {
    const std::optional<CompactState> root = CompactState::From(gameState);
    if (!root) {
        auto action = literal.Proc(gameState, cancellationToken);
        lastSearch = literal.LastSearch();
        return action;
    }
    lastSearch = SearchStats{};
    lastSearch.depth = defaultDepth;
    hasher.Bind(gameState);
    repetitions.Reset(gameState.StateHashStack(), defaultDepth);
    prefixes.resize(static_cast<size_t>(defaultDepth) + 2);
    hasher.Hash(*root, prefixes[0]);

    const bool repeatable = !repetitions.HistoryTwice().empty();

    Candidate best{-1, 0, 0, false};
    lastSearch.value = AlphaBeta(*root, root->turn, defaultDepth, MIN, MAX, 0, repeatable, &best);
    if (best.slot < 0) {
        return std::nullopt;
    }
    return CompactState::ToAction(gameState, best.slot, best.type, best.cell);
}

// A leaf is a third occurrence when its hash is one of the values already made twice (among the
// history and the line above). Its units differ from the node's, once the mover's dizzy units have
// counted down, only in the actor and the attacked unit, slots lo to hi; every unit after hi is
// the node's. As each step of the hash is one-to-one, the low bits of those values are traced back
// through the units after hi once per hi, and a leaf's low bits need only its units lo to hi to be
// compared with them; only a leaf whose low bits agree with one has its hash made.
class FastAlphaBetaPlayerAI::LeafRepetitions {
  public:
    static constexpr int32_t MAX_VALUES = 4;

    // False when more than MAX_VALUES values occur twice: the leaves then get their whole hashes.
    bool Prepare(FastAlphaBetaPlayerAI& search, const CompactState& node, int32_t ply) {
        values = 0;
        const auto add = [this](int32_t v) {
            if (std::find(twice, twice + values, static_cast<uint32_t>(v)) != twice + values) {
                return true;
            }
            if (values == MAX_VALUES) {
                return false;
            }
            twice[values++] = static_cast<uint32_t>(v);
            return true;
        };
        for (int32_t v : search.repetitions.HistoryTwice()) {
            if (!add(v)) {
                return false;
            }
        }
        for (int32_t i = 0; i < ply; ++i) {
            const int32_t v = search.repetitions.At(i);
            if (search.repetitions.Occurrences(v, ply) >= 2 && !add(v)) {
                return false;
            }
        }
        counted = node;
        counted.CountDownDizzy();
        search.hasher.HashFrom(counted, node.FirstDifferentUnit(counted),
                               search.prefixes[static_cast<size_t>(ply)], prefixes);
        // Behind the last slot there is nothing to undo.
        tracedDownTo = counted.count - 1;
        for (int32_t j = 0; j < values; ++j) {
            backs[tracedDownTo][j] = twice[j] & PositionHasher::LOW_BITS;
        }
        return true;
    }

    // Whether the leaf, made from the node by the action of actor (on target, or -1), is a third occurrence.
    bool IsThird(PositionHasher& hasher, const CompactState& leaf, int32_t actor, int32_t target) {
        const int32_t lo = target < 0 ? actor : std::min(actor, target);
        const int32_t hi = target < 0 ? actor : std::max(actor, target);
        const uint32_t before = prefixes[static_cast<size_t>(lo)];
        const uint32_t low = hasher.FoldSlotsLow(leaf, lo, hi, before & PositionHasher::LOW_BITS);
        // Traced back one slot at a time, each from the one after it, all values side by side.
        for (; tracedDownTo > hi; --tracedDownTo) {
            uint32_t* into = backs[tracedDownTo - 1];
            std::copy(backs[tracedDownTo], backs[tracedDownTo] + values, into);
            hasher.UnfoldSlotLow(counted, tracedDownTo, into, values);
        }
        const uint32_t* back = backs[hi];
        if (std::find(back, back + values, low) == back + values) {
            return false;
        }
        const uint32_t hash = hasher.FoldSlots(leaf, lo, leaf.count - 1, before);
        return std::find(twice, twice + values, hash) != twice + values;
    }

  private:
    uint32_t twice[MAX_VALUES];
    int32_t values = 0;
    CompactState counted;
    PositionHasher::Prefixes prefixes;
    uint32_t backs[CompactState::MAX_UNITS][MAX_VALUES];  // [hi]: the low bits before slots after hi
    int32_t tracedDownTo = 0;
};

int32_t FastAlphaBetaPlayerAI::EndingValue(int8_t mover, int8_t team, int32_t depth) const {
    return mover == team ? MAX - (defaultDepth - depth) : MIN + (defaultDepth - depth);
}

int32_t FastAlphaBetaPlayerAI::AlphaBeta(const CompactState& s, int8_t team, int32_t depth, int32_t alpha,
                                         int32_t beta, int32_t ply, bool repeatable, Candidate* bestAction) {
    if (depth == 0) {
        return CompactState::Evaluate(s, team);
    }
    const bool maximising = s.turn == team;
    int32_t best = maximising ? MIN : MAX;

    // The units that may act: the first in hand first, then the active ones, the first of them
    // moved to the hand unit's place.
    int8_t movers[CompactState::MAX_UNITS];
    int32_t moverCount = 0;
    bool handTaken = false;
    for (int8_t i = 0; i < s.count; ++i) {
        const CompactUnit& u = s.units[static_cast<size_t>(i)];
        if (!u.alive || u.team != s.turn || u.status == CompactState::DIZZY) {
            continue;
        }
        if (u.status == CompactState::HAND) {
            if (handTaken) {
                continue;
            }
            handTaken = true;
        }
        movers[moverCount++] = i;
    }
    for (int32_t p = 0; p + 1 < moverCount; ++p) {
        if (s.units[static_cast<size_t>(movers[p])].status == CompactState::HAND) {
            continue;
        }
        for (int32_t q = p + 1; q < moverCount; ++q) {
            if (s.units[static_cast<size_t>(movers[q])].status == CompactState::HAND) {
                std::swap(movers[p], movers[q]);
                break;
            }
        }
    }

    const auto mover = static_cast<size_t>(s.turn);
    const uint16_t empty = static_cast<uint16_t>(~(s.summary.cells[0] | s.summary.cells[1]) & 0x1FF);
    const uint16_t enemies = s.summary.cells[1 - mover];

    // The candidates, in AlphaBetaPlayerAI's order: mover by mover, cell by cell, a move to each
    // empty cell and an attack on each enemy next to an active mover; then critical attacks first.
    // Those swaps only ever exchange two attacks, so the places of the attacks in the list are
    // where they are made, and each place takes the next attack of the swapped list of attacks
    // alone. The list is then made a mover at a time, as far as the search goes.
    uint16_t attackMasks[CompactState::MAX_UNITS];
    Candidate attacks[MAX_CANDIDATES];
    int32_t attackCount = 0;
    for (int32_t m = 0; m < moverCount; ++m) {
        const CompactUnit& u = s.units[static_cast<size_t>(movers[m])];
        const uint16_t mask =
            u.status == CompactState::ACTIVE ? ADJACENT[static_cast<size_t>(u.cell)] & enemies : 0;
        const uint16_t critical =
            mask & s.summary.typeCells[1 - mover][static_cast<size_t>(BEATEN[static_cast<size_t>(u.type)])];
        attackMasks[m] = mask;
        for (uint32_t cells = mask; cells != 0; cells &= cells - 1) {
            const auto cell = static_cast<int8_t>(std::countr_zero(cells));
            INVARIANT(attackCount < MAX_CANDIDATES, "a node has at most MAX_CANDIDATES attacks");
            attacks[attackCount++] = {movers[m], CompactState::ATTACK, cell, (critical >> cell & 1u) != 0};
        }
    }
    // Critical attacks first: a non-critical attack gives its place to the next critical one.
    // The next critical one never lies before the last found, so one cursor walks the list once.
    int32_t cursor = 0;
    for (int32_t p = 0; p + 1 < attackCount; ++p) {
        if (attacks[p].critical) {
            continue;
        }
        cursor = std::max(cursor, p + 1);
        while (cursor < attackCount && !attacks[cursor].critical) {
            ++cursor;
        }
        if (cursor == attackCount) {
            break;
        }
        std::swap(attacks[p], attacks[cursor]);
    }

    Candidate candidates[MAX_CANDIDATES];
    int32_t count = 0;
    int32_t nextMover = 0;
    int32_t nextAttack = 0;
    const auto makeNextMover = [&] {
        const int8_t slot = movers[nextMover];
        const uint16_t mask = attackMasks[nextMover];
        for (uint32_t cells = empty | mask; cells != 0; cells &= cells - 1) {
            const auto cell = static_cast<int8_t>(std::countr_zero(cells));
            INVARIANT(count < MAX_CANDIDATES, "a node has at most MAX_CANDIDATES candidates");
            candidates[count++] = (mask >> cell & 1u) != 0 ? attacks[nextAttack++]
                                                           : Candidate{slot, CompactState::MOVE, cell, false};
        }
        ++nextMover;
    };
    // With at most one unit on the board there is no attack, and each mover's moves are shuffled
    // as the literal search shuffles them: all of them at once, before any child draws its own.
    if (s.OnBoard() <= 1) {
        while (nextMover < moverCount) {
            const int32_t start = count;
            makeNextMover();
            Candidate* list = candidates + start;
            const int32_t n = count - start;
            rules::Random& rand = literal.rand;
            for (int k = 0; n > 0 && k < 10; ++k) {
                const int32_t i = rand.Next(n);
                const int32_t j = rand.Next(n);
                std::swap(list[i], list[j]);
            }
        }
    }

    uint64_t seen[MAX_CANDIDATES];
    int32_t seenCount = 0;
    LeafRepetitions leaves;
    enum { UNPREPARED, PREPARED, WHOLE_HASHES } leafState = UNPREPARED;
    for (int32_t k = 0;; ++k) {
        while (k == count && nextMover < moverCount) {
            makeNextMover();
        }
        if (k == count) {
            break;
        }
        const Candidate& a = candidates[k];
        const int32_t target = a.type == CompactState::ATTACK ? s.board[static_cast<size_t>(a.cell)] : -1;
        ++lastSearch.nodes;
        int32_t v = 0;
        if (depth == 1) {
            // A leaf is scored on its summary; the whole position is made only when the repetition
            // rule needs its hash.
            const CompactState::Summary leaf = s.SummaryAfter(a.slot, a.type, a.cell);
            bool ended = leaf.EndsByRules(s.turn);
            const uint64_t key = leaf.CanonicalKey();
            if (std::find(seen, seen + seenCount, key) != seen + seenCount) {
                continue;
            }
            seen[seenCount++] = key;
            // While no position hash has been made twice, a leaf cannot be a third occurrence.
            if (!ended && repeatable) {
                CompactState child = s;  // only its units are read: the summary is leaf
                child.ApplyToUnits(a.slot, a.type, a.cell);
                child.CountDownDizzy();
                if (leafState == UNPREPARED) {
                    leafState = leaves.Prepare(*this, s, ply) ? PREPARED : WHOLE_HASHES;
                }
                if (leafState == PREPARED) {
                    ended = leaves.IsThird(hasher, child, a.slot, target);
                } else {
                    const int32_t hash = hasher.HashFrom(child, s.FirstDifferentUnit(child),
                                                         prefixes[static_cast<size_t>(ply)],
                                                         prefixes[static_cast<size_t>(ply) + 1]);
                    ended = repetitions.Occurrences(hash, ply) + 1 >= THRESHOLD_THREEFOLD_REPETITION;
                }
            }
            if (ended) {
                best = EndingValue(s.turn, team, depth);
                if (bestAction != nullptr) {
                    *bestAction = a;
                }
                break;
            }
            v = CompactState::Evaluate(leaf, team);
        } else {
            CompactState child = s;
            child.Apply(a.slot, a.type, a.cell);
            bool ended = child.EndTurnEndsByRules();
            const uint64_t key = child.CanonicalKey();
            if (std::find(seen, seen + seenCount, key) != seen + seenCount) {
                continue;
            }
            seen[seenCount++] = key;

            bool childRepeatable = repeatable;
            if (!ended) {
                // Units before the first one the action changed keep the parent's hash prefix.
                const int32_t hash =
                    hasher.HashFrom(child, s.FirstDifferentUnit(child), prefixes[static_cast<size_t>(ply)],
                                    prefixes[static_cast<size_t>(ply) + 1]);
                repetitions.Set(ply, hash);
                const int32_t before = repetitions.Occurrences(hash, ply);
                ended = before + 1 >= THRESHOLD_THREEFOLD_REPETITION;
                childRepeatable = repeatable || before >= 1;
            }
            if (ended) {
                best = EndingValue(s.turn, team, depth);
                if (bestAction != nullptr) {
                    *bestAction = a;
                }
                break;
            }
            child.PassTurn();
            v = AlphaBeta(child, team, depth - 1, alpha, beta, ply + 1, childRepeatable, nullptr);
        }
        // The bound takes the improving value itself, and the cut-off is tested only for a value
        // that does not improve best: both as in AlphaBetaPlayerAI.
        if (maximising) {
            if (v > best) {
                best = v;
                alpha = v;
                if (bestAction != nullptr) {
                    *bestAction = a;
                }
            } else if (v >= beta) {
                break;
            }
        } else {
            if (v < best) {
                best = v;
                beta = v;
                if (bestAction != nullptr) {
                    *bestAction = a;
                }
            } else if (v <= alpha) {
                break;
            }
        }
    }
    return best;
}

}  // namespace ai
