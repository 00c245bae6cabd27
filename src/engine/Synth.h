// Sounds made by code: a small synthesizer of notes and noise, so a program can build its clips
// without any audio file. Pure data: a clip sounds the same on every audio device.
#pragma once

#include <string>
#include <vector>

#include "engine/AudioClip.h"

namespace engine::synth {

constexpr int SAMPLE_RATE = 44100;

// Mono float samples in -1..1 while a sound is being put together.
struct Buffer {
    std::vector<float> samples;
};

enum class Wave { Sine, Triangle, Square, Noise };

struct Note {
    int midi;  // 69 is A4 (440 Hz); below 0 is a rest
    float beats;
};

// Adds a voice playing `notes` one after another from time 0 into `out` (grown as needed), each note
// shaped by a short attack and an exponential decay.
void AddVoice(Buffer& out, const std::vector<Note>& notes, float beatSeconds, Wave wave, float gain,
              float decaySeconds);
// The buffer scaled to `peak` and turned into a mono 16-bit clip.
AudioClip ToClip(std::string name, Buffer buffer, float peak);

}  // namespace engine::synth
