// PlayerGroupCtrl: the roster: holds the unit and part templates, makes one view per unit of a match in
// the two hand rows, finds views by unit Id, removes killed ones and passes drags to the scene controller.
#pragma once

#include <array>
#include <list>
#include <map>
#include <vector>

#include <glm/glm.hpp>

#include "engine/Behaviour.h"
#include "engine/PointerHandlers.h"
#include "rules/Player.h"

namespace game {

class IUnitDragReceiver;
class PlayerCtrl;

class PlayerGroupCtrl : public engine::BehaviourOf<PlayerGroupCtrl> {
  public:
    // Team → the six hand slots in world coordinates, filled from slot 0 in unit order.
    static const std::map<rules::Player::TEAM, std::array<glm::vec3, 6>>& HAND_POSITION_DICT();

    std::vector<PlayerCtrl*> playerCtrlList;  // the live views, in the order made
    IUnitDragReceiver* mainSceneCtrl = nullptr;

    // Replaces every view by a fresh one per unit (skipping units without a template), each in its
    // team's next hand slot. `players` is the game state's live list: the views show its units.
    void InitPlayers(std::list<rules::Player>& players, IUnitDragReceiver* mainSceneCtrl);
    void DestroyPlayers();
    // The first view whose unit has `player`'s Id; none when no view matches.
    PlayerCtrl* GetPlayerCtrl(const rules::Player& player) const;
    // Removes the view from the list and destroys it.
    void Defeat(PlayerCtrl& playerCtrl);
    // The live units the views show (the list given to InitPlayers), or none before the first match.
    const std::list<rules::Player>* Players() const { return players_; }

    // Forwarded unchanged to mainSceneCtrl; dropped while it is none.
    void OnBeginUnitDrag(engine::PointerEventData& eventData, glm::vec3 position);
    void OnUnitDrag(engine::PointerEventData& eventData, glm::vec3 position);
    void OnEndUnitDrag(engine::PointerEventData& eventData, glm::vec3 position);

    void OnCloned(const engine::CloneMap& map) override;

  private:
    const std::list<rules::Player>* players_ = nullptr;
};

}  // namespace game
