// The synthesizer: notes and noise shaped by simple envelopes, mixed into a buffer.
#include "engine/Synth.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include <glm/gtc/constants.hpp>

namespace engine::synth {

namespace {

// Turns lists of notes into sound: AddVoice adds each melody line onto a shared float buffer from
// its first sample, so several calls sound together. ToClip then scales the finished mix to a
// chosen peak and converts it to 16-bit mono, so samples may exceed 1 until then.
constexpr int RATE = SAMPLE_RATE;

// Twelve steps double the frequency: 69 gives 440 Hz, 81 gives 880 Hz.
float Frequency(int midi) {
    return 440.0f * std::pow(2.0f, float(midi - 69) / 12.0f);
}

float Oscillator(Wave wave, float phase, uint32_t& noise) {
    switch (wave) {
        case Wave::Sine:
            return std::sin(glm::two_pi<float>() * phase);
        case Wave::Triangle:
            // Phase counts cycles, not radians: 0 gives -1, 0.25 gives 0 and 0.5 gives 1.
            return 4.0f * std::abs(phase - std::floor(phase + 0.5f)) - 1.0f;
        case Wave::Square:
            return phase - std::floor(phase) < 0.5f ? 0.6f : -0.6f;
        case Wave::Noise:
            noise = noise * 1664525u + 1013904223u;
            // The top 24 bits of the state map to -1 up to just below 1.
            return float(noise >> 8) / float(1u << 23) - 1.0f;
    }
    return 0.0f;
}

}  // namespace

void AddVoice(Buffer& out, const std::vector<Note>& notes, float beatSeconds, Wave wave, float gain,
              float decaySeconds) {
    uint32_t noise = 12345u;
    size_t start = 0;
    for (const Note& n : notes) {
        const size_t length = size_t(n.beats * beatSeconds * RATE);
        // A negative midi is a rest: nothing is added, but start still moves on.
        if (n.midi >= 0) {
            const float f = Frequency(n.midi);
            if (out.samples.size() < start + length) {
                out.samples.resize(start + length, 0.0f);
            }
            for (size_t i = 0; i < length; ++i) {
                const float t = float(i) / RATE;
                const float attack = std::min(t / 0.005f, 1.0f);
                // The tail fades to zero over the last 10 ms so notes end cleanly.
                const float release = std::min(float(length - i) / (0.01f * RATE), 1.0f);
                const float envelope = attack * std::exp(-t / decaySeconds) * release;
                out.samples[start + i] += gain * envelope * Oscillator(wave, f * t, noise);
            }
        }
        start += length;
    }
    // Closing rests write no samples, so the buffer is lengthened here to cover them.
    if (out.samples.size() < start) {
        out.samples.resize(start, 0.0f);
    }
}

AudioClip ToClip(std::string name, Buffer buffer, float peak) {
    float max = 0.0f;
    for (float v : buffer.samples) {
        max = std::max(max, std::abs(v));
    }
    // With a peak of 0.5 and a loudest sample of 2, all are scaled by 0.25. A silent buffer gets
    // 0, avoiding a division by zero.
    const float scale = max > 0.0f ? peak / max : 0.0f;
    AudioClip clip;
    clip.name = std::move(name);
    clip.sampleRate = RATE;
    clip.channels = 1;
    clip.samples.reserve(buffer.samples.size());
    for (float v : buffer.samples) {
        clip.samples.push_back(int16_t(std::lround(std::clamp(v * scale, -1.0f, 1.0f) * 32767.0f)));
    }
    return clip;
}

}  // namespace engine::synth
