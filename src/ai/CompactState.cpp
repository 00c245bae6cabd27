// Building a compact position, its actions and end of turn, its keys and its evaluation, each
// following the rules and the evaluation of GameState and AlphaBetaPlayerAI term by term.
#include "ai/CompactState.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <iterator>
#include <string>

#include "rules/Const.h"

namespace ai {

using rules::Const;
using rules::Player;

namespace {

// Numbers the cells column by column, so (2, 1) is cell 7. ToAction undoes this with cell / 3 and
// cell % 3, and Step relies on x + 1 being three bits up and y + 1 one bit up.
constexpr int8_t CellOf(int32_t x, int32_t y) {
    return static_cast<int8_t>(x * 3 + y);
}

// The eight lines as bit masks over cells.
constexpr std::array<uint16_t, 8> LINE_MASKS = [] {
    // The three cells with x = 0 are bits 0, 1 and 2, so their line has the mask 7.
    std::array<uint16_t, 8> masks{};
    for (size_t i = 0; i < Const::THREE_MARKS_MATRIX.size(); ++i) {
        for (rules::Point p : Const::THREE_MARKS_MATRIX[i]) {
            masks[i] = static_cast<uint16_t>(masks[i] | (1u << CellOf(p.X, p.Y)));
        }
    }
    return masks;
}();

// Per 9-bit cell mask, the lines (bit i for LINE_MASKS[i]) it holds two or three cells of, none
// of, and all three of.
struct LineCounts {
    uint8_t two = 0;
    uint8_t none = 0;
    uint8_t full = 0;
};
constexpr std::array<LineCounts, 512> LINES = [] {
    std::array<LineCounts, 512> table{};
    // Runs over all 2^9 masks at compile time. The mask 3 (cells 0 and 1) holds two cells of the
    // line with mask 7, so that line's bit is set in two but not in none or full.
    for (uint32_t m = 0; m < 512; ++m) {
        for (size_t i = 0; i < LINE_MASKS.size(); ++i) {
            const int held = std::popcount(m & LINE_MASKS[i]);
            const auto bit = static_cast<uint8_t>(1u << i);
            table[m].two = static_cast<uint8_t>(table[m].two | (held >= 2 ? bit : 0));
            table[m].none = static_cast<uint8_t>(table[m].none | (held == 0 ? bit : 0));
            table[m].full = static_cast<uint8_t>(table[m].full | (held == 3 ? bit : 0));
        }
    }
    return table;
}();

// Cells of the corner ring and the edge ring, each in cyclic order around the board.
constexpr int8_t CORNERS[4] = {CellOf(0, 0), CellOf(2, 0), CellOf(2, 2), CellOf(0, 2)};
// Edge i lies between corners i and i + 1, so a quarter turn moves both rings by the same number
// of places. CanonicalKey depends on this pairing.
constexpr int8_t EDGES[4] = {CellOf(1, 0), CellOf(2, 1), CellOf(1, 2), CellOf(0, 1)};
// No turn or mirror moves the centre, so its code is kept apart from the rings.
constexpr int8_t CENTRE = CellOf(1, 1);

// Where each cell's code sits in Summary::rings (corner i at 32 + 8 i, edge i at 8 i), -1 for the centre.
constexpr std::array<int8_t, 9> RING_SHIFTS = [] {
    std::array<int8_t, 9> shifts{};
    shifts[static_cast<size_t>(CENTRE)] = -1;
    for (int32_t i = 0; i < 4; ++i) {
        // Corner 2, the cell (2, 2), gets shift 48 and edge 3, the cell (0, 1), gets shift 24: one
        // byte per cell, corners in the upper half.
        shifts[static_cast<size_t>(CORNERS[i])] = static_cast<int8_t>(32 + 8 * i);
        shifts[static_cast<size_t>(EDGES[i])] = static_cast<int8_t>(8 * i);
    }
    return shifts;
}();

// Bits set in a 9-bit cell mask; a table, because a plain x86-64 build has no popcount instruction.
constexpr std::array<uint8_t, 512> BITS = [] {
    std::array<uint8_t, 512> table{};
    for (uint32_t m = 0; m < 512; ++m) {
        table[m] = static_cast<uint8_t>(std::popcount(m));
    }
    return table;
}();

// Stops the build if BEATEN and Const::Beats disagree on any of the nine type pairs. The table can
// hold only one beaten type per attacker, so a rule giving a type two victims would fail here.
static_assert([] {
    for (int8_t a = 0; a < 3; ++a) {
        for (int8_t d = 0; d < 3; ++d) {
            if (Const::Beats(static_cast<Player::TYPE>(a), static_cast<Player::TYPE>(d)) !=
                (BEATEN[static_cast<size_t>(a)] == d)) {
                return false;
            }
        }
    }
    return true;
}());

// Moves the code of place i to place i + steps, wrapping from the last byte to the first.
constexpr uint32_t RotateRing(uint32_t ring, int32_t steps) {
    return std::rotl(ring, 8 * steps);
}

// Each step can be undone (the multipliers are odd), so different inputs give different outputs.
// Zero maps to zero, which is why PositionKey adds 1 to the turn before its first call.
uint64_t Mix(uint64_t z) {
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
}

}  // namespace

bool Beats(int8_t attacker, int8_t defender) {
    return BEATEN[static_cast<size_t>(attacker)] == defender;
}

// Gives nothing for a state that does not fit the packed form, so the caller must check. Slots
// follow the order of state.Players, and ToAction relies on that order to find the unit again.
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
    // Points at the Ids inside state, which outlives this call; only the first s.count entries are
    // set, and only those are compared.
    std::array<const std::string*, MAX_UNITS> ids{};
    for (const Player& p : state.Players) {
        const auto team = static_cast<int32_t>(p.Team);
        const auto type = static_cast<int32_t>(p.Type);
        const auto status = static_cast<int32_t>(p.Status);
        // The ranges are what make the later casts and array indexes valid, and keep each unit's
        // code distinct in Place. A repeated Id is refused as well, because it would no longer
        // name one unit.
        if (team < 0 || team > 1 || type < 0 || type > 2 || status < 0 || status > 2 || p.Hp < 0 ||
            p.Hp > Const::MAX_HP || p.DizzyCount < 0 || p.DizzyCount > 2 ||
            std::any_of(ids.begin(), ids.begin() + s.count,
                        [&](const std::string* id) { return *id == p.Id; })) {
            return std::nullopt;
        }
        ids[static_cast<size_t>(s.count)] = &p.Id;
        CompactUnit& u = s.units[static_cast<size_t>(s.count)];
        // The cell starts as -1 and stays so for a unit in hand; SummaryAfter and ApplyToUnits
        // compare it with EMPTY to tell whether there is a cell to clear.
        u = CompactUnit{static_cast<int8_t>(team),
                        static_cast<int8_t>(type),
                        static_cast<int8_t>(p.Hp),
                        -1,
                        static_cast<int8_t>(status),
                        static_cast<int8_t>(p.DizzyCount),
                        true};
        // The totals include units in hand, while the cell masks hold only those on the board.
        const auto t = static_cast<size_t>(team);
        ++s.summary.alive[t];
        s.summary.hp[t] = static_cast<int8_t>(s.summary.hp[t] + p.Hp);
        s.dizzyUnits[t] = static_cast<int8_t>(s.dizzyUnits[t] + (u.status == DIZZY));
        if (p.Status == Player::STATUS::HAND) {
            if (p.Pos() != Player::UNDEFINED_POINT) {
                return std::nullopt;
            }
        } else {
            if (!Const::OnGrid(p.Pos())) {
                return std::nullopt;
            }
            u.cell = CellOf(p.X, p.Y);
            // Each cell holds one slot, so a second unit on the same cell cannot be represented.
            if (s.board[static_cast<size_t>(u.cell)] != EMPTY) {
                return std::nullopt;
            }
            // Stored before count is raised, so it is this unit's own slot.
            s.board[static_cast<size_t>(u.cell)] = s.count;
            s.summary.Place(u, u.cell);
        }
        ++s.count;
    }
    return s;
}

// The state must list its units in the same order as the one From read, since the slot is simply a
// position in Players. Cell 7 becomes the point (2, 1).
Player::Action CompactState::ToAction(const rules::GameState& state, int8_t slot, int8_t type, int8_t cell) {
    auto unit = state.Players.begin();
    std::advance(unit, slot);
    return Player::Action(type == MOVE ? Player::Action::TYPE::MOVE : Player::Action::TYPE::ATTACK, *unit,
                          rules::Point{cell / 3, cell % 3});
}

// The two masks share no cell, so the bits of their union are the units on the board.
int32_t CompactState::OnBoard() const {
    return BITS[summary.cells[0] | summary.cells[1]];
}

// Returns count when all units match. Both positions must come from the same starting units for
// the slots to correspond.
int32_t CompactState::FirstDifferentUnit(const CompactState& other) const {
    int32_t first = 0;
    while (first < count && std::memcmp(&units[static_cast<size_t>(first)],
                                        &other.units[static_cast<size_t>(first)], sizeof(CompactUnit)) == 0) {
        ++first;
    }
    return first;
}

void CompactState::Summary::Place(const CompactUnit& u, int8_t cell) {
    // Zero is left for an empty cell, and steps of 4 per type and 12 per team keep the codes apart
    // for hit points 0 to 3. Team 1, type 2 with 2 hit points gives 1 + 12 + 8 + 2 = 23.
    SetCode(cell, static_cast<uint8_t>(1 + u.team * 12 + u.type * 4 + u.hp));
    const auto bit = static_cast<uint16_t>(1u << cell);
    cells[static_cast<size_t>(u.team)] |= bit;
    typeCells[static_cast<size_t>(u.team)][static_cast<size_t>(u.type)] |= bit;
}

// The unit must have the team and type it was placed with, or bits would remain in the wrong
// masks.
void CompactState::Summary::Lift(const CompactUnit& u, int8_t cell) {
    SetCode(cell, 0);
    const auto bit = static_cast<uint16_t>(~(1u << cell));
    cells[static_cast<size_t>(u.team)] &= bit;
    typeCells[static_cast<size_t>(u.team)][static_cast<size_t>(u.type)] &= bit;
}

void CompactState::Summary::SetCode(int8_t cell, uint8_t code) {
    const int32_t shift = RING_SHIFTS[static_cast<size_t>(cell)];
    if (shift < 0) {
        centre = code;
        return;
    }
    // Clears the cell's byte before writing, so Place can also replace the code of a unit whose
    // hit points changed without a Lift first.
    rings = (rings & ~(0xFFull << shift)) | static_cast<uint64_t>(code) << shift;
}

namespace {

// The hit points a defender keeps after the attacker's blow.
int8_t HpAfterAttack(const CompactUnit& attacker, const CompactUnit& defender) {
    const int32_t power =
        Beats(attacker.type, defender.type) ? Const::CRITICAL_ATTACK_POWER : Const::ATTACK_POWER;
    const int32_t rest = defender.hp - power;
    // Stopping at zero lets the callers test for death with == 0: a defender with 1 hit point
    // struck with power 2 ends at 0, not -1.
    return static_cast<int8_t>(rest > 0 ? rest : 0);
}

}  // namespace

// Works out the summary that follows an action without touching the position, so a child can be
// scored before it is played. It reads the units as they stand, so it must run before
// ApplyToUnits, which leaves summary alone; both must follow the same rules.
CompactState::Summary CompactState::SummaryAfter(int8_t slot, int8_t type, int8_t cell) const {
    Summary next = summary;
    const CompactUnit& from = units[static_cast<size_t>(slot)];
    if (type == MOVE) {
        if (from.cell != EMPTY) {
            next.Lift(from, from.cell);
        }
        next.Place(from, cell);
        return next;
    }
    // A copy, so the real unit keeps its hit points. For an attack the cell must be occupied,
    // because its slot is used as an index.
    CompactUnit target = units[static_cast<size_t>(board[static_cast<size_t>(cell)])];
    const int8_t newHp = HpAfterAttack(from, target);
    const auto t = static_cast<size_t>(target.team);
    // A team total of 5 whose unit drops from 2 hit points to 0 becomes 5 - 2 + 0 = 3.
    next.hp[t] = static_cast<int8_t>(next.hp[t] - target.hp + newHp);
    target.hp = newHp;
    if (newHp == 0) {
        next.Lift(target, cell);
        --next.alive[t];
    } else {
        // The mask bits are already set, so in effect only the code changes, to carry the new hit
        // points.
        next.Place(target, cell);
    }
    return next;
}

// Updates units, board and dizzyUnits only; the matching summary from SummaryAfter has to be
// stored separately, or the two halves of the position drift apart.
void CompactState::ApplyToUnits(int8_t slot, int8_t type, int8_t cell) {
    CompactUnit& from = units[static_cast<size_t>(slot)];
    if (type == MOVE) {
        if (from.cell != EMPTY) {
            board[static_cast<size_t>(from.cell)] = EMPTY;
        }
        // Also brings a unit from the hand into play. dizzyUnits is not adjusted, so the mover
        // must not be a dizzy unit.
        from.status = ACTIVE;
        from.cell = cell;
        board[static_cast<size_t>(cell)] = slot;
        return;
    }
    const int8_t targetSlot = board[static_cast<size_t>(cell)];
    CompactUnit& target = units[static_cast<size_t>(targetSlot)];
    target.hp = HpAfterAttack(from, target);
    // Adds the attacker only if it was not dizzy already, so that dizzyUnits stays the number of
    // living dizzy units of the team.
    dizzyUnits[static_cast<size_t>(from.team)] =
        static_cast<int8_t>(dizzyUnits[static_cast<size_t>(from.team)] + (from.status != DIZZY));
    from.status = DIZZY;
    // The end of this same turn takes the count to 1 and the end of the team's next turn to 0, so
    // the attacker sits out one turn of its own.
    from.dizzy = 2;
    if (target.hp == 0) {
        // The dead unit keeps its slot, so the other slots stay valid; loops over units must test
        // alive.
        target.alive = false;
        board[static_cast<size_t>(cell)] = EMPTY;
        dizzyUnits[static_cast<size_t>(target.team)] =
            static_cast<int8_t>(dizzyUnits[static_cast<size_t>(target.team)] - (target.status == DIZZY));
    }
}

// Only the given team's full line counts, but too few units on either side ends the game.
bool CompactState::Summary::EndsByRules(int8_t team) const {
    return LINES[cells[static_cast<size_t>(team)]].full != 0 || alive[0] < Const::MIN_NUM_OF_UNITS ||
           alive[1] < Const::MIN_NUM_OF_UNITS;
}

// Does not pass the turn on, so turn is still the side that just acted when its line is tested.
bool CompactState::EndTurnEndsByRules() {
    CountDownDizzy();
    return summary.EndsByRules(turn);
}

void CompactState::CountDownDizzy() {
    if (dizzyUnits[static_cast<size_t>(turn)] > 0) {
        for (int32_t i = 0; i < count; ++i) {
            CompactUnit& u = units[static_cast<size_t>(i)];
            // The order of the tests matters: the countdown is the last, so it runs only for
            // living dizzy units of the side to move.
            if (u.alive && u.team == turn && u.status == DIZZY && --u.dizzy == 0) {
                u.status = ACTIVE;
                --dizzyUnits[static_cast<size_t>(turn)];
            }
        }
    }
}

// Gives the same key to a board and its turned and mirrored images by taking the smallest of the
// eight. Turn, status, dizzy counts and units in hand are not part of it.
uint64_t CompactState::Summary::CanonicalKey() const {
    const auto corners = static_cast<uint32_t>(rings >> 32);
    const auto edges = static_cast<uint32_t>(rings);
    // The mirror that fixes the axis through edges 0 and 2: corners 0<->1 and 2<->3, edges 1<->3.
    const uint32_t mirroredCorners = ((corners & 0x00FF00FFu) << 8) | ((corners >> 8) & 0x00FF00FFu);
    // Bytes 0 and 2 stay, byte 3 moves down to 1 and byte 1 up to 3.
    const uint32_t mirroredEdges =
        (edges & 0x00FF00FFu) | ((edges >> 16) & 0x0000FF00u) | ((edges << 16) & 0xFF000000u);
    uint64_t best = UINT64_MAX;
    for (int32_t k = 0; k < 4; ++k) {
        // Both rings must turn by the same k, or corners and edges would no longer describe one
        // board.
        const uint64_t turned = (static_cast<uint64_t>(RotateRing(corners, k)) << 32) | RotateRing(edges, k);
        const uint64_t mirrored =
            (static_cast<uint64_t>(RotateRing(mirroredCorners, k)) << 32) | RotateRing(mirroredEdges, k);
        best = std::min(best, std::min(turned, mirrored));
    }
    // Codes are below 32, so the top three bits of each byte are free for the centre's five.
    const uint64_t code = centre;
    // Added after the minimum, as the centre is the same in all eight images. A centre code of 23,
    // binary 10111, puts 7 at bit 61 and 2 at bit 53.
    return best | ((code & 7u) << 61) | ((code >> 3) << 53);
}

// Unlike CanonicalKey, this tells apart the turn, the status, the dizzy count and which slot
// stands where. Team and type are left out, so keys compare only between positions grown from the
// same units.
uint64_t CompactState::PositionKey() const {
    uint64_t key = Mix(static_cast<uint64_t>(turn) + 1);
    for (int32_t i = 0; i < count; ++i) {
        const CompactUnit& u = units[static_cast<size_t>(i)];
        // The cast through uint8_t turns a cell of -1 into 255; sign extension would otherwise
        // overwrite the other fields. Bit 32 keeps a living unit's word from being 0, the word of
        // a dead one.
        const uint64_t word =
            u.alive
                ? (static_cast<uint64_t>(static_cast<uint8_t>(u.cell)) | static_cast<uint64_t>(u.hp) << 8 |
                   static_cast<uint64_t>(u.status) << 16 | static_cast<uint64_t>(u.dizzy) << 24 | 1ull << 32)
                : 0;
        key = Mix(key ^ (word + static_cast<uint64_t>(i) * 0x9e3779b97f4a7c15ull));
    }
    return key;
}

namespace {

// Cells of a, shifted one step in direction d (0 +x, 1 +y, 2 -x, 3 -y), kept on the grid.
constexpr uint16_t Step(uint16_t a, int32_t d) {
    switch (d) {
        case 0:
            // Cells with x = 2 are pushed past bit 8 and masked off.
            return static_cast<uint16_t>((a << 3) & 0x1FF);
        case 1:
            // Cells with y = 2 (bits 2, 5 and 8) are removed first; otherwise cell 2, the point
            // (0, 2), would land on cell 3, the point (1, 0).
            return static_cast<uint16_t>((a & ~0x124u) << 1);
        case 2:
            return static_cast<uint16_t>(a >> 3);
        default:
            // Cells with y = 0 (bits 0, 3 and 6) are removed for the same reason.
            return static_cast<uint16_t>((a & ~0x049u) >> 1);
    }
}

// The pairs of orthogonal neighbours (a cell of own, a cell of opp) where the own type beats the
// other, counted once per pair.
int32_t BeatingPairs(const std::array<uint16_t, 3>& own, const std::array<uint16_t, 3>& opp) {
    int32_t pairs = 0;
    for (int32_t d = 0; d < 4; ++d) {
        uint16_t hits = 0;
        for (int32_t a = 0; a < 3; ++a) {
            // In one direction a cell of opp has just one neighbour to be reached from, so joining
            // the three types in one mask loses no pair.
            hits |= static_cast<uint16_t>(Step(own[static_cast<size_t>(a)], d) &
                                          opp[static_cast<size_t>(BEATEN[static_cast<size_t>(a)])]);
        }
        pairs += BITS[hits];
    }
    return pairs;
}

}  // namespace

// Needs only a summary, so the result of SummaryAfter can be scored directly. Its terms and
// weights must stay equal to those of AlphaBetaPlayerAI::Evaluate.
int32_t CompactState::Evaluate(const Summary& s, int8_t t) {
    const auto ti = static_cast<size_t>(t);
    const auto oi = static_cast<size_t>(1 - t);
    const uint16_t ownMask = s.cells[ti];
    const uint16_t oppMask = s.cells[oi];

    // Per line: two or three own and no other +1000, three own +1000000, none own and two or three
    // others -3000, none own and three others -1000000; two open lines of a side are a fork.
    const LineCounts own = LINES[ownMask];
    const LineCounts opp = LINES[oppMask];
    // Own cells 0, 1 and 3 make the mask 11, with two cells each in the lines x = 0 and y = 0. If
    // the opponent is on neither, openOwn is 2 and the lines give 2000 plus the fork's 1000000.
    const int32_t openOwn = BITS[own.two & opp.none];
    const int32_t openOpp = BITS[opp.two & own.none];
    int32_t value =
        1000 * openOwn + 1000000 * BITS[own.full] - 3000 * openOpp - 1000000 * BITS[opp.full & own.none];
    if (openOwn >= 2) {
        value += 1000000;
    }
    if (openOpp >= 2) {
        value -= 1000000;
    }
    value += 10000 * (s.alive[ti] - s.alive[oi]);

    const int32_t ownOnBoard = BITS[ownMask];
    const int32_t oppOnBoard = BITS[oppMask];
    if (ownOnBoard <= 2) {
        value -= 100;
    }
    // Pairs of equal types appear in neither count, so they add nothing.
    value += 10 * (BeatingPairs(s.typeCells[ti], s.typeCells[oi]) -
                   BeatingPairs(s.typeCells[oi], s.typeCells[ti]));
    value += 100 * (s.hp[ti] - s.hp[oi]);

    // Comparing the whole mask with the centre's bit tests that the opponent's only unit stands
    // there.
    if (ownOnBoard == 1 && oppOnBoard == 1 && oppMask == 1u << CENTRE) {
        constexpr uint16_t edgeCentres =
            (1u << CellOf(1, 0)) | (1u << CellOf(0, 1)) | (1u << CellOf(2, 1)) | (1u << CellOf(1, 2));
        if (ownMask & edgeCentres) {
            value -= 1000000;
        }
    }
    return value;
}

}  // namespace ai
