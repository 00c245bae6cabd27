// The game's four sounds, synthesized at start-up (no audio file is downloaded or shipped): two
// music loops, a click for buttons, a hit.
#pragma once

#include "engine/AudioClip.h"

namespace game::sounds {

engine::AudioClip TitleMusic();  // "TitleMusic": a calm loop of four bars
engine::AudioClip MatchMusic();  // "MatchMusic": a brisker loop of four bars
engine::AudioClip Click();       // "Click": a short tick for buttons
engine::AudioClip Attack();      // "Attack": a thud with a falling tone

}  // namespace game::sounds
