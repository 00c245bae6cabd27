// The game's sounds, made by the engine's synthesizer. Loops are whole bars long and every note has
// died away by the end, so the loop point never clicks.
#include "game/GameSounds.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/constants.hpp>

#include "engine/Synth.h"

namespace game::sounds {

using engine::AudioClip;
using engine::synth::AddVoice;
using engine::synth::Buffer;
using engine::synth::Note;
using engine::synth::ToClip;
using engine::synth::Wave;

namespace {
constexpr int RATE = engine::synth::SAMPLE_RATE;
}

AudioClip TitleMusic() {
    // C major - A minor - F major - G major, arpeggiated, 84 beats per minute, four bars.
    const float beat = 60.0f / 84.0f;
    std::vector<Note> arpeggio;
    for (int root : {60, 57, 53, 55}) {
        const int third = root == 57 ? 3 : 4;
        for (int step : {0, third, 7, 12, 7, third, 0, 7}) {
            arpeggio.push_back({root + step, 0.5f});
        }
    }
    const std::vector<Note> bass = {{36, 4}, {33, 4}, {29, 4}, {31, 4}};
    const std::vector<Note> melody = {{76, 1.5f}, {74, 0.5f}, {72, 2}, {72, 1.5f}, {71, 0.5f}, {69, 2},
                                      {69, 1.5f}, {71, 0.5f}, {72, 2}, {74, 3},    {-1, 1}};
    Buffer s;
    AddVoice(s, arpeggio, beat, Wave::Triangle, 0.25f, 0.6f);
    AddVoice(s, bass, beat, Wave::Sine, 0.4f, 2.5f);
    AddVoice(s, melody, beat, Wave::Sine, 0.3f, 1.2f);
    return ToClip("TitleMusic", std::move(s), 0.5f);
}

AudioClip MatchMusic() {
    // A minor riff at 132 beats per minute with a steady pulse, four bars.
    const float beat = 60.0f / 132.0f;
    std::vector<Note> bass;
    for (int root : {45, 45, 41, 43}) {
        for (int i = 0; i < 4; ++i) {
            bass.push_back({root, 0.5f});
            bass.push_back({root + 12, 0.5f});
        }
    }
    const std::vector<Note> lead = {{69, 1}, {72, 1}, {76, 1}, {74, 1}, {72, 2}, {71, 1}, {69, 1},
                                    {65, 1}, {69, 1}, {72, 2}, {71, 1}, {74, 1}, {71, 2}};
    std::vector<Note> hats;
    for (int i = 0; i < 32; ++i) {
        hats.push_back({i % 2 == 0 ? 100 : -1, 0.5f});
    }
    Buffer s;
    AddVoice(s, bass, beat, Wave::Square, 0.2f, 0.25f);
    AddVoice(s, lead, beat, Wave::Triangle, 0.3f, 0.5f);
    AddVoice(s, hats, beat, Wave::Noise, 0.05f, 0.03f);
    return ToClip("MatchMusic", std::move(s), 0.5f);
}

AudioClip Click() {
    Buffer s;
    AddVoice(s, {{96, 1}}, 0.04f, Wave::Sine, 0.6f, 0.012f);
    return ToClip("Click", std::move(s), 0.6f);
}

AudioClip Attack() {
    Buffer s;
    AddVoice(s, {{60, 1}}, 0.25f, Wave::Noise, 0.6f, 0.05f);
    // A falling tone under the burst: frequency from 220 Hz down to 55 Hz.
    const size_t length = size_t(0.3f * RATE);
    s.samples.resize(std::max(s.samples.size(), length), 0.0f);
    float phase = 0.0f;
    for (size_t i = 0; i < length; ++i) {
        const float t = float(i) / RATE;
        const float f = 220.0f * std::pow(0.25f, t / 0.3f);
        phase += f / RATE;
        const float release = std::min(float(length - i) / (0.01f * RATE), 1.0f);
        s.samples[i] += 0.7f * std::exp(-t / 0.12f) * release * std::sin(glm::two_pi<float>() * phase);
    }
    return ToClip("Attack", std::move(s), 0.7f);
}

}  // namespace game::sounds
