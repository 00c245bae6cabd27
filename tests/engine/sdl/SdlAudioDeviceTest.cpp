// Sound on SDL's dummy driver (no sound card needed): music loops, switches from its beginning, effects
// play on top, and the master volume silences without stopping. Also the engine's path to the device.
#include "engine/sdl/SdlAudioDevice.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include "engine/AudioSource.h"
#include "engine/AudioSystem.h"
#include "engine/Engine.h"
#include "engine/Synth.h"

namespace {

using namespace engine;
using namespace engine::sdl;

class SdlAudioDeviceTest : public ::testing::Test {
  protected:
    // Two music loops of a few notes and a 40 ms click.
    AudioClip title = Clip("Title", {{60, 1}, {64, 1}, {67, 1}, {72, 1}}, 0.5f);
    AudioClip match = Clip("Match", {{57, 1}, {60, 1}, {64, 1}, {69, 1}}, 0.4f);
    AudioClip click = Clip("Click", {{96, 1}}, 0.04f);

    static AudioClip Clip(const char* name, const std::vector<synth::Note>& notes, float beatSeconds) {
        synth::Buffer buffer;
        synth::AddVoice(buffer, notes, beatSeconds, synth::Wave::Sine, 0.5f, 0.5f);
        return synth::ToClip(name, std::move(buffer), 0.5f);
    }
};

TEST_F(SdlAudioDeviceTest, MusicLoopsSwitchesAndEffectsPlayOnTop) {
    SdlAudioDevice device;
    ASSERT_TRUE(device.Available());
    EXPECT_STREQ(SDL_GetCurrentAudioDriver(), "dummy");

    const VoiceId music = device.Play(title, 0.5f, true);
    ASSERT_NE(music, 0u);
    EXPECT_EQ(device.ClipOf(music), &title);
    EXPECT_EQ(device.MixerLevel(music), 64);

    const VoiceId effect = device.Play(click, 1.0f, false);
    ASSERT_NE(effect, 0u);
    EXPECT_TRUE(device.IsPlaying(music));
    EXPECT_TRUE(device.IsPlaying(effect));
    SDL_Delay(200);  // the click is 40 ms long and plays once; the music loops on
    EXPECT_FALSE(device.IsPlaying(effect));
    EXPECT_TRUE(device.IsPlaying(music));

    // Switching: the old music stops, the new one starts (from its beginning: a new voice).
    device.Stop(music);
    const VoiceId next = device.Play(match, 0.5f, true);
    EXPECT_FALSE(device.IsPlaying(music));
    EXPECT_EQ(device.ClipOf(next), &match);
    EXPECT_NE(next, music);
}

TEST_F(SdlAudioDeviceTest, MasterVolumeSilencesButMusicKeepsPlaying) {
    SdlAudioDevice device;
    const VoiceId music = device.Play(title, 1.0f, true);
    device.SetMasterVolume(0.0f);
    EXPECT_EQ(device.MixerLevel(music), 0);
    EXPECT_TRUE(device.IsPlaying(music));
    const VoiceId effect = device.Play(click, 1.0f, false);
    EXPECT_EQ(device.MixerLevel(effect), 0) << "an effect started while muted is silent too";
    device.SetMasterVolume(0.5f);
    EXPECT_EQ(device.MixerLevel(music), 64);
    device.SetVolume(music, 0.5f);
    EXPECT_EQ(device.MixerLevel(music), 32);
}

TEST_F(SdlAudioDeviceTest, BadClipsAndUnknownVoicesAreHarmless) {
    SdlAudioDevice device;
    AudioClip empty;
    AudioClip surround = click;
    surround.channels = 6;
    EXPECT_EQ(device.Play(empty, 1.0f, false), 0u);
    EXPECT_EQ(device.Play(surround, 1.0f, false), 0u);
    device.Stop(12345);
    device.SetVolume(12345, 1.0f);
    EXPECT_FALSE(device.IsPlaying(12345));
    EXPECT_EQ(device.MixerLevel(0), -1);
}

// More voices than mixer channels: the extra ones are refused, never an error.
TEST_F(SdlAudioDeviceTest, FullMixerRefusesExtraVoices) {
    SdlAudioDevice device;
    int started = 0;
    for (int i = 0; i < SdlAudioDevice::CHANNELS + 4; ++i) {
        started += device.Play(title, 0.1f, true) != 0;
    }
    EXPECT_EQ(started, SdlAudioDevice::CHANNELS);
}

// The engine's audio source through the installed device: Play restarts the music as a new voice.
TEST_F(SdlAudioDeviceTest, AudioSourcePlaysThroughTheDevice) {
    Engine engine;
    auto owned = std::make_unique<SdlAudioDevice>();
    SdlAudioDevice* device = owned.get();
    engine.GetSystem<AudioSystem>().SetDevice(std::move(owned));
    auto clip = std::make_shared<const AudioClip>(title);
    SceneObject& o = engine.CreateObject("Music");
    auto* source = o.AddBehaviour<AudioSource>();
    source->loop = true;
    source->SetClip(clip);
    source->Play();
    EXPECT_TRUE(source->IsPlaying());
    engine.GetSystem<AudioSystem>().SetMasterVolume(0.0f);
    engine.Step(1.0f / 60.0f);
    EXPECT_TRUE(source->IsPlaying());
    EXPECT_EQ(device->MasterVolume(), 0.0f);
}

}  // namespace
