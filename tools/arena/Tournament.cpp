// The series loop, its tallies and their text.
#include "Tournament.h"

#include <fmt/core.h>

#include <algorithm>
#include <vector>

#include "MatchRecord.h"

namespace arena {

using rules::GameResult;
using rules::Player;

namespace {

// Forwards each callback to several listeners.
class Fanout : public MatchListener {
  public:
    // Not owned; the pointers must stay valid for the whole match. Each callback reaches them in
    // the order they were added.
    std::vector<MatchListener*> listeners;

    void OnStart(const rules::GameState& s) override {
        for (auto* l : listeners)
            l->OnStart(s);
    }
    void OnAction(const rules::GameState& b, const Player::Action& a, double t) override {
        for (auto* l : listeners)
            l->OnAction(b, a, t);
    }
    void OnTurnEnd(const rules::GameState& s) override {
        for (auto* l : listeners)
            l->OnTurnEnd(s);
    }
    void OnEnd(const rules::GameState& s, const GameResult& r, bool f) override {
        for (auto* l : listeners)
            l->OnEnd(s, r, f);
    }
};

// Adds each decision time to the tally of the side that made it.
class Timer : public MatchListener {
  public:
    Timer(SideTally& player, SideTally& enemy) : player(player), enemy(enemy) {}
    void OnAction(const rules::GameState& before, const Player::Action&, double seconds) override {
        // before.Turn is the side that has just decided. The references lead straight into the
        // series tally, so times add up over all matches and follow A and B through their changes
        // of side.
        SideTally& side = before.Turn == Player::TEAM::PLAYER ? player : enemy;
        ++side.decisions;
        side.totalSeconds += seconds;
        side.worstSeconds = std::max(side.worstSeconds, seconds);
    }

  private:
    SideTally& player;
    SideTally& enemy;
};

void DrawProgress(std::FILE* out, int32_t done, int32_t total) {
    constexpr int width = 30;
    // Integer division rounds down, so the bar is full only at the end: 7 of 20 gives 30 * 7 / 20
    // = 10 marks. An empty series counts as full, which avoids dividing by zero.
    const int filled = total > 0 ? width * done / total : width;
    // The carriage return redraws the bar over the previous one. No newline is sent until the last
    // match, hence the explicit flush below.
    fmt::print(out, "\r[{}{}] {}/{}", std::string(filled, '#'), std::string(width - filled, '-'), done,
               total);
    if (done == total) {
        fmt::print(out, "\n");
    }
    std::fflush(out);
}

}  // namespace

TournamentTally RunTournament(const TournamentSetup& setup, std::ostream* record, std::FILE* progress) {
    TournamentTally tally;
    tally.a.depth = setup.depthA;
    tally.b.depth = setup.depthB;
    for (int32_t i = 0; i < setup.games; ++i) {
        const bool aIsPlayer = i % 2 == 0;
        // These references map the sides of this match onto A and B, so the code below can count
        // by side and still credit the right depth. In the second match (i = 1) B plays PLAYER,
        // and a PLAYER win adds to b.wins and a.losses.
        SideTally& player = aIsPlayer ? tally.a : tally.b;
        SideTally& enemy = aIsPlayer ? tally.b : tally.a;
        // Each match gets its own seed from the series seed and its index, so a match does not
        // depend on how many others are played.
        const MatchSetup match{player.depth, enemy.depth, MixSeed(setup.seed, static_cast<uint64_t>(i)),
                               setup.maxTurns};
        Fanout listeners;
        Timer timer(player, enemy);
        listeners.listeners.push_back(&timer);
        // Lives in the loop body, outside the if, because the fanout keeps a pointer to it until
        // PlayMatch returns.
        std::optional<MatchRecorder> recorder;
        if (record != nullptr) {
            recorder.emplace(*record, i + 1, match.playerDepth, match.enemyDepth);
            listeners.listeners.push_back(&*recorder);
        }
        const MatchOutcome outcome = PlayMatch(match, listeners);
        ++tally.games;

        const GameResult& r = outcome.result;
        // Exactly one of the five kind counters grows per match, so together they equal games. The
        // unfinished test must come first, or a match stopped by the turn limit would fall through
        // to noAction.
        if (!outcome.finished) {
            ++tally.unfinished;
        } else if (r.Type == GameResult::TYPE::THREE_MARKS) {
            ++tally.threeMarks;
        } else if (r.Type == GameResult::TYPE::NUM_OF_UNITS) {
            ++tally.numOfUnits;
        } else if (r.Type == GameResult::TYPE::DRAW) {
            ++tally.repetition;
        } else {
            ++tally.noAction;
        }
        // Decided by the winner and not by the kind, so for each side wins, losses and draws also
        // add up to games.
        if (!r.Team) {
            ++player.draws;
            ++enemy.draws;
        } else if (*r.Team == Player::TEAM::PLAYER) {
            ++player.wins;
            ++enemy.losses;
        } else {
            ++enemy.wins;
            ++player.losses;
        }
        if (progress != nullptr) {
            DrawProgress(progress, i + 1, setup.games);
        }
    }
    return tally;
}

std::string TallyText(const TournamentTally& t) {
    std::string text = fmt::format("{} games\n", t.games);
    text += fmt::format("{:<12} {:>6} {:>6} {:>6} {:>12} {:>12}\n", "side", "wins", "losses", "draws",
                        "avg decision", "worst");
    for (const auto& [name, s] : {std::pair{"A", &t.a}, std::pair{"B", &t.b}}) {
        // Times are kept in seconds and shown in milliseconds. Ten places and the unit fill the
        // 12-place columns of the heading.
        text += fmt::format("{:<12} {:>6} {:>6} {:>6} {:>10.2f}ms {:>10.2f}ms\n",
                            s->depth == MASTER ? fmt::format("{} (master)", name)
                                               : fmt::format("{} (depth {})", name, s->depth),
                            s->wins, s->losses, s->draws, s->AverageSeconds() * 1000, s->worstSeconds * 1000);
    }
    text += fmt::format("by kind: three marks {}, units {}, repetition {}", t.threeMarks, t.numOfUnits,
                        t.repetition);
    if (t.noAction > 0) {
        text += fmt::format(", no action {}", t.noAction);
    }
    if (t.unfinished > 0) {
        text += fmt::format(", unfinished {}", t.unfinished);
    }
    return text + "\n";
}

}  // namespace arena
