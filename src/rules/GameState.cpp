// Set-up of a match, the rule queries, the two action steps and the end of a turn.
#include "rules/GameState.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string>

#include "rules/Const.h"
#include "core/Expects.h"
#include "rules/StringHash.h"

namespace rules {

// The generator lives only for the set-up; the state keeps no reference to it, so play after this
// point draws nothing random from here.
GameState::GameState() {
    Random random = Random::FromRandomDevice();
    SetUp(random);
}

GameState::GameState(Random& random) {
    SetUp(random);
}

// actionPending starts false, so a given position needs a DoAction before its first EndTurn.
GameState::GameState(std::list<Player> players, Player::TEAM turn)
    : Players(std::move(players)), Turn(turn) {}

// Appends to Players, so the list must be empty on entry. The order and number of draws matter:
// 200 indices for PLAYER, 200 for ENEMY, then one for Turn. Changing either gives a seeded
// generator a different match.
void GameState::SetUp(Random& random) {
    for (Player::TEAM team : {Player::TEAM::PLAYER, Player::TEAM::ENEMY}) {
        std::array<Player::TYPE, 6> types = Const::DEFAULT_TYPES;
        const int32_t count = static_cast<int32_t>(types.size());
        // Swapping only reorders the six, so each hand keeps two units of each type; i may equal
        // j, which changes nothing.
        for (int n = 0; n < 100; ++n) {
            const int32_t i = random.Next(count);
            const int32_t j = random.Next(count);
            std::swap(types[i], types[j]);
        }
        for (Player::TYPE type : types) {
            Players.emplace_back(team, type);
        }
    }
    Turn = random.Next(2) == 0 ? Player::TEAM::PLAYER : Player::TEAM::ENEMY;
    // Walking backwards makes the first match the mover's last unit: index 5 of the list when
    // PLAYER starts, 11 when ENEMY does. As the hand is played in list order, this unit enters
    // last.
    for (auto it = Players.rbegin(); it != Players.rend(); ++it) {
        if (it->Team == Turn) {
            it->Hp = 2;
            break;
        }
    }
    Result.reset();
}

Player* GameState::GetPlayer(Point pos) {
    // Dropping const is allowed because this overload runs only on a non-const state.
    return const_cast<Player*>(static_cast<const GameState*>(this)->GetPlayer(pos));
}

const Player* GameState::GetPlayer(Point pos) const {
    for (const Player& p : Players) {
        if (p.Pos() == pos) {
            return &p;
        }
    }
    return nullptr;
}

Player* GameState::FindPlayer(const std::string& id) {
    return const_cast<Player*>(static_cast<const GameState*>(this)->FindPlayer(id));
}

const Player* GameState::FindPlayer(const std::string& id) const {
    for (const Player& p : Players) {
        if (p.Id == id) {
            return &p;
        }
    }
    return nullptr;
}

int32_t GameState::GetNumOfPlayers(Player::TEAM team) const {
    return static_cast<int32_t>(
        std::count_if(Players.begin(), Players.end(), [team](const Player& p) { return p.Team == team; }));
}

bool GameState::IsFirstInHand(const Player& player) const {
    for (const Player& p : Players) {
        if (p.Team == player.Team && p.Status == Player::STATUS::HAND) {
            // Compared by Id rather than address, so a unit taken from a copy of this state gives
            // the same answer.
            return p.Id == player.Id;
        }
    }
    return false;
}

bool GameState::Adjacent(Point from, Point to) {
    // The distances are summed: (0,0) to (1,0) gives 1, the diagonal (1,1) gives 2, and a cell to
    // itself 0.
    return std::abs(to.X - from.X) + std::abs(to.Y - from.Y) == 1;
}

// Neither distance nor Turn is checked: an ACTIVE unit may go to any empty cell, and callers check
// the side themselves.
bool GameState::CanMove(const Player& from, Point to) const {
    if (from.Status == Player::STATUS::DIZZY) {
        return false;
    }
    if (from.Status == Player::STATUS::HAND && !IsFirstInHand(from)) {
        return false;
    }
    return GetPlayer(to) == nullptr;
}

bool GameState::CanAttack(const Player& from, Point to) const {
    if (from.Status != Player::STATUS::ACTIVE || !Adjacent(from.Pos(), to)) {
        return false;
    }
    const Player* target = GetPlayer(to);
    return target != nullptr && target->Team == Player::OppositeTeam(from.Team);
}

bool GameState::DoAction(const Player::Action& action) {
    EXPECTS(!Result, "no action after the end of the match");
    if (action.Player == nullptr) {
        return false;
    }
    // The action may observe a unit of another copy of the state, so this state's own unit is
    // found by Id and changed instead.
    Player* from = FindPlayer(action.Player->Id);
    if (from == nullptr) {
        return false;
    }
    EXPECTS(Const::OnGrid(action.To()), "an action goes to a cell of the grid");
    // Set only once the unit is known. After the early returns above it keeps its value, so a
    // skipped action does not entitle the caller to EndTurn.
    actionPending = true;
    if (action.Type == Player::Action::TYPE::ATTACK) {
        EXPECTS(CanAttack(*from, action.To()), "an attack is checked with CanAttack first");
        return AttackStep(*from, action.To());
    }
    EXPECTS(CanMove(*from, action.To()), "a move is checked with CanMove first");
    Move(*from, action.To());
    return false;
}

void GameState::Move(Player& from, Point to) {
    // This is also how a unit leaves the hand: once it is ACTIVE, IsFirstInHand passes on to the
    // next one in list order.
    from.Status = Player::STATUS::ACTIVE;
    from.SetPos(to);
}

bool GameState::AttackStep(Player& from, Point to) {
    Player* target = GetPlayer(to);
    if (target == nullptr) {
        return false;
    }
    const bool defeated = from.Attack(*target);
    if (defeated) {
        const Player removed = *target;
        const auto it = std::find(Players.begin(), Players.end(), removed);
        // Ends the life of the object target points to; from stays valid, since erasing from a
        // list leaves the other elements in place.
        Players.erase(it);
    }
    return defeated;
}

void GameState::EndTurn() {
    EXPECTS(!Result, "EndTurn is never called after the end of the match");
    EXPECTS(actionPending, "EndTurn comes once after each action");
    actionPending = false;
    for (Player& p : Players) {
        // Only the mover's own units recover, so a count of 2 lasts through two turns of that
        // team. The count must be at least 1 while DIZZY, as only reaching exactly 0 wakes the
        // unit.
        if (p.Team == Turn && p.Status == Player::STATUS::DIZZY) {
            --p.DizzyCount;
            if (p.DizzyCount == 0) {
                p.Status = Player::STATUS::ACTIVE;
            }
        }
    }

    const int32_t hash = GetPositionHash();
    // Recorded before the endings are tested, so the count below includes the present position,
    // and a deciding turn leaves its hash too.
    stateHashStack.push_back(hash);

    // Only the mover's lines are tested, and status is ignored, so a DIZZY unit still holds its
    // cell. Testing lines first makes a completed line outrank the other two endings.
    for (const Const::Line& line : Const::THREE_MARKS_MATRIX) {
        const bool held = std::all_of(line.begin(), line.end(), [this](Point cell) {
            const Player* p = GetPlayer(cell);
            return p != nullptr && p->Team == Turn;
        });
        if (held) {
            Result = GameResult(Turn, GameResult::TYPE::THREE_MARKS, line);
            return;
        }
    }

    for (Player::TEAM team : {Player::TEAM::PLAYER, Player::TEAM::ENEMY}) {
        // Units still in hand count, so a team loses on dropping to two units in total.
        if (GetNumOfPlayers(team) < Const::MIN_NUM_OF_UNITS) {
            Result = GameResult(Player::OppositeTeam(team), GameResult::TYPE::NUM_OF_UNITS, std::nullopt);
            return;
        }
    }

    // With equal hashes after turns 4, 8 and 12, the count is 3 at turn 12 and the match is drawn.
    const auto occurrences = std::count(stateHashStack.begin(), stateHashStack.end(), hash);
    if (occurrences >= THRESHOLD_THREEFOLD_REPETITION) {
        Result = GameResult(std::nullopt, GameResult::TYPE::DRAW, std::nullopt);
        return;
    }

    Turn = Player::OppositeTeam(Turn);
}

int32_t GameState::GetPositionHash() const {
    std::string text;
    for (const Player& p : Players) {
        // Codes are joined without a separator. Hashes handed over through SetStateHashStack match
        // new ones only if they were built from the same text.
        text += std::to_string(p.GetHashCode());
    }
    return StringHash(text);
}

}  // namespace rules
