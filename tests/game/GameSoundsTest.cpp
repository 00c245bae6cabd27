// The game's synthesized sounds: real sound of the expected length, no clipping, and loops that start
// and end in silence so their seam does not click.
#include "game/GameSounds.h"

#include <algorithm>
#include <cstdlib>

#include <gtest/gtest.h>

#include "engine/Synth.h"

namespace game {
namespace {

int Peak(const engine::AudioClip& c, size_t from, size_t to) {
    int peak = 0;
    for (size_t i = from; i < std::min(to, c.samples.size()); ++i) {
        peak = std::max(peak, std::abs(int(c.samples[i])));
    }
    return peak;
}

TEST(GameSoundsTest, SoundAndStayInRange) {
    const struct {
        engine::AudioClip clip;
        const char* name;
        float minSeconds, maxSeconds;
        bool loops;
    } cases[] = {
        {sounds::TitleMusic(), "TitleMusic", 8.0f, 15.0f, true},
        {sounds::MatchMusic(), "MatchMusic", 5.0f, 15.0f, true},
        {sounds::Click(), "Click", 0.01f, 0.1f, false},
        {sounds::Attack(), "Attack", 0.1f, 0.6f, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.clip.name, c.name);
        EXPECT_EQ(c.clip.channels, 1);
        EXPECT_EQ(c.clip.sampleRate, engine::synth::SAMPLE_RATE);
        EXPECT_GE(c.clip.Length(), c.minSeconds) << c.name;
        EXPECT_LE(c.clip.Length(), c.maxSeconds) << c.name;
        const int peak = Peak(c.clip, 0, c.clip.samples.size());
        EXPECT_GT(peak, 8000) << c.name << " is nearly silent";
        EXPECT_LT(peak, 32767) << c.name << " clips";
        // The last 2 ms are close to silence: a loop wraps without a click, an effect ends cleanly.
        const size_t tail = size_t(0.002f * float(engine::synth::SAMPLE_RATE));
        EXPECT_LT(Peak(c.clip, c.clip.samples.size() - tail, c.clip.samples.size()), 1500) << c.name;
        if (c.loops) {
            EXPECT_LT(std::abs(int(c.clip.samples.front())), 500) << c.name;
        }
    }
}

}  // namespace
}  // namespace game
