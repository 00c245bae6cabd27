// A series of computer-vs-computer matches between two search depths A and B, alternating
// which side each plays, with the tallies the arena prints.
#pragma once

#include <cstdint>
#include <cstdio>
#include <ostream>
#include <string>

#include "Match.h"

namespace arena {

struct TournamentSetup {
    int32_t depthA = 3;
    int32_t depthB = 1;
    int32_t games = 10;
    uint64_t seed = 0;        // the whole series is reproducible from it
    int32_t maxTurns = 1000;  // per match
};

struct SideTally {
    int32_t depth = 0;
    int32_t wins = 0;
    int32_t losses = 0;
    int32_t draws = 0;
    int64_t decisions = 0;
    double totalSeconds = 0;
    double worstSeconds = 0;

    double AverageSeconds() const {
        return decisions > 0 ? totalSeconds / static_cast<double>(decisions) : 0;
    }
};

struct TournamentTally {
    SideTally a;
    SideTally b;
    int32_t games = 0;
    int32_t threeMarks = 0;
    int32_t numOfUnits = 0;
    int32_t repetition = 0;
    int32_t noAction = 0;    // a side found no action and lost
    int32_t unfinished = 0;  // stopped after maxTurns, counted as draws
};

// Plays the series. Game i (from 0) has A on PLAYER when i is even. When record is given every
// match is written to it as record lines (MatchRecord.h); when progress is given a progress bar
// is drawn on it.
TournamentTally RunTournament(const TournamentSetup& setup, std::ostream* record, std::FILE* progress);

// The tally as the arena prints it.
std::string TallyText(const TournamentTally& tally);

}  // namespace arena
