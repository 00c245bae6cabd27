// Building a compact position, its actions and end of turn, its keys and its evaluation, each
// following the rules and the evaluation of GameState and AlphaBetaPlayerAI term by term.
#include "ai/CompactState.h"

#include <algorithm>
#include <bit>
#include <string>

#include "rules/Const.h"

namespace ai {

using rules::Const;
using rules::Player;

namespace {

constexpr int8_t CellOf(int32_t x, int32_t y) {
    return static_cast<int8_t>(x * 3 + y);
}

// The eight lines as bit masks over cells.
constexpr std::array<uint16_t, 8> LINE_MASKS = [] {
    std::array<uint16_t, 8> masks{};
    for (size_t i = 0; i < Const::THREE_MARKS_MATRIX.size(); ++i) {
        for (rules::Point p : Const::THREE_MARKS_MATRIX[i]) {
            masks[i] = static_cast<uint16_t>(masks[i] | (1u << CellOf(p.X, p.Y)));
        }
    }
    return masks;
}();

// The orthogonal neighbours of each cell on the grid, -1 past the last.
constexpr std::array<std::array<int8_t, 5>, 9> NEIGHBOURS = [] {
    std::array<std::array<int8_t, 5>, 9> table{};
    for (int32_t x = 0; x < 3; ++x) {
        for (int32_t y = 0; y < 3; ++y) {
            auto& row = table[static_cast<size_t>(CellOf(x, y))];
            row.fill(-1);
            size_t n = 0;
            constexpr int32_t dirs[4][2] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
            for (const auto& d : dirs) {
                const int32_t nx = x + d[0], ny = y + d[1];
                if (nx >= 0 && nx < 3 && ny >= 0 && ny < 3) {
                    row[n++] = CellOf(nx, ny);
                }
            }
        }
    }
    return table;
}();

// Cells of the corner ring and the edge ring, each in cyclic order around the board.
constexpr int8_t CORNERS[4] = {CellOf(0, 0), CellOf(2, 0), CellOf(2, 2), CellOf(0, 2)};
constexpr int8_t EDGES[4] = {CellOf(1, 0), CellOf(2, 1), CellOf(1, 2), CellOf(0, 1)};
constexpr int8_t CENTRE = CellOf(1, 1);

constexpr uint32_t RotateRing(uint32_t ring, int32_t steps) {
    return std::rotl(ring, 8 * steps);
}

uint64_t Mix(uint64_t z) {
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
}

}  // namespace

bool Beats(int8_t attacker, int8_t defender) {
    return Const::Beats(static_cast<Player::TYPE>(attacker), static_cast<Player::TYPE>(defender));
}

std::optional<CompactState> CompactState::From(const rules::GameState& state) {
    if (state.Players.size() > static_cast<size_t>(MAX_UNITS)) {
        return std::nullopt;
    }
    CompactState s;
    s.board.fill(EMPTY);
    s.turn = static_cast<int8_t>(state.Turn);
    if (s.turn != 0 && s.turn != 1) {
        return std::nullopt;
    }
    std::array<const std::string*, MAX_UNITS> ids{};
    for (const Player& p : state.Players) {
        const auto team = static_cast<int32_t>(p.Team);
        const auto type = static_cast<int32_t>(p.Type);
        const auto status = static_cast<int32_t>(p.Status);
        if (team < 0 || team > 1 || type < 0 || type > 2 || status < 0 || status > 2 || p.Hp < 0 ||
            p.Hp > Const::MAX_HP || p.DizzyCount < 0 || p.DizzyCount > 2 ||
            std::any_of(ids.begin(), ids.begin() + s.count,
                        [&](const std::string* id) { return *id == p.Id; })) {
            return std::nullopt;
        }
        ids[static_cast<size_t>(s.count)] = &p.Id;
        CompactUnit& u = s.units[static_cast<size_t>(s.count)];
        u = CompactUnit{static_cast<int8_t>(team),
                        static_cast<int8_t>(type),
                        static_cast<int8_t>(p.Hp),
                        -1,
                        static_cast<int8_t>(status),
                        static_cast<int8_t>(p.DizzyCount),
                        true};
        if (p.Status == Player::STATUS::HAND) {
            if (p.Pos() != Player::UNDEFINED_POINT) {
                return std::nullopt;
            }
        } else {
            if (!Const::OnGrid(p.Pos())) {
                return std::nullopt;
            }
            u.cell = CellOf(p.X, p.Y);
            if (s.board[static_cast<size_t>(u.cell)] != EMPTY) {
                return std::nullopt;
            }
            s.board[static_cast<size_t>(u.cell)] = s.count;
        }
        ++s.count;
    }
    return s;
}

int32_t CompactState::OnBoard() const {
    int32_t n = 0;
    for (int8_t c : board) {
        n += c != EMPTY;
    }
    return n;
}

int32_t CompactState::Units(int8_t team) const {
    int32_t n = 0;
    for (int32_t i = 0; i < count; ++i) {
        n += units[static_cast<size_t>(i)].alive && units[static_cast<size_t>(i)].team == team;
    }
    return n;
}

int32_t CompactState::FirstInHand(int8_t team) const {
    for (int32_t i = 0; i < count; ++i) {
        const CompactUnit& u = units[static_cast<size_t>(i)];
        if (u.alive && u.team == team && u.status == HAND) {
            return i;
        }
    }
    return -1;
}

void CompactState::Apply(int8_t slot, int8_t type, int8_t cell) {
    CompactUnit& from = units[static_cast<size_t>(slot)];
    if (type == MOVE) {
        if (from.cell != EMPTY) {
            board[static_cast<size_t>(from.cell)] = EMPTY;
        }
        from.status = ACTIVE;
        from.cell = cell;
        board[static_cast<size_t>(cell)] = slot;
        return;
    }
    const int8_t targetSlot = board[static_cast<size_t>(cell)];
    CompactUnit& target = units[static_cast<size_t>(targetSlot)];
    const int32_t power = Beats(from.type, target.type) ? Const::CRITICAL_ATTACK_POWER : Const::ATTACK_POWER;
    const int32_t rest = target.hp - power;
    target.hp = static_cast<int8_t>(rest > 0 ? rest : 0);
    from.status = DIZZY;
    from.dizzy = 2;
    if (rest <= 0) {
        target.alive = false;
        board[static_cast<size_t>(cell)] = EMPTY;
    }
}

bool CompactState::EndTurnEndsByRules() {
    uint16_t mine = 0;
    int32_t perTeam[2] = {0, 0};
    for (int32_t i = 0; i < count; ++i) {
        CompactUnit& u = units[static_cast<size_t>(i)];
        if (!u.alive) {
            continue;
        }
        ++perTeam[u.team];
        if (u.team != turn) {
            continue;
        }
        if (u.status == DIZZY && --u.dizzy == 0) {
            u.status = ACTIVE;
        }
        if (u.cell != EMPTY) {
            mine = static_cast<uint16_t>(mine | (1u << u.cell));
        }
    }
    for (uint16_t line : LINE_MASKS) {
        if ((mine & line) == line) {
            return true;
        }
    }
    return perTeam[0] < Const::MIN_NUM_OF_UNITS || perTeam[1] < Const::MIN_NUM_OF_UNITS;
}

uint64_t CompactState::CanonicalKey() const {
    const auto code = [this](int8_t cell) -> uint32_t {
        const int8_t slot = board[static_cast<size_t>(cell)];
        if (slot == EMPTY) {
            return 0;
        }
        const CompactUnit& u = units[static_cast<size_t>(slot)];
        return 1u + static_cast<uint32_t>(u.team) * 12u + static_cast<uint32_t>(u.type) * 4u +
               static_cast<uint32_t>(u.hp);
    };
    uint32_t corners = 0, edges = 0;
    for (int32_t i = 0; i < 4; ++i) {
        corners |= code(CORNERS[i]) << (8 * i);
        edges |= code(EDGES[i]) << (8 * i);
    }
    // The mirror that fixes the axis through edges 0 and 2: corners 0<->1 and 2<->3, edges 1<->3.
    const uint32_t mirroredCorners = ((corners & 0x00FF00FFu) << 8) | ((corners >> 8) & 0x00FF00FFu);
    const uint32_t mirroredEdges =
        (edges & 0x00FF00FFu) | ((edges >> 16) & 0x0000FF00u) | ((edges << 16) & 0xFF000000u);
    uint64_t best = UINT64_MAX;
    for (int32_t k = 0; k < 4; ++k) {
        const uint64_t turned = (static_cast<uint64_t>(RotateRing(corners, k)) << 32) | RotateRing(edges, k);
        const uint64_t mirrored =
            (static_cast<uint64_t>(RotateRing(mirroredCorners, k)) << 32) | RotateRing(mirroredEdges, k);
        best = std::min(best, std::min(turned, mirrored));
    }
    // Codes are below 32, so the top three bits of each byte are free for the centre's five.
    const uint64_t centre = code(CENTRE);
    return best | ((centre & 7u) << 61) | ((centre >> 3) << 53);
}

uint64_t CompactState::PositionKey() const {
    uint64_t key = Mix(static_cast<uint64_t>(turn) + 1);
    for (int32_t i = 0; i < count; ++i) {
        const CompactUnit& u = units[static_cast<size_t>(i)];
        const uint64_t word =
            u.alive
                ? (static_cast<uint64_t>(static_cast<uint8_t>(u.cell)) | static_cast<uint64_t>(u.hp) << 8 |
                   static_cast<uint64_t>(u.status) << 16 | static_cast<uint64_t>(u.dizzy) << 24 | 1ull << 32)
                : 0;
        key = Mix(key ^ (word + static_cast<uint64_t>(i) * 0x9e3779b97f4a7c15ull));
    }
    return key;
}

int32_t CompactState::Evaluate(const CompactState& s, int8_t t) {
    uint16_t ownMask = 0, oppMask = 0;
    int32_t ownUnits = 0, oppUnits = 0, hp = 0;
    int32_t ownSingle = -1, oppSingle = -1;
    for (int32_t i = 0; i < s.count; ++i) {
        const CompactUnit& u = s.units[static_cast<size_t>(i)];
        if (!u.alive) {
            continue;
        }
        if (u.team == t) {
            ++ownUnits;
            hp += u.hp;
            if (u.cell != EMPTY) {
                ownMask = static_cast<uint16_t>(ownMask | (1u << u.cell));
                ownSingle = u.cell;
            }
        } else {
            ++oppUnits;
            hp -= u.hp;
            if (u.cell != EMPTY) {
                oppMask = static_cast<uint16_t>(oppMask | (1u << u.cell));
                oppSingle = u.cell;
            }
        }
    }

    int32_t value = 0;
    int32_t openOwn = 0, openOpp = 0;
    for (uint16_t line : LINE_MASKS) {
        const int32_t own = std::popcount(static_cast<unsigned>(ownMask & line));
        const int32_t opp = std::popcount(static_cast<unsigned>(oppMask & line));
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
    if (openOwn >= 2) {
        value += 1000000;
    }
    if (openOpp >= 2) {
        value -= 1000000;
    }
    value += 10000 * (ownUnits - oppUnits);

    const int32_t ownOnBoard = std::popcount(static_cast<unsigned>(ownMask));
    const int32_t oppOnBoard = std::popcount(static_cast<unsigned>(oppMask));
    if (ownOnBoard <= 2) {
        value -= 100;
    }

    for (uint32_t m = ownMask; m != 0; m &= m - 1) {
        const int32_t cell = std::countr_zero(m);
        const CompactUnit& u = s.units[static_cast<size_t>(s.board[static_cast<size_t>(cell)])];
        for (int8_t n : NEIGHBOURS[static_cast<size_t>(cell)]) {
            if (n < 0) {
                break;
            }
            if ((oppMask >> n & 1u) == 0) {
                continue;
            }
            const CompactUnit& e = s.units[static_cast<size_t>(s.board[static_cast<size_t>(n)])];
            if (Beats(u.type, e.type)) {
                value += 10;
            } else if (Beats(e.type, u.type)) {
                value -= 10;
            }
        }
    }

    value += 100 * hp;

    if (ownOnBoard == 1 && oppOnBoard == 1 && oppSingle == CENTRE) {
        if (ownSingle == CellOf(1, 0) || ownSingle == CellOf(0, 1) || ownSingle == CellOf(2, 1) ||
            ownSingle == CellOf(1, 2)) {
            value -= 1000000;
        }
    }
    return value;
}

}  // namespace ai
