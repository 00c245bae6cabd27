// An AudioDevice that sounds nothing and records what would sound, for tests and muted runs
// (no sound card). Voices end after their clip's length of Advance()d time unless looping.
#pragma once

#include <string>
#include <vector>

#include "engine/AudioDevice.h"

namespace engine {

class SilentAudioDevice : public AudioDevice {
  public:
    struct Voice {
        VoiceId id = 0;
        std::string clip;
        float volume = 1.0f;
        bool loop = false;
        float elapsed = 0.0f;  // seconds played so far
        float length = 0.0f;
    };
    // One Play call as it was heard: the clip, its loop flag and the volume it would sound at
    // (voice volume × master volume at that moment).
    struct Played {
        std::string clip;
        bool loop = false;
        float volume = 1.0f;
        float audibleVolume = 1.0f;
    };

    VoiceId Play(const AudioClip& clip, float volume, bool loop) override;
    void Stop(VoiceId voice) override;
    bool IsPlaying(VoiceId voice) const override;
    void SetVolume(VoiceId voice, float volume) override;
    void SetMasterVolume(float volume) override { masterVolume_ = volume; }
    void Advance(float seconds) override;

    float MasterVolume() const { return masterVolume_; }
    // Voices sounding now, in the order they started.
    const std::vector<Voice>& Voices() const { return voices_; }
    // Every Play since creation (or the last ClearHistory), in order.
    const std::vector<Played>& History() const { return history_; }
    void ClearHistory() { history_.clear(); }

  private:
    std::vector<Voice> voices_;
    std::vector<Played> history_;
    float masterVolume_ = 1.0f;
    VoiceId nextId_ = 1;
};

}  // namespace engine
