// The roster: views per unit in their team's hand slots, lookup by Id, removal, drag forwarding.
#include <gtest/gtest.h>

#include <vector>

#include "BoardFixture.h"
#include "game/IUnitDragReceiver.h"

namespace game::test {
namespace {

using rules::Player;

// Checks how the roster turns a list of units into views, finds them again, drops them and passes
// their drags on. Alternating deals the same six types to both teams in turn, so even indices are
// the player's and odd ones the enemy's, which shows whether slots are counted per team or per
// list position. Most tests build their views with MakeViews before calling View, while the drag
// test calls InitPlayers itself to choose the receiver.
std::list<Player> Alternating() {
    std::list<Player> list;
    const TYPE types[] = {TYPE::SLIME, TYPE::SKELTON, TYPE::MAGE, TYPE::MAGE, TYPE::SLIME, TYPE::SKELTON};
    for (TYPE type : types) {
        list.emplace_back(TEAM::PLAYER, type);
        list.emplace_back(TEAM::ENEMY, type);
    }
    return list;
}

using PlayerGroupCtrlTest = BoardFixture;

TEST_F(PlayerGroupCtrlTest, EachTeamFillsItsOwnSlotsInItsOwnOrder) {
    MakeViews(Alternating());
    ASSERT_EQ(roster->playerCtrlList.size(), 12u);
    size_t slot[2] = {0, 0};
    for (size_t i = 0; i < 12; ++i) {
        PlayerCtrl& view = View(i);
        const Player& unit = Unit(i);
        SCOPED_TRACE(testing::Message() << "unit " << i);
        EXPECT_EQ(view.Player().Id, unit.Id);
        // Only the start of the name is compared, so a suffix after it is accepted.
        EXPECT_EQ(view.Object().Name().substr(0, PlayerCtrl::GetObjectName(unit).size()),
                  PlayerCtrl::GetObjectName(unit));
        const auto team = static_cast<size_t>(unit.Team);
        // The team's enum value indexes the counters and so must be 0 or 1. Unit 0 takes player
        // slot 0, unit 1 enemy slot 0 and unit 2 player slot 1.
        const glm::vec3 expected = PlayerGroupCtrl::HAND_POSITION_DICT().at(unit.Team)[slot[team]++];
        EXPECT_NEAR(glm::distance(view.Object().Position(), expected), 0.0f, 1e-5f);
        EXPECT_EQ(view.previousPosition, expected);
        EXPECT_EQ(view.Object().Parent(), &roster->Object());
        EXPECT_TRUE(view.Object().ActiveInHierarchy());
    }
    // The loop compares views with the table only, so these two literals pin the table itself.
    EXPECT_EQ(PlayerGroupCtrl::HAND_POSITION_DICT().at(TEAM::PLAYER)[0], glm::vec3(-1.25f, 0.0f, -2.5f));
    EXPECT_EQ(PlayerGroupCtrl::HAND_POSITION_DICT().at(TEAM::ENEMY)[0], glm::vec3(1.25f, 0.0f, 2.5f));
}

TEST_F(PlayerGroupCtrlTest, ASecondMatchReplacesEveryView) {
    MakeViews(Alternating());
    // A Ref turns false once its object is destroyed, whereas a raw pointer would dangle after the
    // second MakeViews.
    std::vector<engine::Ref<engine::SceneObject>> first;
    for (PlayerCtrl* view : roster->playerCtrlList) {
        first.emplace_back(&view->Object());
    }
    MakeViews(Alternating());
    EXPECT_EQ(roster->playerCtrlList.size(), 12u);
    for (const auto& old : first) {
        EXPECT_FALSE(old) << "destroyed with the first match";
    }
    // Views left over from the first match would make this 33 instead of 21.
    EXPECT_EQ(roster->Object().ChildCount(), 9u + 12u) << "nine templates and the new views";
}

TEST_F(PlayerGroupCtrlTest, LookupIsByIdSoACopyFindsTheLiveView) {
    MakeViews(Alternating());
    const Player copy = Unit(5).DeepCopy();
    EXPECT_EQ(roster->GetPlayerCtrl(copy), &View(5));
    // Team and type match units in the list, but the Id is new, so nothing may be found.
    const Player stranger(TEAM::PLAYER, TYPE::SLIME);
    EXPECT_EQ(roster->GetPlayerCtrl(stranger), nullptr);

    PlayerCtrl& defeated = View(3);
    const Player unit = Unit(3);
    roster->Defeat(defeated);
    EXPECT_EQ(roster->GetPlayerCtrl(unit), nullptr);
    EXPECT_EQ(roster->playerCtrlList.size(), 11u);
    // The view has left the list, but its object is only marked for destruction, so the reference
    // can still be read here.
    EXPECT_TRUE(defeated.Object().IsPendingDestroy());
}

TEST_F(PlayerGroupCtrlTest, AUnitWithoutATemplateGetsNoViewAndNoSlot) {
    // Templates are found by name, so renaming this one leaves the skeleton without any. The mage
    // comes second in the list but still gets slot 0.
    roster->Object().FindChild("PLAYER_SKELTON")->SetName("unused");
    MakeViews({Player(TEAM::PLAYER, TYPE::SKELTON), Player(TEAM::PLAYER, TYPE::MAGE)});
    ASSERT_EQ(roster->playerCtrlList.size(), 1u);
    EXPECT_EQ(View(0).Player().Id, Unit(1).Id);
    EXPECT_EQ(View(0).previousPosition, PlayerGroupCtrl::HAND_POSITION_DICT().at(TEAM::PLAYER)[0]);
}

// Keeps the calls in order with a letter for the phase, so one comparison covers both the kind of
// call and its position.
struct RecordingReceiver : IUnitDragReceiver {
    std::vector<std::pair<char, glm::vec3>> calls;
    void OnBeginUnitDrag(engine::PointerEventData&, glm::vec3 p) override { calls.emplace_back('b', p); }
    void OnUnitDrag(engine::PointerEventData&, glm::vec3 p) override { calls.emplace_back('d', p); }
    void OnEndUnitDrag(engine::PointerEventData&, glm::vec3 p) override { calls.emplace_back('e', p); }
};

TEST_F(PlayerGroupCtrlTest, DragsReachTheSceneControllerUnchangedAndAreDroppedWithoutOne) {
    units = Alternating();
    RecordingReceiver receiver;
    engine::PointerEventData data;
    roster->InitPlayers(units, nullptr);
    View(0).OnDrag3D(data, glm::vec3{1.0f});  // no controller: nothing happens
    // The views are built again with a receiver, so View(0) is looked up afresh for the calls
    // below. The earlier drag had no receiver, which is why exactly three calls are expected.
    roster->InitPlayers(units, &receiver);
    backend.Step();
    View(0).OnBeginDrag3D(data, {1, 2, 3});
    View(0).OnDrag3D(data, {4, 5, 6});
    View(0).OnEndDrag3D(data, {7, 8, 9});
    ASSERT_EQ(receiver.calls.size(), 3u);
    EXPECT_EQ(receiver.calls[0], std::make_pair('b', glm::vec3(1, 2, 3)));
    EXPECT_EQ(receiver.calls[1], std::make_pair('d', glm::vec3(4, 5, 6)));
    EXPECT_EQ(receiver.calls[2], std::make_pair('e', glm::vec3(7, 8, 9)));
}

}  // namespace
}  // namespace game::test
