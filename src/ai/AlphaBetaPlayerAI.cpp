// The alpha-beta search and the evaluation, written step by step as designed: one copy of the
// state per candidate, no tables, no move ordering beyond critical attacks.
#include "ai/AlphaBetaPlayerAI.h"

#include <algorithm>
#include <unordered_set>

namespace ai {

using rules::Const;
using rules::GameState;
using rules::Player;

// The opening shuffle draws from a device-seeded generator, so two runs may choose different but
// equally valued opening actions.
AlphaBetaPlayerAI::AlphaBetaPlayerAI(int32_t defaultDepth)
    : defaultDepth(defaultDepth), rand(rules::Random::FromRandomDevice()) {}

// A fixed seed repeats the shuffles, and so the chosen actions, as long as the same sequence of
// positions is searched: rand keeps its state from one Proc to the next.
AlphaBetaPlayerAI::AlphaBetaPlayerAI(int32_t defaultDepth, uint64_t seed)
    : defaultDepth(defaultDepth), rand(seed) {}

// Searches with the full window from the side to move. The returned action comes from the
// candidates built on gameState itself, not on a child copy, so it refers to a unit that the
// caller owns.
std::optional<Player::Action> AlphaBetaPlayerAI::Proc(const GameState& gameState, std::stop_token) {
    lastSearch = SearchStats{};
    auto [value, action] = AlphaBeta(gameState, gameState.Turn, defaultDepth, MIN, MAX);
    lastSearch.value = value;
    lastSearch.depth = defaultDepth;
    return action;
}

namespace {

// The target is looked up in state, so this must be asked before the action is played; afterwards
// the cell may be empty.
bool IsCriticalAttack(const GameState& state, const Player::Action& a) {
    if (a.Type != Player::Action::TYPE::ATTACK) {
        return false;
    }
    const Player* target = state.GetPlayer(a.To());
    return target != nullptr && Const::Beats(a.Player->Type, target->Type);
}

}  // namespace

std::pair<int32_t, std::optional<Player::Action>> AlphaBetaPlayerAI::AlphaBeta(const GameState& state,
                                                                               Player::TEAM team,
                                                                               int32_t depth, int32_t alpha,
                                                                               int32_t beta) {
    if (depth == 0) {
        return {Evaluate(state, team), std::nullopt};
    }
    const bool maximising = state.Turn == team;
    // With no candidates this starting value is returned together with no action. A loss one ply
    // below the root scores MIN + 1, still above MIN, so the root keeps an action even when each
    // of its moves loses that way.
    int32_t best = maximising ? MIN : MAX;
    std::optional<Player::Action> bestAction;

    const auto onBoard = std::count_if(state.Players.begin(), state.Players.end(),
                                       [](const Player& p) { return p.Status != Player::STATUS::HAND; });
    std::vector<Player::Action> candidates;
    for (const Player* unit : GetAvailablePlayerList(state)) {
        std::vector<Player::Action> list = GetAvailableActionList(state, *unit);
        // With at most one unit on the board, ten random swaps vary the order within each unit's
        // list. Order matters because only a strictly better value replaces best, so the first of
        // several equal actions wins. The empty check keeps Next from being asked for an index
        // into nothing.
        if (onBoard <= 1 && !list.empty()) {
            const auto count = static_cast<int32_t>(list.size());
            for (int n = 0; n < 10; ++n) {
                const int32_t i = rand.Next(count);
                const int32_t j = rand.Next(count);
                std::swap(list[i], list[j]);
            }
        }
        candidates.insert(candidates.end(), list.begin(), list.end());
    }

    // Critical attacks first: a non-critical attack gives its place to the next critical one.
    for (size_t p = 0; p + 1 < candidates.size(); ++p) {
        // Moves keep their place; only non-critical attacks are exchanged. With a move M, a plain
        // attack A and critical attacks C1 and C2, the order M A C1 C2 becomes M C1 A C2 and then
        // M C1 C2 A.
        if (candidates[p].Type != Player::Action::TYPE::ATTACK || IsCriticalAttack(state, candidates[p])) {
            continue;
        }
        for (size_t q = p + 1; q < candidates.size(); ++q) {
            if (IsCriticalAttack(state, candidates[q])) {
                std::swap(candidates[p], candidates[q]);
                break;
            }
        }
    }

    // Holds the keys of this node's children only, so equal positions reached through different
    // parents are still searched separately.
    std::unordered_set<std::string> seen;
    for (const Player::Action& a : candidates) {
        GameState child = state.DeepCopy();
        // The candidate refers to a unit of state, so the same unit is found by Id in the copy;
        // playing the action with the original would tie the child to its parent's unit.
        const Player* unit = child.FindPlayer(a.Player->Id);
        child.DoAction(Player::Action(a.Type, *unit, a.To()));
        child.EndTurn();
        // Counted before the symmetry test, so skipped siblings are included in nodes.
        ++lastSearch.nodes;

        if (IsSymmetric(seen, child)) {
            continue;
        }
        // All eight images are stored, which is why testing only the identity key of a later
        // sibling is enough to recognise a turned or mirrored one.
        AddSymmetry(seen, child);

        if (child.Result) {
            // Any ending counts as won by its mover; nearer wins score higher, nearer losses lower.
            bestAction = a;
            // With defaultDepth 4, a win at the root scores MAX and one two plies deeper, at depth
            // 2, scores MAX - 2. No sibling can beat an immediate ending by the mover, so the loop
            // stops.
            best = child.Turn == team ? MAX - (defaultDepth - depth) : MIN + (defaultDepth - depth);
            break;
        }

        const int32_t v = AlphaBeta(child, team, depth - 1, alpha, beta).first;
        // The bound takes the improving value itself, and the cut-off is tested only for a value
        // that does not improve best: both intended.
        if (maximising) {
            // With best 10 and beta 8, a value of 12 becomes best and alpha without a cut-off; a
            // following 9 does not improve best but reaches beta, and ends the loop.
            if (v > best) {
                best = v;
                alpha = v;
                bestAction = a;
            } else if (v >= beta) {
                break;
            }
        } else {
            if (v < best) {
                best = v;
                beta = v;
                bestAction = a;
            } else if (v <= alpha) {
                break;
            }
        }
    }
    return {best, bestAction};
}

// The line terms weigh the opponent's threats more than the own ones, so the score for one team is
// not the negative of the score for the other.
int32_t AlphaBetaPlayerAI::Evaluate(const GameState& state, Player::TEAM t) {
    const Player::TEAM o = Player::OppositeTeam(t);
    int32_t value = 0;

    int32_t openOwn = 0;
    int32_t openOpp = 0;
    for (const Const::Line& line : Const::THREE_MARKS_MATRIX) {
        int32_t own = 0;
        int32_t opp = 0;
        for (rules::Point cell : line) {
            if (const Player* p = state.GetPlayer(cell)) {
                own += p->Team == t;
                opp += p->Team == o;
            }
        }
        // A full own line passes this test too, so it earns 1000 here, a million below, and counts
        // towards a fork.
        if (own >= 2 && opp == 0) {
            value += 1000;
            ++openOwn;
        }
        if (own == 3) {
            value += 1000000;
        }
        if (own == 0 && opp >= 2) {
            value -= 3000;
            ++openOpp;
        }
        if (own == 0 && opp == 3) {
            value -= 1000000;
        }
    }
    // Two open lines are a fork: the opponent can block only one of them by taking a cell.
    if (openOwn >= 2) {
        value += 1000000;
    }
    if (openOpp >= 2) {
        value -= 1000000;
    }

    value += 10000 * (state.GetNumOfPlayers(t) - state.GetNumOfPlayers(o));

    int32_t ownOnBoard = 0;
    int32_t oppOnBoard = 0;
    const Player* ownSingle = nullptr;
    const Player* oppSingle = nullptr;
    for (const Player& p : state.Players) {
        if (p.Status == Player::STATUS::HAND) {
            continue;
        }
        if (p.Team == t) {
            ++ownOnBoard;
            // Holds the last own unit seen, so it means the single unit only when ownOnBoard ends
            // at 1.
            ownSingle = &p;
        } else {
            ++oppOnBoard;
            oppSingle = &p;
        }
    }
    if (ownOnBoard <= 2) {
        value -= 100;
    }

    static constexpr rules::Point directions[] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
    // Only the units of t are walked, so each neighbouring pair is scored once, from its own side.
    for (const Player& u : state.Players) {
        if (u.Team != t) {
            continue;
        }
        for (rules::Point d : directions) {
            const rules::Point cell{u.X + d.X, u.Y + d.Y};
            if (!Const::OnGrid(cell)) {
                continue;
            }
            const Player* e = state.GetPlayer(cell);
            if (e == nullptr || e->Team != o) {
                continue;
            }
            if (Const::Beats(u.Type, e->Type)) {
                value += 10;
            } else if (Const::Beats(e->Type, u.Type)) {
                value -= 10;
            }
        }
    }

    // Units in hand count here as well, as they do not in the on-board totals.
    int32_t hp = 0;
    for (const Player& p : state.Players) {
        hp += p.Team == t ? p.Hp : -p.Hp;
    }
    value += 100 * hp;

    // The counts are tested first because they guarantee that both single pointers are set before
    // they are read.
    if (ownOnBoard == 1 && oppOnBoard == 1 && oppSingle->Pos() == rules::Point{1, 1}) {
        const rules::Point c = ownSingle->Pos();
        if (c == rules::Point{1, 0} || c == rules::Point{0, 1} || c == rules::Point{2, 1} ||
            c == rules::Point{1, 2}) {
            value -= 1000000;
        }
    }
    return value;
}

}  // namespace ai
