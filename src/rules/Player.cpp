// Units: construction with a fresh Id, the attack rule, equality and the repetition hash.
#include "rules/Player.h"

#include "rules/Const.h"
#include "rules/Guid.h"
#include "rules/StringHash.h"

namespace rules {

Player::Player(TEAM team, TYPE type) : Player(team, type, UNDEFINED_POINT, STATUS::HAND) {}

// Every call draws a new Id and sets DizzyCount to 0, even for status DIZZY, so a caller
// rebuilding a known unit must overwrite these fields afterwards, as ReadPlayer does.
Player::Player(TEAM team, TYPE type, Point pos, STATUS status)
    : Id(NewGuid()),
      Team(team),
      Type(type),
      MaxHp(Const::MAX_HP),
      Hp(Const::MAX_HP),
      X(pos.X),
      Y(pos.Y),
      Status(status),
      DizzyCount(0) {}

Player::TEAM Player::OppositeTeam(TEAM team) {
    return team == TEAM::PLAYER ? TEAM::ENEMY : TEAM::PLAYER;
}

bool Player::Attack(Player& opponent) {
    int32_t power = Const::ATTACK_POWER;
    if (Const::Beats(Type, opponent.Type)) {
        power = Const::CRITICAL_ATTACK_POWER;
    }
    // A critical hit on a unit with 1 hit point gives rest -1: Hp is stored as 0, the lowest value
    // ReadPlayer accepts, while the result still counts as a defeat.
    const int32_t rest = opponent.Hp - power;
    opponent.Hp = rest > 0 ? rest : 0;
    Status = STATUS::DIZZY;
    DizzyCount = DIZZY_TURNS_INCLUDING_CURRENT;
    return rest <= 0;
}

bool Player::Equals(const Player* other) const {
    return other != nullptr && Id == other->Id && Hp == other->Hp && X == other->X && Y == other->Y &&
           Status == other->Status && DizzyCount == other->DizzyCount;
}

// Team and Type are left out because Id already fixes the unit. Since Id is part of the text, two
// units of one type that swap cells change what is hashed.
int32_t Player::GetHashCode() const {
    std::string text = Id;
    text += std::to_string(Hp);
    text += std::to_string(X);
    text += std::to_string(Y);
    text += std::to_string(static_cast<int32_t>(Status));
    text += std::to_string(DizzyCount);
    return StringHash(text);
}

Player::Action::Action(TYPE type, const rules::Player& player, Point to)
    : Type(type), Player(&player), X(to.X), Y(to.Y) {}

}  // namespace rules
