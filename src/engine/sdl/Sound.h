// A sound as plain samples: mono floats in -1..1 at a sample rate. What the synthesizer makes and
// the audio device plays.
#pragma once

#include <vector>

namespace engine::sdl {

struct Sound {
    int sampleRate = 44100;
    std::vector<float> samples;

    float Seconds() const { return sampleRate > 0 ? float(samples.size()) / float(sampleRate) : 0.0f; }
};

}  // namespace engine::sdl
