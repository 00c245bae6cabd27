// One unit of a team (Player) and one move or attack of one unit (Player::Action).
#pragma once

#include <cstdint>
#include <string>

#include "rules/DeepCloneable.h"
#include "rules/Point.h"

namespace rules {

class Player : public DeepCloneable<Player> {
  public:
    enum class TEAM : int32_t { PLAYER = 0, ENEMY = 1 };
    enum class TYPE : int32_t { SLIME = 0, SKELTON = 1, MAGE = 2 };
    enum class STATUS : int32_t { ACTIVE = 0, DIZZY = 1, HAND = 2 };
    class Action;

    // The cell of every unit in hand.
    static constexpr Point UNDEFINED_POINT{-1, -1};

    std::string Id;  // a GUID text, kept by every copy
    TEAM Team = TEAM::PLAYER;
    TYPE Type = TYPE::SLIME;
    int32_t MaxHp = 0;
    int32_t Hp = 0;
    int32_t X = -1;
    int32_t Y = -1;
    STATUS Status = STATUS::HAND;
    int32_t DizzyCount = 0;  // ends of own turns still to come while DIZZY

    // A new unit in hand with full hit points and a fresh Id.
    Player(TEAM team, TYPE type);
    // A new unit with a fresh Id, full hit points, on pos with the given status.
    Player(TEAM team, TYPE type, Point pos, STATUS status);

    Point Pos() const { return Point{X, Y}; }
    void SetPos(Point pos) {
        X = pos.X;
        Y = pos.Y;
    }

    // PLAYER gives ENEMY; every other value gives PLAYER.
    static TEAM OppositeTeam(TEAM team);

    // One attack on opponent (unchecked): takes 1 hit point, 2 when this type beats the
    // opponent's; makes this unit DIZZY for two of its side's turn ends. True when opponent has none left.
    bool Attack(Player& opponent);

    Player DeepCopy() const override { return *this; }

    // Same Id, Hp, cell, Status and DizzyCount; false for no object.
    bool Equals(const Player* other) const;
    friend bool operator==(const Player& a, const Player& b) { return a.Equals(&b); }

    // Hash of Id followed by Hp, X, Y, Status and DizzyCount in decimal ("...3-1-120" in hand).
    int32_t GetHashCode() const;

  private:
    static constexpr int32_t DIZZY_TURNS_INCLUDING_CURRENT = 2;
};

class Player::Action {
  public:
    enum class TYPE : int32_t { MOVE = 0, ATTACK = 1 };

    TYPE Type = TYPE::MOVE;
    // The acting unit, observed: a unit of the state the action is applied to, or a copy
    // carrying its Id (GameState::DoAction finds the unit by Id).
    const rules::Player* Player = nullptr;
    int32_t X = 0;
    int32_t Y = 0;

    Action(TYPE type, const rules::Player& player, Point to);

    Point To() const { return Point{X, Y}; }
    void SetTo(Point to) {
        X = to.X;
        Y = to.Y;
    }
};

}  // namespace rules
