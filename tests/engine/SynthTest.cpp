// Tests of the synthesized clips: real sound of the expected length, no clipping, and loops that
// start and end in silence so their seam does not click.
#include "engine/Synth.h"

#include <algorithm>
#include <cstdlib>

#include <gtest/gtest.h>

namespace {

using namespace engine;

int Peak(const AudioClip& c, size_t from, size_t to) {
    int peak = 0;
    for (size_t i = from; i < std::min(to, c.samples.size()); ++i) {
        peak = std::max(peak, std::abs(int(c.samples[i])));
    }
    return peak;
}

TEST(SynthTest, StockClipsSoundAndStayInRange) {
    const struct {
        AudioClip clip;
        const char* name;
        float minSeconds, maxSeconds;
        bool loops;
    } cases[] = {
        {synth::TitleMusic(), "TitleMusic", 8.0f, 15.0f, true},
        {synth::MatchMusic(), "MatchMusic", 5.0f, 15.0f, true},
        {synth::Click(), "Click", 0.01f, 0.1f, false},
        {synth::Attack(), "Attack", 0.1f, 0.6f, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.clip.name, c.name);
        EXPECT_EQ(c.clip.channels, 1);
        EXPECT_EQ(c.clip.sampleRate, synth::SAMPLE_RATE);
        EXPECT_GE(c.clip.Length(), c.minSeconds) << c.name;
        EXPECT_LE(c.clip.Length(), c.maxSeconds) << c.name;
        const int peak = Peak(c.clip, 0, c.clip.samples.size());
        EXPECT_GT(peak, 8000) << c.name << " is nearly silent";
        EXPECT_LT(peak, 32767) << c.name << " clips";
        // The last 2 ms are close to silence: a loop wraps without a click, an effect ends cleanly.
        const size_t tail = size_t(0.002f * float(synth::SAMPLE_RATE));
        EXPECT_LT(Peak(c.clip, c.clip.samples.size() - tail, c.clip.samples.size()), 1500) << c.name;
        if (c.loops) {
            EXPECT_LT(std::abs(int(c.clip.samples.front())), 500) << c.name;
        }
    }
}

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

}  // namespace
