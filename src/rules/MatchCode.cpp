// The match code: its bits, base64url, and the replay that checks a match against the rules.
//
// Bits, most significant first: version (3, now 1); the team whose six units come first in the
// list (1); the first block's hand order and the second's, each the rank of the arrangement among
// the 90 orders of two of each type (7 + 7); the team to move first (1); the weakened unit's place
// in that team's six (3); the ending (2); then per action source * 9 + target (7), where a cell is
// Y * 3 + X and source 9 is the hand. The action count follows from the length; padding bits are 0.
#include "rules/MatchCode.h"

#include <algorithm>
#include <array>
#include <string>

#include "rules/Const.h"

namespace rules {

namespace {

constexpr uint32_t VERSION = 1;
// 3 + 1 + 7 + 7 + 1 + 3 + 2 bits, exactly four characters, so a match without actions has a
// four-character code.
constexpr size_t HEADER_BITS = 24;
// The largest step is hand to the last cell, 9 * 9 + 8 = 89, which fits 7 bits; 90 to 127 are left
// over and DecodeMatch refuses them.
constexpr size_t STEP_BITS = 7;
constexpr int32_t HAND_SOURCE = 9;
constexpr int32_t CELLS = 9;
// A character's place in this string is its six-bit value, in both directions, so the order is
// part of the format.
constexpr std::string_view ALPHABET = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

using Hand = std::array<Player::TYPE, 6>;

// The 90 orders of a hand, in lexicographic order of the types' values.
const std::vector<Hand>& HandOrders() {
    // Built once, on first use. next_permutation must start from the sorted hand to visit every
    // order, and it treats equal types as one, giving 6! / (2! * 2! * 2!) = 90. Ranks in existing
    // codes depend on this order, so changing the type values or DEFAULT_TYPES changes what they
    // mean.
    static const std::vector<Hand> orders = [] {
        std::vector<Hand> all;
        Hand hand = Const::DEFAULT_TYPES;
        std::sort(hand.begin(), hand.end());
        do {
            all.push_back(hand);
        } while (std::next_permutation(hand.begin(), hand.end()));
        return all;
    }();
    return orders;
}

// None when the hand is not a reordering of DEFAULT_TYPES; otherwise 0 to 89, which fits the 7
// bits given to it.
std::optional<uint32_t> RankOf(const Hand& hand) {
    const auto& orders = HandOrders();
    const auto it = std::find(orders.begin(), orders.end(), hand);
    if (it == orders.end()) {
        return std::nullopt;
    }
    return static_cast<uint32_t>(it - orders.begin());
}

class BitWriter {
  public:
    // Writes the highest of the requested bits first: Put(5, 3) appends 1, 0, 1. Higher bits of
    // value are dropped silently, so the caller must pass a value that fits.
    void Put(uint32_t value, size_t bits) {
        for (size_t i = bits; i-- > 0;) {
            this->bits.push_back(((value >> i) & 1u) != 0);
        }
    }
    std::string Text() const {
        std::string text;
        for (size_t i = 0; i < bits.size(); i += 6) {
            uint32_t sextet = 0;
            for (size_t b = 0; b < 6; ++b) {
                // Past the end a 0 is shifted in. One action makes 24 + 7 = 31 bits, so the sixth
                // character ends in five padding zeros.
                sextet = (sextet << 1) | (i + b < bits.size() && bits[i + b] ? 1u : 0u);
            }
            text.push_back(ALPHABET[sextet]);
        }
        return text;
    }

  private:
    std::vector<bool> bits;
};

class BitReader {
  public:
    explicit BitReader(std::vector<bool> bits) : bits(std::move(bits)) {}
    // Does not check the end: the caller must know that count bits remain. DecodeMatch does,
    // having derived the number of steps from the length.
    uint32_t Take(size_t count) {
        uint32_t value = 0;
        for (size_t i = 0; i < count; ++i) {
            value = (value << 1) | (bits[next++] ? 1u : 0u);
        }
        return value;
    }
    // Looks without consuming, and is true when nothing is left.
    bool RestIsZero() const {
        return std::none_of(bits.begin() + static_cast<std::ptrdiff_t>(next), bits.end(),
                            [](bool b) { return b; });
    }

  private:
    std::vector<bool> bits;
    size_t next = 0;
};

// Needs a cell of the grid: (2,1) gives 1 * 3 + 2 = 5, and CellAt turns 5 back into (2,1).
int32_t CellIndex(Point p) {
    return p.Y * Const::NUM_OF_GRID_COLUMNS + p.X;
}

Point CellAt(int32_t index) {
    return Point{index % Const::NUM_OF_GRID_COLUMNS, index / Const::NUM_OF_GRID_COLUMNS};
}

bool OnGrid(Point p) {
    return p.X >= 0 && p.X < Const::NUM_OF_GRID_COLUMNS && p.Y >= 0 && p.Y < Const::NUM_OF_GRID_ROWS;
}

std::string PointText(Point p) {
    return "(" + std::to_string(p.X) + "," + std::to_string(p.Y) + ")";
}

// The set-up's fields, or why the state is not a fresh set-up.
struct SetUp {
    // The team of the first block in list order, which need not be the team that moves first.
    Player::TEAM first = Player::TEAM::PLAYER;
    // Indexed by block, not by team.
    std::array<uint32_t, 2> ranks{};
    // Place 0 to 5 within the first mover's block, whichever of the two that is.
    uint32_t weakened = 0;
};

// Accepts only what the header can express. Unit Ids are not part of it, so they do not survive
// encoding.
Parsed<SetUp> ReadSetUp(const GameState& start) {
    // Twelve units exactly keep block at 0 or 1 below, where it indexes hands.
    if (start.Result || !start.StateHashStack().empty() || start.Players.size() != 12) {
        return ParseError{"match: the start is not a fresh set-up"};
    }
    SetUp setUp;
    setUp.first = start.Players.front().Team;
    std::array<Hand, 2> hands{};
    std::optional<uint32_t> weakened;
    size_t i = 0;
    for (const Player& p : start.Players) {
        const size_t block = i / 6;
        const Player::TEAM team = block == 0 ? setUp.first : Player::OppositeTeam(setUp.first);
        if (p.Team != team || p.Status != Player::STATUS::HAND || p.MaxHp != Const::MAX_HP ||
            p.DizzyCount != 0) {
            return ParseError{"match: the start is not a fresh set-up"};
        }
        if (p.Hp != Const::MAX_HP) {
            // Refuses any other loss of hit points, a weakened unit of the second mover, and a
            // second weakened unit.
            if (p.Hp != Const::MAX_HP - 1 || p.Team != start.Turn || weakened) {
                return ParseError{"match: the start's weakened unit is not one unit of the first mover"};
            }
            weakened = static_cast<uint32_t>(i % 6);
        }
        hands[block][i % 6] = p.Type;
        ++i;
    }
    if (!weakened) {
        return ParseError{"match: the start has no weakened unit"};
    }
    for (size_t b = 0; b < 2; ++b) {
        const std::optional<uint32_t> rank = RankOf(hands[b]);
        if (!rank) {
            return ParseError{"match: a hand is not two units of each type"};
        }
        setUp.ranks[b] = *rank;
    }
    setUp.weakened = *weakened;
    return setUp;
}

// Plays the steps from the start; the positions, or the first step that breaks the rules.
Parsed<std::vector<GameState>> Replay(const MatchRecord& match) {
    // The start is included, so n steps give n + 1 positions and back() is valid even with no
    // steps.
    std::vector<GameState> positions{match.start};
    for (size_t i = 0; i < match.steps.size(); ++i) {
        GameState state = positions.back();
        const std::string where = "match: action " + std::to_string(i + 1) + ": ";
        // Must come before the step is applied, because DoAction and EndTurn require a state
        // without a result.
        if (state.Result) {
            return ParseError{where + "the match was already over"};
        }
        const std::optional<Player::Action> action = ActionOf(state, match.steps[i]);
        if (!action) {
            return ParseError{where + "not legal: " + PointText(match.steps[i].from) + " to " +
                              PointText(match.steps[i].to)};
        }
        state.DoAction(*action);
        // Passes the turn, without which ActionOf would look for the next step's unit on the wrong
        // side.
        state.EndTurn();
        positions.push_back(std::move(state));
    }
    const bool decided = positions.back().Result.has_value();
    // Both directions are checked: BY_RULES needs a result on the last position, and any other
    // ending needs there to be none.
    if ((match.ending == MatchRecord::ENDING::BY_RULES) != decided) {
        return ParseError{decided ? "match: the actions end it by the rules, not as its ending says"
                                  : "match: the actions lead to no result"};
    }
    return positions;
}

}  // namespace

MatchStep StepOf(const GameState& state, const Player::Action& action) {
    // Reads the unit's place in state, so call this before the action is applied; after a move it
    // would give the target as the source. If the Id is unknown, the action's own unit supplies
    // the place.
    const Player* unit = state.FindPlayer(action.Player->Id);
    return MatchStep{unit != nullptr ? unit->Pos() : action.Player->Pos(), action.To()};
}

// Derives the kind of action from the position, since a step stores only two points. A move needs
// an empty target and an attack an occupied one, so at most one of the two fits.
std::optional<Player::Action> ActionOf(const GameState& state, const MatchStep& step) {
    if (!OnGrid(step.to)) {
        return std::nullopt;
    }
    const Player* unit = nullptr;
    if (step.from == Player::UNDEFINED_POINT) {
        // GetPlayer would return the first unit in hand of either team, so the search is limited
        // to the side to move.
        for (const Player& p : state.Players) {
            if (p.Team == state.Turn && p.Status == Player::STATUS::HAND) {
                unit = &p;
                break;
            }
        }
    } else if (OnGrid(step.from)) {
        unit = state.GetPlayer(step.from);
    }
    // Also catches a source that is neither the hand nor a grid cell, which leaves unit null.
    if (unit == nullptr || unit->Team != state.Turn) {
        return std::nullopt;
    }
    if (state.CanMove(*unit, step.to)) {
        return Player::Action(Player::Action::TYPE::MOVE, *unit, step.to);
    }
    if (state.CanAttack(*unit, step.to)) {
        return Player::Action(Player::Action::TYPE::ATTACK, *unit, step.to);
    }
    return std::nullopt;
}

// Everything is checked before the first bit is written: ReadSetUp vouches for the header fields,
// and Replay shows that each step is legal and so has cells that CellIndex can number.
Parsed<std::string> EncodeMatch(const MatchRecord& match) {
    const Parsed<SetUp> setUp = ReadSetUp(match.start);
    if (!setUp) {
        return ParseError{setUp.Error()};
    }
    // Tested before Replay, which keeps a copy of the state for every step.
    if (match.steps.size() > MAX_MATCH_STEPS) {
        return ParseError{"match: more than " + std::to_string(MAX_MATCH_STEPS) + " actions"};
    }
    if (const auto replayed = Replay(match); !replayed) {
        return ParseError{replayed.Error()};
    }
    BitWriter out;
    out.Put(VERSION, 3);
    // One bit is enough only while the TEAM values are 0 and 1; the same holds for Turn below.
    out.Put(static_cast<uint32_t>(setUp.Value().first), 1);
    out.Put(setUp.Value().ranks[0], 7);
    out.Put(setUp.Value().ranks[1], 7);
    out.Put(static_cast<uint32_t>(match.start.Turn), 1);
    out.Put(setUp.Value().weakened, 3);
    out.Put(static_cast<uint32_t>(match.ending), 2);
    for (const MatchStep& step : match.steps) {
        const int32_t source = step.from == Player::UNDEFINED_POINT ? HAND_SOURCE : CellIndex(step.from);
        // From the hand to (1,1) is 9 * 9 + 4 = 85; from (0,0) to (1,0) is 0 * 9 + 1 = 1.
        out.Put(static_cast<uint32_t>(source * CELLS + CellIndex(step.to)), STEP_BITS);
    }
    return out.Text();
}

// Reads the fields in the order EncodeMatch writes them, range-checks those used as indices, then
// replays the whole match, so a returned record obeys the rules throughout.
Parsed<MatchRecord> DecodeMatch(std::string_view code) {
    if (code.size() > MAX_MATCH_CODE_LENGTH) {
        return ParseError{"match code: longer than " + std::to_string(MAX_MATCH_CODE_LENGTH) + " characters"};
    }
    std::vector<bool> bits;
    for (char c : code) {
        const size_t value = ALPHABET.find(c);
        if (value == std::string_view::npos) {
            return ParseError{"match code: a character that is not base64url"};
        }
        for (size_t i = 6; i-- > 0;) {
            bits.push_back(((value >> i) & 1u) != 0);
        }
    }
    if (bits.size() < HEADER_BITS) {
        return ParseError{"match code: too short"};
    }
    // Rounds down, so up to six bits may remain. Six characters leave 12 bits after the header:
    // one action and five bits of padding.
    const size_t steps = (bits.size() - HEADER_BITS) / STEP_BITS;
    // Refuses a surplus character: five characters leave 6 bits, no action, and a header alone
    // needs only (24 + 5) / 6 = 4.
    if ((HEADER_BITS + steps * STEP_BITS + 5) / 6 != code.size()) {
        return ParseError{"match code: its length fits no number of actions"};
    }
    BitReader in(std::move(bits));
    if (in.Take(3) != VERSION) {
        return ParseError{"match code: an unknown version"};
    }
    const auto first = static_cast<Player::TEAM>(in.Take(1));
    // Braces evaluate their elements left to right, so the first block's rank is read first.
    std::array<uint32_t, 2> ranks{in.Take(7), in.Take(7)};
    const auto turn = static_cast<Player::TEAM>(in.Take(1));
    const uint32_t weakened = in.Take(3);
    const auto ending = static_cast<MatchRecord::ENDING>(in.Take(2));
    // Seven bits reach 127 but there are 90 orders, so this must precede the lookup below.
    if (ranks[0] >= HandOrders().size() || ranks[1] >= HandOrders().size()) {
        return ParseError{"match code: a hand order out of range"};
    }
    // Three bits also allow 6 and 7, which would weaken no unit.
    if (weakened >= 6) {
        return ParseError{"match code: the weakened unit out of range"};
    }
    std::list<Player> players;
    for (size_t block = 0; block < 2; ++block) {
        const Player::TEAM team = block == 0 ? first : Player::OppositeTeam(first);
        for (size_t i = 0; i < 6; ++i) {
            Player& unit = players.emplace_back(team, HandOrders()[ranks[block]][i]);
            if (team == turn && i == weakened) {
                unit.Hp = Const::MAX_HP - 1;
            }
        }
    }
    // This constructor leaves no result and no recorded hashes, as ReadSetUp demands, so the
    // decoded start can be encoded again.
    MatchRecord match{GameState(std::move(players), turn), {}, ending};
    for (size_t i = 0; i < steps; ++i) {
        const uint32_t value = in.Take(STEP_BITS);
        const uint32_t source = value / CELLS;
        // 85 / 9 = 9 is the hand, with target 85 % 9 = 4; 90 / 9 = 10 is no source. The target
        // needs no check, as a remainder by 9 is a cell.
        if (source > HAND_SOURCE) {
            return ParseError{"match code: action " + std::to_string(i + 1) + " out of range"};
        }
        match.steps.push_back(
            MatchStep{source == HAND_SOURCE ? Player::UNDEFINED_POINT : CellAt(static_cast<int32_t>(source)),
                      CellAt(static_cast<int32_t>(value % CELLS))});
    }
    // Nonzero padding is refused so that codes differing only there cannot stand for the same
    // match.
    if (!in.RestIsZero()) {
        return ParseError{"match code: stray bits after the last action"};
    }
    if (const auto replayed = Replay(match); !replayed) {
        return ParseError{replayed.Error()};
    }
    return match;
}

// Unlike Replay, ignores the ending and reports no error: it stops at the first step that does not
// fit and returns the positions up to there, at least the start.
std::vector<GameState> MatchPositions(const MatchRecord& match) {
    std::vector<GameState> positions{match.start};
    for (const MatchStep& step : match.steps) {
        GameState state = positions.back();
        // The result is tested first, so steps after a decided match are dropped instead of
        // breaking DoAction's contract.
        const std::optional<Player::Action> action = state.Result ? std::nullopt : ActionOf(state, step);
        if (!action) {
            break;
        }
        state.DoAction(*action);
        state.EndTurn();
        positions.push_back(std::move(state));
    }
    return positions;
}

}  // namespace rules
