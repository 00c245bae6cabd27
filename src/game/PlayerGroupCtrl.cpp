// PlayerGroupCtrl: making the views of a match in the hand rows, lookup by Id, removal, drag forwarding.
#include "game/PlayerGroupCtrl.h"

#include <algorithm>

#include "engine/Engine.h"
#include "engine/SceneObject.h"
#include "game/IUnitDragReceiver.h"
#include "game/PlayerCtrl.h"

namespace game {

using TEAM = rules::Player::TEAM;

// Turns a match's unit list into views and gives the rest of the class one list to work on.
// InitPlayers stores the drag receiver, clears the old views, then copies a template child for
// each unit into its team's next hand slot. Lookup, defeat and the next clearing all read the list
// filled there. Drag events pass straight through to the stored receiver.
const std::map<TEAM, std::array<glm::vec3, 6>>& PlayerGroupCtrl::HAND_POSITION_DICT() {
    static const std::map<TEAM, std::array<glm::vec3, 6>> slots{
        {TEAM::PLAYER,
         {{{-1.25f, 0.0f, -2.5f},
           {-0.75f, 0.0f, -2.5f},
           {-0.25f, 0.0f, -2.5f},
           {0.25f, 0.0f, -2.5f},
           {0.75f, 0.0f, -2.5f},
           {1.25f, 0.0f, -2.5f}}}},
        {TEAM::ENEMY,
         {{{1.25f, 0.0f, 2.5f},
           {0.75f, 0.0f, 2.5f},
           {0.25f, 0.0f, 2.5f},
           {-0.25f, 0.0f, 2.5f},
           {-0.75f, 0.0f, 2.5f},
           {-1.25f, 0.0f, 2.5f}}}},
    };
    return slots;
}

void PlayerGroupCtrl::InitPlayers(std::list<rules::Player>& players, IUnitDragReceiver* receiver) {
    mainSceneCtrl = receiver;
    DestroyPlayers();
    // Only the address is kept, so the caller's list must outlive its use through Players().
    players_ = &players;
    std::map<TEAM, size_t> counters{{TEAM::PLAYER, 0}, {TEAM::ENEMY, 0}};
    for (const rules::Player& unit : players) {
        const engine::SceneObject* unitTemplate = Object().FindChild(PlayerCtrl::GetObjectName(unit));
        if (!unitTemplate) {
            continue;
        }
        // The counter moves on only after a view is made, so a unit without a template leaves no
        // gap: if the first enemy is skipped, the second still takes slot 0 at x 1.25.
        size_t& counter = counters[unit.Team];
        const auto& slots = HAND_POSITION_DICT().at(unit.Team);
        if (counter >= slots.size()) {
            continue;  // a team never has more than six units
        }
        engine::SceneObject& copy = GetEngine().Instantiate(*unitTemplate);
        auto* view = copy.GetBehaviour<PlayerCtrl>();
        view->Init(unit, this, slots[counter]);
        ++counter;
        playerCtrlList.push_back(view);
    }
}

void PlayerGroupCtrl::DestroyPlayers() {
    for (PlayerCtrl* view : playerCtrlList) {
        view->Object().Destroy();
    }
    playerCtrlList.clear();
}

PlayerCtrl* PlayerGroupCtrl::GetPlayerCtrl(const rules::Player& player) const {
    for (PlayerCtrl* view : playerCtrlList) {
        if (view->Player().Id == player.Id) {
            return view;
        }
    }
    return nullptr;
}

void PlayerGroupCtrl::Defeat(PlayerCtrl& playerCtrl) {
    // Taken off the list first, so GetPlayerCtrl no longer finds this view once its defeat starts.
    std::erase(playerCtrlList, &playerCtrl);
    playerCtrl.Defeated();
}

void PlayerGroupCtrl::OnBeginUnitDrag(engine::PointerEventData& eventData, glm::vec3 position) {
    if (mainSceneCtrl) {
        mainSceneCtrl->OnBeginUnitDrag(eventData, position);
    }
}

void PlayerGroupCtrl::OnUnitDrag(engine::PointerEventData& eventData, glm::vec3 position) {
    if (mainSceneCtrl) {
        mainSceneCtrl->OnUnitDrag(eventData, position);
    }
}

void PlayerGroupCtrl::OnEndUnitDrag(engine::PointerEventData& eventData, glm::vec3 position) {
    if (mainSceneCtrl) {
        mainSceneCtrl->OnEndUnitDrag(eventData, position);
    }
}

void PlayerGroupCtrl::OnCloned(const engine::CloneMap& map) {
    (void)map;
    // The copied pointers are dropped without destroying anything, because the objects still serve
    // the source of the clone.
    playerCtrlList.clear();  // views belong to the original roster
    players_ = nullptr;
}

}  // namespace game
