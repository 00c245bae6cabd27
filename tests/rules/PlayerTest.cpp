// Units: damage and dizziness of an attack, equality of copies and the repetition hash text.
#include "rules/Player.h"

#include <gtest/gtest.h>

#include <functional>

#include "Fixtures.h"
#include "rules/Guid.h"
#include "rules/StringHash.h"

namespace {

using namespace fixtures;

// Pins the behaviour of a single unit outside a game: what Attack does to both units, how a new
// unit starts, and what equality and the hash take into account. An attack takes 1 Hp, or 2 when
// the attacker's type beats the defender's, stops at 0 and returns whether it got there. Taking
// the defeated unit off the board is left to GameState::DoAction.
TEST(PlayerTest, AttackDamageAndDefeat) {
    struct Case {
        const char* name;
        TYPE attacker;
        TYPE defender;
        int hpBefore;
        int hpAfter;
        bool defeated;
    };
    const Case cases[] = {
        {"ordinary on 3", TYPE::SLIME, TYPE::SKELTON, 3, 2, false},
        {"ordinary on 1", TYPE::MAGE, TYPE::SLIME, 1, 0, true},
        {"same type", TYPE::MAGE, TYPE::MAGE, 3, 2, false},
        {"critical on 3", TYPE::SLIME, TYPE::MAGE, 3, 1, false},
        {"critical on 2", TYPE::MAGE, TYPE::SKELTON, 2, 0, true},
        {"critical on 1 stops at 0", TYPE::SKELTON, TYPE::SLIME, 1, 0, true},
    };
    for (const Case& c : cases) {
        Player a = Unit(P, c.attacker, {0, 0});
        Player d = Unit(E, c.defender, {1, 0}, STATUS::ACTIVE, c.hpBefore);
        EXPECT_EQ(a.Attack(d), c.defeated) << c.name;
        EXPECT_EQ(d.Hp, c.hpAfter) << c.name;
        EXPECT_EQ(a.Status, STATUS::DIZZY) << c.name;
        // Two, not one, because the end of the attacker's own turn takes one off at once.
        EXPECT_EQ(a.DizzyCount, 2) << c.name;
        EXPECT_EQ(d.Status, STATUS::ACTIVE) << c.name;
    }
}

TEST(PlayerTest, NewUnitsAreInHandWithFullHpAndAGuid) {
    const Player p(P, TYPE::MAGE);
    EXPECT_EQ(p.Pos(), Player::UNDEFINED_POINT);
    EXPECT_EQ(p.Status, STATUS::HAND);
    EXPECT_EQ(p.Hp, 3);
    EXPECT_EQ(p.MaxHp, 3);
    EXPECT_EQ(p.DizzyCount, 0);
    EXPECT_TRUE(rules::IsGuid(p.Id)) << p.Id;
    EXPECT_NE(p.Id, Player(P, TYPE::MAGE).Id);
    EXPECT_EQ(Player::OppositeTeam(P), E);
    EXPECT_EQ(Player::OppositeTeam(E), P);
}

TEST(PlayerTest, CopiesAreEqualUntilOneChanges) {
    const Player original = Unit(P, TYPE::SLIME, {1, 1});
    const Player same = original.DeepCopy();
    EXPECT_TRUE(original.Equals(&same));
    EXPECT_EQ(original.GetHashCode(), same.GetHashCode());
    EXPECT_FALSE(original.Equals(nullptr));

    // Each change departs from the original's Id, Hp 3, cell (1, 1), ACTIVE or count 0, and must
    // alter both equality and hash.
    const std::function<void(Player&)> changes[] = {
        [](Player& p) { p.Hp = 2; },         [](Player& p) { p.X = 2; },
        [](Player& p) { p.Y = 0; },          [](Player& p) { p.Status = STATUS::DIZZY; },
        [](Player& p) { p.DizzyCount = 1; }, [](Player& p) { p.Id = rules::NewGuid(); },
    };
    for (const auto& change : changes) {
        Player copy = original.DeepCopy();
        change(copy);
        EXPECT_FALSE(original == copy);
        EXPECT_NE(original.GetHashCode(), copy.GetHashCode());
    }
    Player otherTeam = original.DeepCopy();
    otherTeam.Team = E;  // not part of identity: an Id never changes team
    EXPECT_TRUE(original == otherTeam);
}

// The text is Id, Hp, X, Y, Status and DizzyCount with no separators. The unit in hand gives 3,
// -1, -1, 2, 0 and the dizzy one 1, 2, 1, 1, 2. Status goes in as its number, 2 for HAND and 1 for
// DIZZY, so renumbering the enum would change the text.
TEST(PlayerTest, HashTextOfAUnitInHandWritesMinusSigns) {
    const Player p(P, TYPE::SKELTON);
    EXPECT_EQ(p.GetHashCode(), rules::StringHash(p.Id + "3-1-120"));
    const Player dizzy = Unit(E, TYPE::MAGE, {2, 1}, STATUS::DIZZY, 1);
    EXPECT_EQ(dizzy.GetHashCode(), rules::StringHash(dizzy.Id + "12112"));
}

}  // namespace
