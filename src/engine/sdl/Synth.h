// Sounds made by code: a small synthesizer of notes and noise, and the stock clips the game plays
// (two music loops, a click, a hit), so no audio file is ever downloaded or shipped.
#pragma once

#include <vector>

#include "engine/sdl/Sound.h"

namespace engine::sdl::synth {

enum class Wave { Sine, Triangle, Square, Noise };

struct Note {
    int midi;  // 69 is A4 (440 Hz); below 0 is a rest
    float beats;
};

// Adds a voice playing `notes` one after another from time 0 into `out` (grown as needed), each note
// shaped by a short attack and an exponential decay.
void AddVoice(Sound& out, const std::vector<Note>& notes, float beatSeconds, Wave wave, float gain,
              float decaySeconds);

Sound TitleMusic();  // a calm loop
Sound MatchMusic();  // a brisker loop
Sound Click();       // a short tick for buttons
Sound Attack();      // a thud with a falling tone

}  // namespace engine::sdl::synth
