// ConnectionCutter: cuts the relay client's network once, in a chosen phase of an online match.
#include "game/ConnectionCutter.h"

#include <spdlog/spdlog.h>

#include <charconv>

#include "game/MainSceneCtrl.h"
#include "net/RelayClient.h"

namespace game {
namespace {

// Turns a short text into a plan and, checked on every update, takes the relay client offline once
// when the match reaches the planned phase. Attacks are recognised by hit points alone: a team's
// sum is noted while the other side's turn lasts and compared during the action that follows. The
// two sums and the flag for a cut already made are the state kept between updates.
int32_t HpOf(const rules::GameState& state, rules::Player::TEAM team) {
    int32_t hp = 0;
    for (const auto& unit : state.Players) {
        hp += unit.Team == team ? unit.Hp : 0;
    }
    return hp;
}

}  // namespace

// The text splits at its first colon: "attack:3000" gives the name "attack" and 3000 milliseconds.
std::optional<ConnectionCutter::Plan> ConnectionCutter::Parse(const std::string& text) {
    const size_t colon = text.find(':');
    if (colon == std::string::npos) {
        return std::nullopt;
    }
    const std::string name = text.substr(0, colon);
    Plan plan;
    if (name == "own") {
        plan.phase = PHASE::OWN_TURN;
    } else if (name == "other") {
        plan.phase = PHASE::OTHERS_TURN;
    } else if (name == "attack") {
        plan.phase = PHASE::ATTACK;
    } else {
        return std::nullopt;
    }
    const char* begin = text.data() + colon + 1;
    const char* end = text.data() + text.size();
    const auto [at, error] = std::from_chars(begin, end, plan.offlineMs);
    // The number must fill the rest of the text, so "own:3000ms" is refused, as are an empty
    // number, a minus sign, 0 and anything above 60000.
    if (error != std::errc{} || at != end || plan.offlineMs == 0 || plan.offlineMs > 60000) {
        return std::nullopt;
    }
    return plan;
}

void ConnectionCutter::Update() {
    const Match* match = mainSceneCtrl->CurrentMatch();
    // Turns numbered below fromTurn are skipped for the two turn phases, while an attack counts
    // from the first turn on.
    if (cut || relay == nullptr || match == nullptr || !match->Started() ||
        (plan.phase != PHASE::ATTACK && match->TurnNumber() < fromTurn)) {
        return;
    }
    using MATCH = Match::PHASE;
    const MATCH phase = match->Phase();
    const rules::GameState& state = *match->State();
    // Written again on each update of the turn, so the sum is the last one seen before the action.
    // The initial -1 means no such turn was seen, and then no attack is reported.
    if (phase == MATCH::MY_TURN) {
        enemyHpAtTurn = HpOf(state, rules::Player::TEAM::ENEMY);
    } else if (phase == MATCH::OTHERS_TURN) {
        ownHpAtTurn = HpOf(state, rules::Player::TEAM::PLAYER);
    }
    // An attack of either side being shown: the other side's hit points fell since the turn began.
    const bool attackShown = (phase == MATCH::MY_ACTION && enemyHpAtTurn >= 0 &&
                              HpOf(state, rules::Player::TEAM::ENEMY) < enemyHpAtTurn) ||
                             (phase == MATCH::OTHERS_ACTION && ownHpAtTurn >= 0 &&
                              HpOf(state, rules::Player::TEAM::PLAYER) < ownHpAtTurn);
    const bool due = (plan.phase == PHASE::OWN_TURN && phase == MATCH::MY_TURN) ||
                     (plan.phase == PHASE::OTHERS_TURN && phase == MATCH::OTHERS_TURN) ||
                     (plan.phase == PHASE::ATTACK && attackShown);
    // Outside a room nothing is marked as cut, so a later update can still do it.
    if (due && relay->InRoom()) {
        cut = true;
        spdlog::info("connection cutter: the network goes away for {} ms at turn {}", plan.offlineMs,
                     match->TurnNumber());
        relay->CutConnection(plan.offlineMs);
    }
}

}  // namespace game
