// ConnectionCutter: a seam for fault tests run from outside. Once an online match reaches the chosen
// phase of a turn (from its fourth turn on; an attack whenever one is shown), the relay client's network
// goes away for a while, without a word to the relay, as a phone's in a tunnel or a lift; it changes
// nothing else, and cuts once.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "engine/Behaviour.h"

namespace net {
class RelayClient;
}

namespace game {

class MainSceneCtrl;

class ConnectionCutter : public engine::BehaviourOf<ConnectionCutter> {
  public:
    enum class PHASE {
        OWN_TURN,     // the person's turn, before its action
        OTHERS_TURN,  // waiting for the opponent's action
        ATTACK,       // an attack being shown: the person's (its event not yet sent) or the opponent's
    };
    struct Plan {
        PHASE phase = PHASE::OWN_TURN;
        uint32_t offlineMs = 0;
    };
    // "own:3000", "other:8000" or "attack:3000"; none for anything else.
    static std::optional<Plan> Parse(const std::string& text);

    MainSceneCtrl* mainSceneCtrl = nullptr;
    net::RelayClient* relay = nullptr;
    Plan plan;
    int32_t fromTurn = 3;

    void Update() override;

  private:
    bool cut = false;
    int32_t enemyHpAtTurn = -1;  // the opponent's hit points when the person's turn began
    int32_t ownHpAtTurn = -1;    // the person's when the opponent's turn began
};

}  // namespace game
