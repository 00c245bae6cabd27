// Audio: sources on the headless device (main clip, one-shots, clip change, stop on disable) and
// the master volume.
#include <gtest/gtest.h>

#include <vector>

#include "engine/AudioSource.h"
#include "engine/AudioSystem.h"
#include "engine/Engine.h"
#include "engine/SceneObject.h"
#include "engine/SilentAudioDevice.h"

namespace engine {
namespace {

// Builds a silent clip, since only its name and duration matter here. At 1000 samples a second,
// 0.3 seconds become 300 samples.
std::shared_ptr<const AudioClip> Tone(std::string name, float seconds) {
    auto clip = std::make_shared<AudioClip>();
    clip->name = std::move(name);
    clip->sampleRate = 1000;
    clip->samples.assign(static_cast<std::size_t>(seconds * 1000), 0);
    return clip;
}

std::vector<std::string> Sounding(const SilentAudioDevice& device) {
    std::vector<std::string> out;
    for (const auto& v : device.Voices()) {
        out.push_back(v.clip);
    }
    return out;
}

class AudioTest : public ::testing::Test {
  protected:
    Engine engine;
    SilentAudioDevice& device = dynamic_cast<SilentAudioDevice&>(engine.GetSystem<AudioSystem>().Device());
    SceneObject& object = engine.CreateObject("Audio");
    AudioSource* source = object.AddBehaviour<AudioSource>();
    std::shared_ptr<const AudioClip> title = Tone("title", 2.0f), game = Tone("game", 2.0f),
                                     hit = Tone("hit", 0.3f);
};

TEST_F(AudioTest, MainClipLoopsWhileOneShotsPlayOnTop) {
    source->loop = true;
    source->SetClip(title);
    source->Play();
    source->PlayOneShot(hit);
    EXPECT_EQ(Sounding(device), (std::vector<std::string>{"title", "hit"}));
    // 0.5 seconds exceed the 0.3 of the hit but not the 2.0 of the title. The next step goes well
    // past 2.0, so only looping can keep the title playing.
    engine.Step(0.5f);  // the one-shot has played through; the loop goes on
    EXPECT_EQ(Sounding(device), (std::vector<std::string>{"title"}));
    engine.Step(5.0f);
    EXPECT_TRUE(source->IsPlaying());

    source->SetClip(title);  // same clip: keeps playing, no restart
    // The two entries are the title and the hit; setting the same clip again must not add a third.
    EXPECT_EQ(device.History().size(), 2u);
    source->SetClip(game);  // another clip: the old one stops
    EXPECT_FALSE(source->IsPlaying());
    // Changing the clip only stops the old one, so a separate Play is needed. The loop flag
    // belongs to the source and carries over to the new clip.
    source->Play();
    EXPECT_EQ(Sounding(device), (std::vector<std::string>{"game"}));
    EXPECT_TRUE(device.History().back().loop);
    EXPECT_EQ(source->Clip(), game);
}

TEST_F(AudioTest, PlayRestartsAndDisablingStopsEverything) {
    source->SetClip(hit);
    source->Play();
    source->Play();
    EXPECT_EQ(device.Voices().size(), 1u);  // restarted, not doubled
    source->PlayOneShot(title);
    // Both the main clip and the one-shot are sounding here, and deactivating the object has to
    // silence both.
    object.SetActive(false);
    EXPECT_TRUE(device.Voices().empty());
    EXPECT_FALSE(source->IsPlaying());
    source->PlayOneShot(nullptr);  // nothing to play: ignored
}

TEST_F(AudioTest, MasterVolumeScalesWithoutStoppingAndIsClamped) {
    AudioSystem& audio = engine.GetSystem<AudioSystem>();
    source->loop = true;
    source->SetClip(title);
    source->SetVolume(0.5f);
    source->Play();
    audio.SetMasterVolume(0.0f);
    EXPECT_TRUE(source->IsPlaying());  // muting never stops the music
    EXPECT_FLOAT_EQ(device.MasterVolume(), 0.0f);
    source->PlayOneShot(hit);
    EXPECT_FLOAT_EQ(device.History().back().audibleVolume, 0.0f);
    audio.SetMasterVolume(1.5f);
    EXPECT_FLOAT_EQ(audio.MasterVolume(), 1.0f);
    source->PlayOneShot(hit);
    EXPECT_FLOAT_EQ(device.History().back().audibleVolume, 0.5f);

    // A new device takes the master volume over.
    audio.SetMasterVolume(0.25f);
    audio.SetDevice(std::make_unique<SilentAudioDevice>());
    EXPECT_FLOAT_EQ(dynamic_cast<SilentAudioDevice&>(audio.Device()).MasterVolume(), 0.25f);
}

// A vibration goes with the sound: none while muted, none without a vibrator.
TEST_F(AudioTest, AVibrationGoesWithTheSound) {
    AudioSystem& audio = engine.GetSystem<AudioSystem>();
    audio.Vibrate(40);  // no vibrator: nothing happens
    std::vector<int> buzzes;
    audio.SetVibrator([&](int ms) { buzzes.push_back(ms); });
    audio.Vibrate(40);
    audio.SetMasterVolume(0.0f);
    audio.Vibrate(120);
    audio.SetMasterVolume(0.3f);
    audio.Vibrate(120);
    EXPECT_EQ(buzzes, (std::vector<int>{40, 120}));
}

TEST(AudioClip, LengthFollowsRateAndChannels) {
    AudioClip stereo{"s", 100, 2, std::vector<std::int16_t>(400)};
    EXPECT_FLOAT_EQ(stereo.Length(), 2.0f);
    EXPECT_FLOAT_EQ((AudioClip{"bad", 0, 1, std::vector<std::int16_t>(10)}.Length()), 0.0f);
    SilentAudioDevice device;
    EXPECT_EQ(device.Play(AudioClip{}, 1.0f, false), 0u);  // empty clip: no voice
}

}  // namespace
}  // namespace engine
