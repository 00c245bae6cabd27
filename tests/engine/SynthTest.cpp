// Tests of the synthesizer: rests, note lengths and pitch, and clips scaled to their peak.
#include "engine/Synth.h"

#include <algorithm>
#include <cstdlib>

#include <gtest/gtest.h>

namespace {

using namespace engine;

TEST(SynthTest, RestsAreSilentAndNotesHaveTheirLength) {
    synth::Buffer b;
    synth::AddVoice(b, {{-1, 1.0f}, {69, 1.0f}}, 0.1f, synth::Wave::Sine, 1.0f, 1.0f);
    ASSERT_EQ(b.samples.size(), size_t(0.2f * float(synth::SAMPLE_RATE)));
    const size_t half = b.samples.size() / 2;
    for (size_t i = 0; i < half; ++i) {
        ASSERT_EQ(b.samples[i], 0.0f) << i;
    }
    // A4 crosses zero going up about 440 times a second.
    int crossings = 0;
    for (size_t i = half + 1; i < b.samples.size(); ++i) {
        crossings += b.samples[i - 1] < 0.0f && b.samples[i] >= 0.0f;
    }
    EXPECT_NEAR(crossings, 44, 2);
}

TEST(SynthTest, ClipIsScaledToItsPeak) {
    synth::Buffer b;
    synth::AddVoice(b, {{69, 1.0f}}, 0.1f, synth::Wave::Square, 0.1f, 1.0f);
    const AudioClip clip = synth::ToClip("Tone", std::move(b), 0.5f);
    EXPECT_EQ(clip.name, "Tone");
    EXPECT_EQ(clip.sampleRate, synth::SAMPLE_RATE);
    int peak = 0;
    for (int16_t v : clip.samples) {
        peak = std::max(peak, std::abs(int(v)));
    }
    EXPECT_NEAR(peak, 16384, 2);
}

}  // namespace
