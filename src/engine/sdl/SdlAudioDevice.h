// Sound output with SDL2_mixer: every voice (a music loop, a one-shot effect) plays on its own mixer
// channel at voice volume × master volume. Without a sound device it runs on SDL's dummy driver, and
// if even that cannot open it stays silent: playing never fails, it only returns no voice.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <vector>

#include "engine/AudioDevice.h"

struct Mix_Chunk;

namespace engine::sdl {

class SdlAudioDevice : public AudioDevice {
  public:
    static constexpr int CHANNELS = 16;

    SdlAudioDevice();
    ~SdlAudioDevice() override;
    SdlAudioDevice(const SdlAudioDevice&) = delete;
    SdlAudioDevice& operator=(const SdlAudioDevice&) = delete;

    VoiceId Play(const AudioClip& clip, float volume, bool loop) override;
    void Stop(VoiceId voice) override;
    bool IsPlaying(VoiceId voice) const override;
    void SetVolume(VoiceId voice, float volume) override;
    void SetMasterVolume(float volume) override;

    // False when no device, not even the dummy one, could be opened: then nothing sounds.
    bool Available() const { return open_; }
    float MasterVolume() const { return master_; }
    // The mixer's level (0 to 128) of a sounding voice, master volume applied; -1 when not sounding.
    int MixerLevel(VoiceId voice) const;
    // The clip a sounding voice plays (by its name), or null.
    const AudioClip* ClipOf(VoiceId voice) const;

  private:
    struct Converted {
        uint64_t fingerprint = 0;
        std::vector<uint8_t> bytes;
        Mix_Chunk* chunk = nullptr;
    };
    struct Channel {
        VoiceId voice = 0;
        float volume = 1.0f;
        const AudioClip* clip = nullptr;
    };
    Mix_Chunk* Chunk(const AudioClip& clip);
    int ChannelOf(VoiceId voice) const;  // -1 when the voice is not sounding
    void FreeChunk(Converted& c);

    bool open_ = false;
    int frequency_ = 0;
    uint16_t format_ = 0;
    int channels_ = 0;
    float master_ = 1.0f;
    VoiceId nextVoice_ = 1;
    std::array<Channel, CHANNELS> voices_{};
    std::map<const AudioClip*, Converted> cache_;
};

}  // namespace engine::sdl
